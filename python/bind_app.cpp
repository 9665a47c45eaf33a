// app/: the program's stages on arrays: the lobe analysis, its outputs and
// the parameter file, the annotated view.
#include "binder.h"

namespace tavrel::python {

namespace {

// LobeResult as Python holds it: the planes as arrays, converted once.
struct PyLobeResult {
  // These stay NumPy arrays, so reading result.red in Python gives back the same array object
  // without a new conversion, and pixels edited in it are seen the next time the result is passed
  // to C++.
  py::array red, green, blue;
  // Exposed through def_readwrite, which returns a reference into the owning result:
  // result.measures.Distance = 2.0 in Python changes this copy.
  LobeMeasures measures;
  int x0 = -1, y0 = -1;
  py::array lobe;
};

}  // namespace

}  // namespace tavrel::python

namespace pybind11::detail {

// This specialisation has to come before BindApp: binding a function that mentions LobeResult
// instantiates its caster, and the generic one would otherwise be chosen. That is why the
// tavrel::python namespace is closed and reopened around it.
template <>
struct type_caster<tavrel::LobeResult> {
  // Declares the member `value` that load fills, which requires LobeResult to be default
  // constructible.
  PYBIND11_TYPE_CASTER(tavrel::LobeResult, const_name("LobeResult"));

  // Accepts the registered PyLobeResult and nothing else, None included. Returning false lets
  // pybind11 try the next overload, or raise TypeError when none is left.
  bool load(handle src, bool) {
    if (!isinstance<tavrel::python::PyLobeResult>(src)) return false;
    const auto& held = src.cast<const tavrel::python::PyLobeResult&>();
    // One caster serves all four planes in turn: each load refills it and its vector is then moved
    // out, so the pixels are not copied a second time.
    type_caster<tavrel::V2UC> plane;
    for (auto [from, to] :
         {std::pair{&held.red, &value.red}, {&held.green, &value.green}, {&held.blue, &value.blue}}) {
      // Planes already moved stay in `value` after a failure; this does no harm, as pybind11 does
      // not read `value` once load has returned false.
      if (!plane.load(*from, false)) return false;
      *to = std::move(static_cast<tavrel::V2UC&>(plane));
    }
    value.measures = held.measures;
    value.x0 = held.x0;
    value.y0 = held.y0;
    if (!plane.load(held.lobe, false)) return false;
    value.lobe = std::move(static_cast<tavrel::V2UC&>(plane));
    return true;
  }

  // The return policy and the parent are ignored because the result is a new Python object with no
  // tie to a C++ owner.
  static handle cast(tavrel::LobeResult r, return_value_policy, handle) {
    namespace tp = tavrel::python;
    // Positional aggregate initialisation: the values must follow the member order of
    // PyLobeResult, as must those in the Python constructor below.
    tp::PyLobeResult held{
        tp::ToArray(r.red), tp::ToArray(r.green), tp::ToArray(r.blue), r.measures, r.x0, r.y0,
        tp::ToArray(r.lobe)};
    // Qualified because plain `cast` would find this struct's own member. release() hands the
    // reference to the caller; without it the temporary object would drop it on return.
    // PyLobeResult must be registered by then, or the cast throws.
    return pybind11::cast(std::move(held)).release();
  }
};

}  // namespace pybind11::detail

namespace tavrel::python {

// Classes and enums are registered ahead of the functions that use them, since pybind11 writes a
// function's signature text when it is defined and would show the raw C++ name of a type it does
// not know yet.
void BindApp(Binder& b) {
  py::module_& m = b.module();

  py::class_<LobeMeasures>(m, "LobeMeasures", b.Doc("", "LobeMeasures"))
      .def(py::init<>())
      .def_readwrite("Distance", &LobeMeasures::Distance)
      .def_readwrite("RadialDeviation", &LobeMeasures::RadialDeviation)
      .def_readwrite("TangentialDeviation", &LobeMeasures::TangentialDeviation)
      .def_readwrite("XPosition", &LobeMeasures::XPosition)
      .def_readwrite("YPosition", &LobeMeasures::YPosition)
      .def("__repr__", [](const LobeMeasures& l) {
        // Python's str.format does the work, so numbers print as Python prints them. The
        // placeholders are positional and must keep the order of the arguments.
        return py::str(
                   "LobeMeasures(Distance={}, RadialDeviation={}, TangentialDeviation={}, XPosition={}, "
                   "YPosition={})")
            .format(l.Distance, l.RadialDeviation, l.TangentialDeviation, l.XPosition, l.YPosition);
      });
  // Python's LobeResult is the C++ PyLobeResult. The default for lobe is a single 0 x 0 array
  // created at import and shared by the results built without one.
  py::class_<PyLobeResult>(m, "LobeResult", b.Doc("", "LobeResult"))
      .def(py::init([](py::array red, py::array green, py::array blue, LobeMeasures measures, int x0, int y0,
                       py::array lobe) {
             // An array of any dtype or shape is accepted here; the planes are checked later, when
             // the result is passed to a bound function and goes through load.
             return PyLobeResult{std::move(red), std::move(green), std::move(blue), measures, x0, y0,
                                 std::move(lobe)};
           }),
           py::arg("red"), py::arg("green"), py::arg("blue"), py::arg("measures"), py::arg("x0") = -1,
           py::arg("y0") = -1, py::arg("lobe") = py::array_t<uint8_t>(std::vector<ssize_t>{0, 0}))
      .def_readwrite("red", &PyLobeResult::red)
      .def_readwrite("green", &PyLobeResult::green)
      .def_readwrite("blue", &PyLobeResult::blue)
      .def_readwrite("measures", &PyLobeResult::measures)
      .def_readwrite("x0", &PyLobeResult::x0, b.Doc("LobeResult", "x0"))
      .def_readwrite("y0", &PyLobeResult::y0, b.Doc("LobeResult", "y0"))
      .def_readwrite("lobe", &PyLobeResult::lobe, b.Doc("LobeResult", "lobe"));

  b.Def("AnalyseLobe", &AnalyseLobe);
  m.attr("kExitInputImage") = kExitInputImage;
  py::enum_<LobeInput> input(m, "LobeInput", b.Doc("", "LobeInput"));
  // The list is kept by hand: a new LobeInput enumerator has to be added here to get a name in
  // Python.
  EnumValues(b, input, "LobeInput",
             {{"kRead", LobeInput::kRead},
              {"kNoPath", LobeInput::kNoPath},
              {"kMissing", LobeInput::kMissing},
              {"kNotAFile", LobeInput::kNotAFile},
              {"kUndecodable", LobeInput::kUndecodable},
              {"kEmptyImage", LobeInput::kEmptyImage},
              {"kTooLarge", LobeInput::kTooLarge},
              {"kOutOfMemory", LobeInput::kOutOfMemory}});
  b.Def("ReadLobeImage", &ReadLobeImage);
  b.Def("LobeInputMessage", &LobeInputMessage);

  m.attr("kExitExport") = kExitExport;
  b.Def("SameFile", &SameFile);
  b.Def("WriteOverlay", &WriteOverlay);
  b.Def("ExportFields", &ExportFields);
  b.Def("ExportLines", &ExportLines);
  b.Def("WriteExport", &WriteExport);

  m.attr("kExitSuccess") = kExitSuccess;
  m.attr("kExitNoParameterFile") = kExitNoParameterFile;
  m.attr("kExitParameterNotWellFormed") = kExitParameterNotWellFormed;
  m.attr("kExitParameterUnreadable") = kExitParameterUnreadable;
  m.attr("kExitUnexpected") = kExitUnexpected;
  py::class_<Parameters>(m, "Parameters", b.Doc("", "Parameters"))
      .def(py::init<>())
      .def_readwrite("IN", &Parameters::IN, b.Doc("Parameters", "IN"))
      .def_readwrite("OUT", &Parameters::OUT, b.Doc("Parameters", "OUT"))
      .def_readwrite("FileName", &Parameters::FileName, b.Doc("Parameters", "FileName"))
      .def_readwrite("OUTPREV", &Parameters::OUTPREV, b.Doc("Parameters", "OUTPREV"))
      .def_readwrite("fs1", &Parameters::fs1, b.Doc("Parameters", "fs1"))
      .def_readwrite("fnall", &Parameters::fnall, b.Doc("Parameters", "fnall"))
      .def_readwrite("Export", &Parameters::Export, b.Doc("Parameters", "Export"));
  b.Def<std::string(const std::string&, const std::string&)>("ParameterFilePath", &ParameterFilePath);
  b.Def<std::string(const std::string&)>("ParameterFilePath", &ParameterFilePath);
  b.Def<Parameters(const Document&)>("ReadParameters", &ReadParameters);
  b.Def<Parameters(const Document&, const NumberConventions&)>("ReadParameters", &ReadParameters);
  b.Def("LoadParameters", &LoadParameters);
  b.Def("Fs1Warning", &Fs1Warning);

  m.attr("kViewBox") = kViewBox;
  m.attr("kViewContour") = kViewContour;
  m.attr("kViewMaximum") = kViewMaximum;
  m.attr("kViewMaximumArm") = kViewMaximumArm;
  // A LobeResult argument goes through the caster above, so its planes are converted again on each
  // call.
  b.Def<Surface(const V2UC&, const LobeResult&, const NumberConventions&)>("LobeView", &LobeView);
  b.Def<Surface(const V2UC&, const LobeResult&)>("LobeView", &LobeView);
  b.Def("WriteLobeView", &WriteLobeView);
}

}  // namespace tavrel::python
