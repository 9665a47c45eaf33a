// datafiles/: CUR curve files and the instrument export readers.
#include <pybind11/operators.h>

#include "binder.h"

namespace tavrel::python {

// The first two strings repeat the Python names registered below for the class and the enum;
// rename them together.
TAVREL_SPELLED_AS(CodePageString, "CodePageString")
TAVREL_SPELLED_AS(CurRecord, "CurRecord")
TAVREL_SPELLED_AS(char, "char")

void BindDatafiles(Binder& b) {
  py::module_& m = b.module();
  py::enum_<CurRecord> record(m, "CurRecord", b.Doc("", "CurRecord"));
  // Kept in step with CurRecord by hand: an enumerator left out here has no name in Python.
  EnumValues(b, record, "CurRecord",
             {{"kCurve", CurRecord::kCurve},
              {"kTextLabel", CurRecord::kTextLabel},
              {"kTitle", CurRecord::kTitle},
              {"kXLegend", CurRecord::kXLegend},
              {"kXLegendCentered", CurRecord::kXLegendCentered},
              {"kYLegend", CurRecord::kYLegend},
              {"kYLegendCentered", CurRecord::kYLegendCentered}});
  // Registered before the writers that take a CodePageString, so that their signature text shows
  // the Python name.
  py::class_<CodePageString> text(m, "CodePageString", b.Doc("", "CodePageString"));
  // The contents cross as Python bytes, because a std::string returned directly would be decoded
  // as UTF-8 and fail on a lone byte such as 0xE9. The constructor refuses a str, which has to
  // come in through FromUtf8. Lengths are carried along, so zero bytes survive. Defining equality
  // without a hash makes pybind11 mark the type unhashable: it cannot be a dict key.
  text.def(py::init<>())
      .def(py::init([](py::bytes codePageBytes) { return CodePageString(std::string(codePageBytes)); }),
           py::arg("codePageBytes"))
      .def_property(
          "bytes", [](const CodePageString& s) { return py::bytes(s.bytes); },
          [](CodePageString& s, py::bytes value) { s.bytes = std::string(value); })
      .def(py::self == py::self);
  // Static because it builds a new CodePageString and needs no instance, while ToUtf8 works on an
  // existing one.
  b.Static(text, "FromUtf8", &CodePageString::FromUtf8);
  b.Method(text, "ToUtf8", &CodePageString::ToUtf8);

  // The three readers take the same file name: the full one, and the first
  // curve alone with tabx=True.
  b.Def<bool(const std::string&, V2D&, V2D&, VI&, VUC&, VUC&, VUC&, VUC&)>("LectureCUR", &LectureCUR);
  b.DefSelected<bool(const std::string&, VD&, VD&)>("LectureCUR", &LectureCUR, "tabx");

  b.Def("CurKeyword", &CurKeyword);
  // The writers come in pairs: one form takes a file name and ends with a bool, the other takes an
  // open TextWriter and lacks that bool. The four uint8_t arguments must lie in 0 to 255, or
  // pybind11 refuses the call.
  b.Def<void(const std::string&, const VD&, const VD&, int, uint8_t, uint8_t, uint8_t, uint8_t, bool)>(
      "SauvegardeCUR", &SauvegardeCUR);
  // InPlace(0) names the writer, which the function changes through its non-const reference. The 0
  // before it fills the slot where Resize passes InOut(0), and so marks no such argument; without
  // it InPlace(0) would land in the wrong slot.
  b.Def<void(TextWriter&, const VD&, const VD&, int, uint8_t, uint8_t, uint8_t, uint8_t), 0, InPlace(0)>(
      "SauvegardeCUR", &SauvegardeCUR);
  b.Def<void(const std::string&, const VD&, const VD&, int, uint8_t, uint8_t, uint8_t, uint8_t, bool)>(
      "SauvegardeForceDotCUR", &SauvegardeForceDotCUR);
  b.Def<void(TextWriter&, const VD&, const VD&, int, uint8_t, uint8_t, uint8_t, uint8_t), 0, InPlace(0)>(
      "SauvegardeForceDotCUR", &SauvegardeForceDotCUR);
  // Short form without the int and the four bytes; the argument count separates it from the full
  // one, 4 against 9.
  b.Def<void(const std::string&, const VD&, const VD&, bool)>("SauvegardeCUR", &SauvegardeCUR);
  b.Def<void(TextWriter&, const VD&, const VD&), 0, InPlace(0)>("SauvegardeCUR", &SauvegardeCUR);
  b.Def<void(const std::string&, const VD&, const VD&, bool)>("SauvegardeForceDotCUR",
                                                              &SauvegardeForceDotCUR);
  b.Def<void(TextWriter&, const VD&, const VD&), 0, InPlace(0)>("SauvegardeForceDotCUR",
                                                                &SauvegardeForceDotCUR);
  // The scalar forms are told apart by count and by first argument. With a file name, three
  // doubles make 10 arguments and four make 11; with a writer they make 9 and 10. The two forms
  // with 10 arguments differ in their first one, a string or a TextWriter.
  b.Def<void(const std::string&, double, double, double, int, uint8_t, uint8_t, uint8_t, uint8_t, bool)>(
      "SauvegardeCUR", &SauvegardeCUR);
  b.Def<void(const std::string&, double, double, double, double, int, uint8_t, uint8_t, uint8_t, uint8_t,
             bool)>("SauvegardeCUR", &SauvegardeCUR);
  b.Def<void(TextWriter&, double, double, double, double, int, uint8_t, uint8_t, uint8_t, uint8_t), 0,
        InPlace(0)>("SauvegardeCUR", &SauvegardeCUR);
  b.Def<void(TextWriter&, double, double, double, int, uint8_t, uint8_t, uint8_t, uint8_t), 0, InPlace(0)>(
      "SauvegardeCUR", &SauvegardeCUR);
  b.Def<void(const std::string&, double, double, double, int, uint8_t, uint8_t, uint8_t, uint8_t, bool)>(
      "SauvegardeForceDotCUR", &SauvegardeForceDotCUR);
  b.Def<void(const std::string&, double, double, double, double, int, uint8_t, uint8_t, uint8_t, uint8_t,
             bool)>("SauvegardeForceDotCUR", &SauvegardeForceDotCUR);
  b.Def<void(TextWriter&, double, double, double, double, int, uint8_t, uint8_t, uint8_t, uint8_t), 0,
        InPlace(0)>("SauvegardeForceDotCUR", &SauvegardeForceDotCUR);
  b.Def<void(TextWriter&, double, double, double, int, uint8_t, uint8_t, uint8_t, uint8_t), 0, InPlace(0)>(
      "SauvegardeForceDotCUR", &SauvegardeForceDotCUR);
  // This form has 11 arguments, like the file form with four doubles; the second argument, a
  // CodePageString or a double, decides between them.
  b.Def<void(const std::string&, const CodePageString&, double, uint8_t, uint8_t, uint8_t, uint8_t, int,
             double, double, bool)>("SauvegardeCUR", &SauvegardeCUR);
  b.Def<void(TextWriter&, const CodePageString&, double, uint8_t, uint8_t, uint8_t, uint8_t, int, double,
             double),
        0, InPlace(0)>("SauvegardeCUR", &SauvegardeCUR);
  b.Def<void(const std::string&, const CodePageString&, double, uint8_t, uint8_t, uint8_t, uint8_t, int,
             double, double, bool)>("SauvegardeForceDotCUR", &SauvegardeForceDotCUR);
  b.Def<void(TextWriter&, const CodePageString&, double, uint8_t, uint8_t, uint8_t, uint8_t, int, double,
             double),
        0, InPlace(0)>("SauvegardeForceDotCUR", &SauvegardeForceDotCUR);
  b.Def<void(const std::string&, const CodePageString&, bool)>("SauvegardeCUR", &SauvegardeCUR);
  // pybind11 passes a str to this overload as UTF-8 and a bytes object unchanged. Raw code page
  // bytes must therefore be wrapped in a CodePageString to reach the overload above.
  b.Def<void(const std::string&, const std::string&, bool)>("SauvegardeCUR", &SauvegardeCUR);
  b.Def<void(TextWriter&, const CodePageString&), 0, InPlace(0)>("SauvegardeCUR", &SauvegardeCUR);
  b.Def<void(TextWriter&, const std::string&), 0, InPlace(0)>("SauvegardeCUR", &SauvegardeCUR);
  // Two bools here against one in the writer form: the first is common to both, the last belongs
  // to the file form, as in the other pairs.
  b.Def<void(const std::string&, const CodePageString&, bool, bool)>("SauvegardeCURXLegend",
                                                                     &SauvegardeCURXLegend);
  b.Def<void(const std::string&, const std::string&, bool, bool)>("SauvegardeCURXLegend",
                                                                  &SauvegardeCURXLegend);
  b.Def<void(TextWriter&, const CodePageString&, bool), 0, InPlace(0)>("SauvegardeCURXLegend",
                                                                       &SauvegardeCURXLegend);
  b.Def<void(TextWriter&, const std::string&, bool), 0, InPlace(0)>("SauvegardeCURXLegend",
                                                                    &SauvegardeCURXLegend);
  b.Def<void(const std::string&, const CodePageString&, bool, bool)>("SauvegardeCURYLegend",
                                                                     &SauvegardeCURYLegend);
  b.Def<void(const std::string&, const std::string&, bool, bool)>("SauvegardeCURYLegend",
                                                                  &SauvegardeCURYLegend);
  b.Def<void(TextWriter&, const CodePageString&, bool), 0, InPlace(0)>("SauvegardeCURYLegend",
                                                                       &SauvegardeCURYLegend);
  b.Def<void(TextWriter&, const std::string&, bool), 0, InPlace(0)>("SauvegardeCURYLegend",
                                                                    &SauvegardeCURYLegend);
  // Same three-argument shape as the text forms above; a number as second argument cannot load as
  // a string, so it ends up here.
  b.Def<void(const std::string&, double, bool)>("SauvegardeCUR", &SauvegardeCUR);
  b.Def<void(TextWriter&, double), 0, InPlace(0)>("SauvegardeCUR", &SauvegardeCUR);
  b.Def<void(const std::string&, double, bool)>("SauvegardeForceDotCUR", &SauvegardeForceDotCUR);
  b.Def<void(TextWriter&, double), 0, InPlace(0)>("SauvegardeForceDotCUR", &SauvegardeForceDotCUR);
  // Bound in its writer form alone, so a Python caller needs a TextWriter even to produce a single
  // CSV.
  b.Def<void(TextWriter&, const VD&, const VD&), 0, InPlace(0)>("SauvegardeCSV", &SauvegardeCSV);
  b.Def("LectureTEXTCUR", &LectureTEXTCUR);
  b.Def("LectureTITRECUR", &LectureTITRECUR);
  b.Def("LectureXYLEGENDTITRECUR", &LectureXYLEGENDTITRECUR);

  // From here on each name stands for one function, so its signature is deduced from the address
  // and none is spelled out.
  b.Def("LectureARW", &LectureARW);
  b.Def("SauvegardeARW", &SauvegardeARW);
  b.Def("LectureColonneFromFile", &LectureColonneFromFile);
  b.Def("LectureColonneFromFile_format2", &LectureColonneFromFile_format2);
  // The three formats are separate Python names, not overloads: the caller has to know which
  // layout the file has.
  b.Def("LectureThermoGravitometrieFORMAT1", &LectureThermoGravitometrieFORMAT1);
  b.Def("LectureThermoGravitometrieFORMAT2", &LectureThermoGravitometrieFORMAT2);
  b.Def("LectureThermoGravitometrieFORMAT3", &LectureThermoGravitometrieFORMAT3);
  b.Def("LectureASC", &LectureASC);
  b.Def("LectureTXTCHROMELEONEXPORT", &LectureTXTCHROMELEONEXPORT);
  b.Def("LectureMaskFromTXTFile", &LectureMaskFromTXTFile);
  b.Def("LectureTXTTPDEXPORT", &LectureTXTTPDEXPORT);
  b.Def("LecturePVA", &LecturePVA);
}

}  // namespace tavrel::python
