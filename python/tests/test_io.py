"""Every file format through Python: round trips, files read by independent
decoders (PIL, tifffile) and written by them, paths as str and os.PathLike,
text files, numbers and parameter documents."""
import gc
import os

import numpy as np
import pytest
from PIL import Image

import tavrel

rng = np.random.default_rng(12)


def planes(h=13, w=21):
    return [rng.integers(0, 256, size=(h, w), dtype=np.uint8) for _ in range(3)]


def test_bmp_round_trip_and_pil_reads_the_colours(tmp_path):
    tr, tg, tb = planes()
    path = tmp_path / "colour.bmp"
    assert tavrel.V2UCToBmp(tr, tg[::1], np.asfortranarray(tb), path)  # pathlib.Path
    ok, IM, IR, IG, IB = tavrel.BmpToV2UC(str(path))
    assert ok and np.array_equal(IR, tr) and np.array_equal(IG, tg) and np.array_equal(IB, tb)
    assert np.array_equal(IM, ((tr.astype(int) + tg + tb) // 3).astype(np.uint8))
    rgb = np.asarray(Image.open(path).convert("RGB"))
    # TR, TG, TB are the first, second and third byte: blue, green, red.
    assert np.array_equal(rgb[..., 0], tb) and np.array_equal(rgb[..., 2], tr)
    for chan, plane in ((0, IB), (1, IG), (2, IR), (3, IM)):
        assert np.array_equal(tavrel.BmpToV2UC(path, chan), plane)


@pytest.mark.parametrize("fmt,mode", [("BMP", "L"), ("PNG", "L"), ("PNG", "RGB"), ("TIFF", "L")])
def test_pictures_written_by_pil(tmp_path, fmt, mode):
    grey = rng.integers(0, 256, size=(9, 14), dtype=np.uint8)
    pic = Image.fromarray(np.dstack([grey, grey[::-1], grey[:, ::-1]]) if mode == "RGB" else grey, mode)
    path = tmp_path / f"pil.{fmt.lower()}"
    pic.save(path, fmt)
    expected = grey if mode == "L" else ((grey.astype(int) + grey[::-1] + grey[:, ::-1]) // 3).astype(np.uint8)
    assert np.array_equal(tavrel.BmpToV2UC(path, 3), expected)
    flat, W, H = tavrel.BmpToI(path)
    assert (W, H) == (14, 9) and np.array_equal(flat.reshape(H, W), expected)


def test_bitmaps_in_memory():
    tr, tg, tb = planes(4, 5)
    bmp = tavrel.V2UCToBmp(tr, tg, tb)
    assert (bmp.width, bmp.height, bmp.layout, bmp.stride()) == (5, 4, tavrel.PixelLayout.Bgr24, 15)
    assert np.array_equal(bmp.data.reshape(4, 5, 3), np.dstack([tr, tg, tb]))
    ok, IM, IR, IG, IB = tavrel.BmpToV2UC(bmp)
    assert ok and np.array_equal(IB, tb)
    flat, W, H = tavrel.BmpToUC(bmp)
    assert (W, H) == (5, 4) and np.array_equal(flat.reshape(4, 5), IM)
    assert np.array_equal(tavrel.UCToV2UC(tavrel.V2UCToUC(tr), 5, 4), tr)
    broken = tavrel.Bitmap()
    broken.width, broken.height, broken.layout = 1000, 1000, tavrel.PixelLayout.Bgr24
    ok, IM, *_ = tavrel.BmpToV2UC(broken)  # data shorter than the size: zero planes
    assert ok and IM.shape == (1000, 1000) and not IM.any()


def test_missing_pictures_give_the_fallbacks(tmp_path):
    ok, *outs = tavrel.BmpToV2UC(tmp_path / "none.bmp")
    assert not ok and all(o.shape == (0, 0) for o in outs)
    assert tavrel.BmpToV2UC(tmp_path, 3).shape == (0, 0)  # a folder


def test_tiff_stacks_round_trip_and_tifffile_reads_them(tmp_path):
    import tifffile
    vol = rng.integers(0, 256, size=(4, 6, 9), dtype=np.uint8)
    path = tmp_path / "stack.tif"
    assert tavrel.V3UCToTiffMP(vol[:, :, ::-1][:, :, ::-1], path)
    assert np.array_equal(tavrel.TiffMPToV3UC(path), vol)
    assert np.array_equal(tifffile.imread(path), vol)
    assert tavrel.TiffMPGetZ(path) == 4 and tavrel.TiffMPGetWHZ(path) == (True, 9, 6, 4)
    count, number, IM, IR, IG, IB = tavrel.TiffMPToV2UC(path, 99)
    assert (count, number) == (4, 3) and np.array_equal(IM, vol[3])
    flat, W, H, Z = tavrel.TiffMPToI(path, 1, 2)
    assert (W, H, Z) == (9, 6, 2) and np.array_equal(flat.reshape(2, 6, 9), vol[1:3])


def test_tiff_16_bit_and_float_pages(tmp_path):
    import tifffile
    values = rng.integers(0, 65536, size=(5, 7)).astype(np.int32)
    path = tmp_path / "deep.tif"
    assert tavrel.V2IToTiff16bits(values, path)
    assert np.array_equal(tavrel.TiffToV2I(path), values)
    assert np.array_equal(tifffile.imread(path), values.astype(np.uint16))
    floats = rng.random((3, 4)).astype(np.float32)
    tifffile.imwrite(tmp_path / "float.tif", floats)
    assert np.array_equal(tavrel.TiffToV2D(tmp_path / "float.tif"), floats.astype(np.float64))


def test_tiff_write_into_a_missing_folder_raises_file_error(tmp_path):
    target = tmp_path / "missing" / "x.tif"
    with pytest.raises(tavrel.FileError) as e:
        tavrel.V3UCToTiffMP(np.zeros((2, 2, 2), np.uint8), target)
    assert str(target) in e.value.filename


def test_raw_volumes_round_trip(tmp_path):
    vol = rng.integers(0, 256, size=(3, 4, 5), dtype=np.uint8)
    assert tavrel.V3UCToRaw(vol, tmp_path / "scan.raw", True)
    path = tmp_path / "scan-5-4-3.raw"
    assert tavrel.RawType(path) == 1 and np.array_equal(tavrel.RawToV3UC(path), vol)
    assert np.array_equal(np.fromfile(path, np.uint8).reshape(vol.shape), vol)
    big = rng.integers(0, 2 ** 32, size=(2, 3, 4), dtype=np.uint32)
    assert tavrel.V3UIToRaw(big, os.fspath(tmp_path / "u.raw"), False)
    assert np.array_equal(tavrel.RawToV3UI(tmp_path / "u.raw", 4, 3, 2), big)
    real = rng.random((2, 2, 3))
    assert tavrel.V3DToRaw(real, tmp_path / "d.raw", False)
    assert np.array_equal(np.fromfile(tmp_path / "d.raw", "<f8").reshape(real.shape), real)


def test_picture_lists_round_trip(tmp_path):
    vol = rng.integers(0, 256, size=(3, 5, 4), dtype=np.uint8)
    assert tavrel.V3UCToBmpList(vol, str(tmp_path) + "/", "slice")
    assert sorted(os.listdir(tmp_path)) == ["slice0000.bmp", "slice0001.bmp", "slice0002.bmp"]
    assert np.array_equal(tavrel.BmpListToV3UC(str(tmp_path) + "/"), vol)


def test_text_files(tmp_path):
    path = tmp_path / "t.txt"
    with tavrel.TextWriter(path, tavrel.WriteMode.kReplace) as w:
        w.WriteLine("première")
        w.Write("b")
    assert path.read_bytes() == "première\r\nb".encode()
    with pytest.raises(RuntimeError):
        with tavrel.TextWriter(path, tavrel.WriteMode.kReplace) as w:
            w.WriteLine("half")
            raise RuntimeError("abandoned")
    assert path.read_bytes() == "première\r\nb".encode()  # the replacement was discarded
    r = tavrel.TextReader()
    assert r.Open(path)
    assert r.ReadLine() == (True, "première") and r.ReadLine() == (True, "b") and r.ReadLine() == (False, "")
    utf16 = "\ufeffé\r\nx".encode("utf-16-le")
    assert tavrel.DecodeText(utf16) == ("é\r\nx", tavrel.TextEncoding.kUtf16LE)
    assert tavrel.TextReader.FromBytes(b"a\rb").ReadToEnd() == "a\rb"
    assert isinstance(tavrel.Utf8ToCodePage("abc"), bytes)
    assert tavrel.CodePageToUtf8(b"abc") == "abc"
    w = tavrel.TextWriter()
    assert not w.Open(tmp_path / "no" / "x.txt", tavrel.WriteMode.kAppend) and str(tmp_path) in w.Error()


def test_numbers():
    fr, en = tavrel.NumberConventions.French(), tavrel.NumberConventions.English()
    assert fr.decimalSeparator == "," and en.groupSeparators == [","]
    assert tavrel.GetDoubleFromStr("0,5", fr) == 0.5 and tavrel.GetDoubleFromStr("0.5", fr) == 0.5
    assert tavrel.ParseInt("12x", en, tavrel.NumberStyle.kPlain) is None
    assert tavrel.ParseDouble("(2.5)", en, tavrel.NumberStyle.kPermissive) == -2.5
    assert tavrel.FormatFixed2(0.125, fr) == "0,13" and tavrel.FormatGeneral(1e-5, en) == "1E-05"
    assert tavrel.FormatInt(-2, en) == "-2"


def test_documents_and_their_elements(tmp_path):
    doc = tavrel.Document.FromText('<r><IN Value="a.bmp"/><x><IN Value="b"/></x><fs1 Value="0,25"/></r>')
    assert doc.IsLoaded() and doc.Status() == tavrel.DocumentStatus.kLoaded
    elements = tavrel.GetTag(doc, "IN")
    del doc
    gc.collect()  # the elements keep their document
    assert [e.Name() for e in elements] == ["IN", "IN"] and bool(elements[0])
    assert [tavrel.GetAttribute(e, "Value") for e in elements] == ["a.bmp", "b"]
    path = tmp_path / "p.xml"
    path.write_text('<r><fs1 Value="0,25"/><n Value="12"/></r>')
    doc = tavrel.Document.FromFile(path)
    assert tavrel.GetDoubleFromTagAttribute(doc, "fs1", "Value", tavrel.NumberConventions.French()) == 0.25
    assert tavrel.GetDoubleFromTagAttribute(doc, "fs1", "Value", tavrel.NumberConventions.English()) == 25
    assert tavrel.GetIntFromTagAttribute(doc, "n", "Value") == 12
    assert tavrel.GetStrFromTagAttribute(doc, "none", "Value") == ""
    bad = tavrel.Document.FromText("<r>")
    assert bad.Status() == tavrel.DocumentStatus.kNotWellFormed and bad.Error()


def test_surfaces_glow_text_and_false_colour(tmp_path, reference):
    g = tavrel.Surface(40, 20, tavrel.Colour(10, 20, 30))
    assert (g.width(), g.height(), g.At(0, 0)) == (40, 20, tavrel.Colour(10, 20, 30))
    before = np.asarray(g).copy()
    assert before.shape == (20, 40, 3) and (before == [10, 20, 30]).all()
    assert tavrel.AffichageLueurExterne(g, "Tavrel", tavrel.LabelFont(), tavrel.kWhite, 2, 2)
    assert not np.array_equal(np.asarray(g), before)  # drawn on the caller's surface
    assert tavrel.SurfaceToPng(g, tmp_path / "g.png")
    assert np.array_equal(np.asarray(Image.open(tmp_path / "g.png").convert("RGB")), np.asarray(g))
    TR, TG, TB = g.ToPlanes()
    assert np.array_equal(TB, np.asarray(g)[..., 0]) and np.array_equal(TR, np.asarray(g)[..., 2])
    box = tavrel.MeasureText("Tavrel", tavrel.LabelFont())
    assert not box.empty() and box.width > 0
    ref = reference["glow"]
    r, gl, b = tavrel.CreateLUTGlow()
    assert np.array_equal(gl, ref["lut_g"])
    TR, TG, TB = tavrel.ApplyLUT(ref["R"], r, gl, b)
    assert np.array_equal(TR, ref["TR"]) and np.array_equal(TB, ref["TB"])
