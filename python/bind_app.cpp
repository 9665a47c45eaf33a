// app/: the program's stages on arrays: the lobe analysis, its outputs and
// the parameter file.
#include "binder.h"

namespace tavrel::python {

namespace {

// LobeResult as Python holds it: the planes as arrays, converted once.
struct PyLobeResult {
  py::array red, green, blue;
  LobeMeasures measures;
};

}  // namespace

}  // namespace tavrel::python

namespace pybind11::detail {

template <>
struct type_caster<tavrel::LobeResult> {
  PYBIND11_TYPE_CASTER(tavrel::LobeResult, const_name("LobeResult"));

  bool load(handle src, bool) {
    if (!isinstance<tavrel::python::PyLobeResult>(src)) return false;
    const auto& held = src.cast<const tavrel::python::PyLobeResult&>();
    type_caster<tavrel::V2UC> plane;
    for (auto [from, to] :
         {std::pair{&held.red, &value.red}, {&held.green, &value.green}, {&held.blue, &value.blue}}) {
      if (!plane.load(*from, false)) return false;
      *to = std::move(static_cast<tavrel::V2UC&>(plane));
    }
    value.measures = held.measures;
    return true;
  }

  static handle cast(tavrel::LobeResult r, return_value_policy, handle) {
    namespace tp = tavrel::python;
    tp::PyLobeResult held{tp::ToArray(r.red), tp::ToArray(r.green), tp::ToArray(r.blue), r.measures};
    return pybind11::cast(std::move(held)).release();
  }
};

}  // namespace pybind11::detail

namespace tavrel::python {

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
        return py::str(
                   "LobeMeasures(Distance={}, RadialDeviation={}, TangentialDeviation={}, XPosition={}, "
                   "YPosition={})")
            .format(l.Distance, l.RadialDeviation, l.TangentialDeviation, l.XPosition, l.YPosition);
      });
  py::class_<PyLobeResult>(m, "LobeResult", b.Doc("", "LobeResult"))
      .def(py::init([](py::array red, py::array green, py::array blue, LobeMeasures measures) {
             return PyLobeResult{std::move(red), std::move(green), std::move(blue), measures};
           }),
           py::arg("red"), py::arg("green"), py::arg("blue"), py::arg("measures"))
      .def_readwrite("red", &PyLobeResult::red)
      .def_readwrite("green", &PyLobeResult::green)
      .def_readwrite("blue", &PyLobeResult::blue)
      .def_readwrite("measures", &PyLobeResult::measures);

  b.Def("AnalyseLobe", &AnalyseLobe);
  m.attr("kExitInputImage") = kExitInputImage;
  py::enum_<LobeInput> input(m, "LobeInput", b.Doc("", "LobeInput"));
  for (const auto& [name, v] : {std::pair{"kRead", LobeInput::kRead},
                                {"kNoPath", LobeInput::kNoPath},
                                {"kMissing", LobeInput::kMissing},
                                {"kNotAFile", LobeInput::kNotAFile},
                                {"kUndecodable", LobeInput::kUndecodable},
                                {"kEmptyImage", LobeInput::kEmptyImage}})
    input.value(name, v, b.Doc("LobeInput", name));
  b.Def("ReadLobeImage", &ReadLobeImage);
  b.Def("LobeInputMessage", &LobeInputMessage);

  m.attr("kExitExport") = kExitExport;
  b.Def("WriteOverlay", &WriteOverlay);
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
}

}  // namespace tavrel::python
