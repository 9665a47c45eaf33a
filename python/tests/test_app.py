"""The program's stages on arrays: the demo's row from the example image,
the lobe stage against the C++ result, the outputs and the parameter file."""
import os

import numpy as np

import tavrel
from conftest import layouts


def test_the_example_image_gives_the_demo_row(examples, tmp_path):
    code, params, message = tavrel.LoadParameters(os.path.join(examples, "TavrelPAR.xml"))
    assert code == tavrel.kExitSuccess and message == "" and params.IN == "polar.bmp"
    status, image, zeros = tavrel.ReadLobeImage(os.path.join(examples, params.IN))
    assert status == tavrel.LobeInput.kRead and image.shape == (180, 360) and not zeros
    result = tavrel.AnalyseLobe(image, params.fs1)
    lines = tavrel.ExportLines(params.FileName, result.measures, tavrel.NumberConventions.English())
    assert lines == ["File : polar.bmp", "Pole Distance RadialDeviation TangentialDeviation XPosition YPosition",
                     "1 70.00 41 33 348 54"]
    source = os.path.join(examples, params.IN)
    assert tavrel.WriteOverlay(result, tmp_path / "overlay.bmp", source) == (True, "")
    ok, _, blue, green, red = tavrel.BmpToV2UC(tmp_path / "overlay.bmp")
    assert ok and np.array_equal(red, result.red) and np.array_equal(blue, result.blue)
    ok, error = tavrel.WriteExport(tmp_path / "export.txt", params.FileName, result.measures, source)
    assert ok and error == ""
    assert (tmp_path / "export.txt").read_bytes().endswith(b"\r\n")
    ok, error = tavrel.WriteExport(tmp_path / "missing" / "e.txt", "x", result.measures, source)
    assert not ok and "missing" in error
    assert tavrel.ExportFields(result.measures, tavrel.NumberConventions.English()) == ["1", "70.00", "41", "33",
                                                                                       "348", "54"]
    assert tavrel.SameFile(source, os.path.join(examples, ".", params.IN))
    assert tavrel.WriteLobeView(image, result, tmp_path / "view.png")
    assert tavrel.ReadLobeImage(tmp_path / "view.png")[0] == tavrel.LobeInput.kRead


def test_lobe_stage_matches_the_cpp_result(reference):
    ref = reference["app"]
    for name, L in layouts(ref["L"]).items():
        r = tavrel.AnalyseLobe(L, 0.5)
        assert np.array_equal(r.red, ref["red"]) and np.array_equal(r.green, ref["green"]), name
        assert np.array_equal(r.blue, ref["blue"]), name
        lobe = r.lobe
        assert lobe.shape == (r.measures.TangentialDeviation + 1, r.measures.RadialDeviation + 1), name
        m = r.measures
        assert [m.Distance, m.RadialDeviation, m.TangentialDeviation, m.XPosition, m.YPosition] == \
            ref["measures"].tolist(), name


def test_lobe_view_matches_the_cpp_result(reference):
    ref = reference["glow"]
    L = ref["L"]
    view = tavrel.LobeView(L, tavrel.AnalyseLobe(L, 0.5), tavrel.NumberConventions.English())
    TR, TG, TB = view.ToPlanes()
    assert np.array_equal(TR, ref["view_TR"]) and np.array_equal(TB, ref["view_TB"])
    # A LobeResult made in Python goes back to C++ whole.
    r = tavrel.AnalyseLobe(L, 0.5)
    copy = tavrel.LobeResult(r.red, r.green, r.blue, r.measures, r.x0, r.y0, r.lobe)
    assert view == tavrel.LobeView(L, copy, tavrel.NumberConventions.English())


def test_degenerate_inputs_and_paths(tmp_path):
    r = tavrel.AnalyseLobe(np.zeros((0, 0), np.uint8), 0.5)
    assert r.red.shape == (0, 0) and r.measures.Distance == -1
    assert tavrel.ReadLobeImage("")[0] == tavrel.LobeInput.kNoPath
    assert tavrel.ReadLobeImage(tmp_path)[0] == tavrel.LobeInput.kNotAFile
    assert "decode" in tavrel.LobeInputMessage(tavrel.LobeInput.kUndecodable)
    assert tavrel.ParameterFilePath("/opt/t/Tavrel", "/x") == "/opt/t/TavrelPAR.xml"
    code, _, message = tavrel.LoadParameters(tmp_path / "none.xml")
    assert code == tavrel.kExitNoParameterFile and "none.xml" in message
    doc = tavrel.Document.FromText('<p><fs1 Value="0.75"/><IN Value="a"/></p>')
    params = tavrel.ReadParameters(doc, tavrel.NumberConventions.English())
    assert (params.fs1, params.IN, params.OUT) == (0.75, "a", "")
