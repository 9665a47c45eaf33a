// io/: pictures, TIFF, raw volumes and picture lists, numbers, text files,
// parameter documents.
#include <pybind11/operators.h>

#include <cstring>
#include <memory>

#include "binder.h"

namespace tavrel::python {

namespace {

// An element of a document, holding its document: a Python Element stays
// valid whatever happens to the Document object it came from.
struct HeldElement {
  // The library's own handle. Its members are reached through the lambdas and wrappers below,
  // since Python's Element is a HeldElement and not this type.
  Element element;
  // Shares ownership with the Python Document object, so the document lives as long as the last
  // element taken from it. It is null in an element built by the default constructor.
  std::shared_ptr<const Document> document;
};

// Stands in for GetTag: it takes the owning pointer instead of a const Document&, because a plain
// reference could not extend the document's life.
std::vector<HeldElement> GetTagHeld(const std::shared_ptr<Document>& doc, const std::string& TagName) {
  std::vector<HeldElement> out;
  // Each element gets its own share of doc. Copying the pointer only raises an atomic count, so
  // this can run without the GIL, as functions bound by Def do.
  for (const Element& e : GetTag(*doc, TagName)) out.push_back({e, doc});
  return out;
}

// Unwraps the held element and keeps the library's parameter order, so the binding below can carry
// the library's name and documentation.
std::string GetAttributeHeld(const HeldElement& elem, const std::string& AttributeName) {
  return GetAttribute(elem.element, AttributeName);
}

// pybind11 decodes a returned std::string as UTF-8, which fails on code page text such as a lone
// 0xE9; the Bytes type keeps the result from taking that path. Def calls this without the GIL, so
// no Python object may be touched in here.
Bytes Utf8ToCodePageBytes(std::string_view utf8) { return {Utf8ToCodePage(utf8)}; }

}  // namespace

// Find compares parameter types by their header spelling. With these two lines the wrappers above
// spell their first parameter "const Element&" and "const Document&"; without them it would be "?"
// and only the match by parameter count would be left.
TAVREL_SPELLED_AS(HeldElement, "Element")
TAVREL_SPELLED_AS(std::shared_ptr<Document>, "Document")

void BindIo(Binder& b) {
  // Classes and enumerations go straight into the module, while functions and methods wait in the
  // binder until Finish. The types are therefore known to pybind11 before any signature that uses
  // them is defined.
  py::module_& m = b.module();

  // Bitmaps.
  py::enum_<PixelLayout> layout(m, "PixelLayout", b.Doc("", "PixelLayout"));
  EnumValues(b, layout, "PixelLayout",
             {{"Indexed8", PixelLayout::Indexed8},
              {"Bgr24", PixelLayout::Bgr24},
              {"Bgra32", PixelLayout::Bgra32},
              {"Other", PixelLayout::Other}});
  py::class_<Bitmap> bitmap(m, "Bitmap", b.Doc("", "Bitmap"));
  // The fields are plain attributes in Python (bmp.width), while the two methods below are called
  // (bmp.stride()).
  bitmap.def(py::init<>())
      .def_readwrite("width", &Bitmap::width)
      .def_readwrite("height", &Bitmap::height)
      .def_readwrite("layout", &Bitmap::layout)
      .def_readwrite("data", &Bitmap::data, b.Doc("Bitmap", "data"));
  b.Method(bitmap, "bytesPerPixel", &Bitmap::bytesPerPixel);
  b.Method(bitmap, "stride", &Bitmap::stride);

  b.Def<bool(const Bitmap&, V2UC&, V2UC&, V2UC&, V2UC&)>("BmpToV2UC", &BmpToV2UC);
  b.Def<bool(const std::string&, V2UC&, V2UC&, V2UC&, V2UC&)>("BmpToV2UC", &BmpToV2UC);
  // The extra int is passed by value and so is an input. The argument count thus separates this
  // form, which returns one image, from the path form above with its bool and four images.
  b.Def<V2UC(const std::string&, int)>("BmpToV2UC", &BmpToV2UC);
  // The two int& are outputs: Python passes the bitmap alone and gets a tuple of three, the VI
  // first.
  b.Def<VI(const Bitmap&, int&, int&)>("BmpToI", &BmpToI);
  b.Def<VI(const std::string&, int&, int&)>("BmpToI", &BmpToI);
  b.Def("BmpToUC", &BmpToUC);
  b.Def("V2UCToUC", &V2UCToUC);
  b.Def("UCToV2UC", &UCToV2UC);
  b.Def<Bitmap(const V2UC&, const V2UC&, const V2UC&)>("V2UCToBmp", &V2UCToBmp);
  b.Def<Bitmap(const V2UC&)>("V2UCToBmp", &V2UCToBmp);
  // The forms with a path return a bool instead of a Bitmap. Argument counts keep all four apart
  // but for none in common: 3, 1, 4 and 2.
  b.Def<bool(const V2UC&, const V2UC&, const V2UC&, const std::string&)>("V2UCToBmp", &V2UCToBmp);
  b.Def<bool(const V2UC&, const std::string&)>("V2UCToBmp", &V2UCToBmp);

  // TIFF.
  b.Def("TiffMPGetZ", &TiffMPGetZ);
  b.Def("TiffMPGetWHZ", &TiffMPGetWHZ);
  // InOut(1) sets bit 1, the int&, so that it is read from Python as well as returned. Python
  // passes the path and that number and gets six values: the return value, the number as
  // rewritten, then the four images.
  b.Def<int(const std::string&, int&, V2UC&, V2UC&, V2UC&, V2UC&), InOut(1)>("TiffMPToV2UC", &TiffMPToV2UC);
  b.Def("TiffMPToV3UC", &TiffMPToV3UC);
  b.Def<VI(const std::string&, int&, int&, int&)>("TiffMPToI", &TiffMPToI);
  // Parameters 1 to 3 are outputs and 4 and 5 are inputs, so Python calls this with the path and
  // two numbers. The input positions are 0, 4 and 5, and the Python names are taken from those
  // places in the header's list.
  b.Def<VI(const std::string&, int&, int&, int&, int, int)>("TiffMPToI", &TiffMPToI);
  b.Def("V3UCToTiffMP", &V3UCToTiffMP);
  b.Def("TiffToV2I", &TiffToV2I);
  b.Def("TiffToV2D", &TiffToV2D);
  b.Def("V2IToTiff16bits", &V2IToTiff16bits);

  // Raw volumes and picture lists.
  b.Def<int(const std::string&, int, int, int)>("RawType", &RawType);
  b.Def<int(const std::string&)>("RawType", &RawType);
  b.Def<V3UC(const std::string&, int, int, int)>("RawToV3UC", &RawToV3UC);
  b.Def<V3UC(const std::string&)>("RawToV3UC", &RawToV3UC);
  b.Def<V3UI(const std::string&, int, int, int)>("RawToV3UI", &RawToV3UI);
  b.Def<V3UI(const std::string&)>("RawToV3UI", &RawToV3UI);
  b.Def("V3UCToRaw", &V3UCToRaw);
  b.Def("V3UIToRaw", &V3UIToRaw);
  b.Def("V3DToRaw", &V3DToRaw);
  b.Def("V3UCToBmpList", &V3UCToBmpList);
  b.Def("BmpListToV3UC", &BmpListToV3UC);

  // Numbers.
  py::class_<NumberConventions> conventions(m, "NumberConventions", b.Doc("", "NumberConventions"));
  conventions.def(py::init<>())
      .def_readwrite("decimalSeparator", &NumberConventions::decimalSeparator)
      .def_readwrite("groupSeparators", &NumberConventions::groupSeparators,
                     b.Doc("NumberConventions", "groupSeparators"))
      .def_readwrite("currencySymbol", &NumberConventions::currencySymbol,
                     b.Doc("NumberConventions", "currencySymbol"))
      .def_readwrite("positiveSign", &NumberConventions::positiveSign)
      .def_readwrite("negativeSign", &NumberConventions::negativeSign);
  // Static takes the scope from the class's Python name, so that name must equal the C++ one for
  // the header comment to be found.
  b.Static(conventions, "Current", &NumberConventions::Current);
  b.Static(conventions, "French", &NumberConventions::French);
  b.Static(conventions, "English", &NumberConventions::English);
  py::enum_<NumberStyle> style(m, "NumberStyle", b.Doc("", "NumberStyle"));
  EnumValues(b, style, "NumberStyle",
             {{"kPlain", NumberStyle::kPlain}, {"kPermissive", NumberStyle::kPermissive}});

  // Without an explicit signature the type is deduced from the function's address. A second
  // overload of such a function would make the address ambiguous, and the binding would then need
  // the Def<...> form.
  b.Def("ParseInt", &ParseInt);
  b.Def("ParseDoubleTolerant", &ParseDoubleTolerant);
  b.Def("ParseDouble", &ParseDouble);
  b.Def<int(const std::string&, const NumberConventions&)>("GetIntFromStr", &GetIntFromStr);
  b.Def<double(const std::string&, const NumberConventions&)>("GetDoubleFromStr", &GetDoubleFromStr);
  b.Def<int(const std::string&)>("GetIntFromStr", &GetIntFromStr);
  b.Def<double(const std::string&)>("GetDoubleFromStr", &GetDoubleFromStr);
  // A Python int that does not fit in 64 bits is refused with a TypeError, and so is a float;
  // neither is cut down to fit.
  b.Def<std::string(long long, const NumberConventions&)>("FormatInt", &FormatInt);
  b.Def<std::string(long long)>("FormatInt", &FormatInt);
  b.Def<std::string(double, const NumberConventions&)>("FormatGeneral", &FormatGeneral);
  b.Def<std::string(double)>("FormatGeneral", &FormatGeneral);
  b.Def<std::string(double, const NumberConventions&)>("FormatFixed2", &FormatFixed2);
  b.Def<std::string(double)>("FormatFixed2", &FormatFixed2);

  // Text files.
  py::enum_<WriteMode> mode(m, "WriteMode", b.Doc("", "WriteMode"));
  EnumValues(b, mode, "WriteMode", {{"kReplace", WriteMode::kReplace}, {"kAppend", WriteMode::kAppend}});
  py::class_<TextWriter> writer(m, "TextWriter", b.Doc("", "TextWriter"));
  // The second constructor takes a PathArg, which gives it the same path types as the free
  // functions. It returns a new object that pybind11 then owns, so TextWriter need not be copyable
  // or movable.
  writer.def(py::init<>())
      .def(py::init([](const PathArg& path, WriteMode mode) { return new TextWriter(path, mode); }),
           py::arg("path"), py::arg("mode"), b.Doc("TextWriter", "TextWriter"))
      // As the destructor: an exception leaving the block abandons a replacement.
      .def(
          "__enter__", [](TextWriter& w) -> TextWriter& { return w; }, py::return_value_policy::reference)
      .def("__exit__", [](TextWriter& w, py::object type, py::object, py::object) {
        // Python passes None as the type when the block ended without an exception, and the
        // exception's class otherwise.
        if (type.is_none()) {
          w.Close();
        } else {
          // The lambda returns nothing, so Python sees None, which is false, and lets the
          // exception go on after the discard.
          w.Discard();
        }
      });
  b.Method(writer, "Open", &TextWriter::Open);
  b.Method(writer, "IsOpen", &TextWriter::IsOpen);
  b.Method(writer, "Write", &TextWriter::Write);
  // WriteLine is overloaded, and Method deduces the class and parameters from the pointer, so the
  // cast must say which member is meant.
  b.Method(writer, "WriteLine", static_cast<void (TextWriter::*)(std::string_view)>(&TextWriter::WriteLine));
  b.Method(writer, "WriteLine", static_cast<void (TextWriter::*)()>(&TextWriter::WriteLine));
  b.Method(writer, "Close", &TextWriter::Close);
  b.Method(writer, "Discard", &TextWriter::Discard);
  b.Method(writer, "Failed", &TextWriter::Failed);
  b.Method(writer, "Error", &TextWriter::Error);

  py::enum_<TextEncoding> encoding(m, "TextEncoding", b.Doc("", "TextEncoding"));
  EnumValues(b, encoding, "TextEncoding",
             {{"kUtf8", TextEncoding::kUtf8},
              {"kUtf8Bom", TextEncoding::kUtf8Bom},
              {"kUtf16LE", TextEncoding::kUtf16LE},
              {"kUtf16BE", TextEncoding::kUtf16BE},
              {"kUtf32LE", TextEncoding::kUtf32LE},
              {"kUtf32BE", TextEncoding::kUtf32BE}});
  py::class_<TextReader> reader(m, "TextReader", b.Doc("", "TextReader"));
  reader.def(py::init<>());
  // Nested in the reader's class, so Python spells it TextReader.LockSpan. The enumeration's own
  // comment is looked up under the scope TextReader, its values' comments under
  // TextReader.LockSpan.
  py::enum_<TextReader::LockSpan> span(reader, "LockSpan", b.Doc("TextReader", "LockSpan"));
  EnumValues(b, span, "TextReader.LockSpan",
             {{"kOpening", TextReader::LockSpan::kOpening}, {"kReading", TextReader::LockSpan::kReading}});
  b.Method(reader, "Open", &TextReader::Open);
  b.Method(reader, "OpenLocked", &TextReader::OpenLocked);
  b.Method(reader, "Close", &TextReader::Close);
  b.Method(reader, "BytesLeft", &TextReader::BytesLeft);
  b.Static(reader, "FromBytes", &TextReader::FromBytes);
  b.Method(reader, "IsOpen", &TextReader::IsOpen);
  // The form that views the reader's text is the same call from Python.
  b.Method(reader, "ReadLine", static_cast<bool (TextReader::*)(std::string&)>(&TextReader::ReadLine));
  b.Method(reader, "ReadToEnd", &TextReader::ReadToEnd);
  b.Method(reader, "Encoding", &TextReader::Encoding);
  b.Method(reader, "Error", &TextReader::Error);

  b.Def("DecodeText", &DecodeText);
  // Bound under the library's name. The wrapper keeps the std::string_view parameter, so the
  // header's declaration of Utf8ToCodePage is the one that matches.
  b.Def("Utf8ToCodePage", &Utf8ToCodePageBytes);
  b.Def("CodePageToUtf8", &CodePageToUtf8);

  // Surfaces and glow text.
  py::class_<Colour>(m, "Colour", b.Doc("", "Colour"))
      .def(py::init<>())
      .def(py::init([](uint8_t r, uint8_t g, uint8_t b) {
             // Here b is the blue byte and hides the binder of the same name. pybind11 refuses
             // values outside 0 to 255 before this runs.
             return Colour{r, g, b};
           }),
           py::arg("r"), py::arg("g"), py::arg("b"))
      .def_readwrite("r", &Colour::r)
      .def_readwrite("g", &Colour::g)
      .def_readwrite("b", &Colour::b)
      .def(py::self == py::self)
      .def("__repr__", [](const Colour& c) { return py::str("Colour({}, {}, {})").format(c.r, c.g, c.b); });
  // The assignment converts the constant at once, so Colour must already be registered. Python
  // gets a copy: changing its fields does not alter the C++ constant.
  m.attr("kBlack") = kBlack;
  m.attr("kWhite") = kWhite;
  py::class_<Surface> surface(m, "Surface", b.Doc("", "Surface"));
  // The default fill is converted while the constructor is being defined, which again needs Colour
  // registered first. With three arguments, two integers and a Colour select the first form and
  // three images the second. Defining == without a hash leaves the class unhashable in Python.
  surface.def(py::init<>())
      .def(py::init<int, int, Colour>(), py::arg("W"), py::arg("H"), py::arg("fill") = kBlack,
           b.Doc("Surface", "Surface"))
      .def(py::init<const V2UC&, const V2UC&, const V2UC&>(), py::arg("TR"), py::arg("TG"), py::arg("TB"))
      .def(py::init<const V2UC&>(), py::arg("grey"))
      .def(py::self == py::self)
      // The pixels as a (height, width, 3) array of red, green, blue (a copy).
      .def(
          "__array__",
          [](const Surface& g, py::object dtype) {
            // A new row-major array without padding: a row takes 3 * width bytes, 12 for a width
            // of 4.
            py::array_t<uint8_t> a({g.height(), g.width(), 3});
            // Copies row by row, as mutable_data(y) points to the start of row y. The copied
            // stride must not exceed the 3 * width bytes of an array row, or the last row would
            // run past the end.
            for (int y = 0; y < g.height(); ++y) std::memcpy(a.mutable_data(y), g.row(y), g.stride());
            // NumPy may ask for another element type; astype then makes the converted array.
            return dtype.is_none() ? py::object(a) : a.attr("astype")(dtype);
          },
          py::arg("dtype") = py::none());
  // Methods here, not attributes as in Bitmap: Python writes s.width().
  b.Method(surface, "width", &Surface::width);
  b.Method(surface, "height", &Surface::height);
  b.Method(surface, "empty", &Surface::empty);
  b.Method(surface, "At", &Surface::At);
  b.Method(surface, "Set", &Surface::Set);
  b.Method(surface, "stride", &Surface::stride);
  b.Method(surface, "ToPlanes", &Surface::ToPlanes);
  b.Def("SurfaceToPng", &SurfaceToPng);

  py::class_<Font>(m, "Font", b.Doc("", "Font"))
      .def(py::init<>())
      .def(py::init([](std::string family, double points, bool bold, bool italic) {
             // The values are matched by position, and bold and italic are both bool: swapping
             // them would still compile.
             return Font{std::move(family), points, bold, italic};
           }),
           py::arg("family"), py::arg("points") = 9.75, py::arg("bold") = false, py::arg("italic") = false)
      .def_readwrite("family", &Font::family, b.Doc("Font", "family"))
      .def_readwrite("points", &Font::points, b.Doc("Font", "points"))
      .def_readwrite("bold", &Font::bold)
      .def_readwrite("italic", &Font::italic);
  py::class_<ResolvedFont>(m, "ResolvedFont", b.Doc("", "ResolvedFont"))
      .def(py::init<>())
      .def_readwrite("family", &ResolvedFont::family, b.Doc("ResolvedFont", "family"))
      .def_readwrite("style", &ResolvedFont::style, b.Doc("ResolvedFont", "style"))
      .def_readwrite("file", &ResolvedFont::file, b.Doc("ResolvedFont", "file"));
  py::class_<TextBox> box(m, "TextBox", b.Doc("", "TextBox"));
  box.def(py::init<>())
      .def_readwrite("x", &TextBox::x)
      .def_readwrite("y", &TextBox::y)
      .def_readwrite("width", &TextBox::width)
      .def_readwrite("height", &TextBox::height)
      .def(py::self == py::self);
  b.Method(box, "empty", &TextBox::empty);
  b.Def("LabelFont", &LabelFont);
  b.Def("ResolveFont", &ResolveFont);
  b.Def("MeasureText", &MeasureText);
  // InPlace(0) makes the Surface an input passed by reference and leaves it out of the result, so
  // Python gets the bool alone and sees the drawing on its own object. InOut would work on a
  // separate value and return it. The GIL is kept during the call.
  b.Def<bool(Surface&, const std::string&, const Font&, Colour, int, int), 0, InPlace(0)>(
      "AffichageLueurExterne", &AffichageLueurExterne);
  b.Def<bool(Surface&, const std::string&, const Font&, int, int), 0, InPlace(0)>("AffichageLueurExterne",
                                                                                  &AffichageLueurExterne);
  // The three forms take 6, 5 and 4 arguments, so the count alone selects one.
  b.Def<bool(Surface&, const std::string&, int, int), 0, InPlace(0)>("AffichageLueurExterne",
                                                                     &AffichageLueurExterne);
  b.Def("CreateLUTGlow", &CreateLUTGlow);
  b.Def("CreateLUTInvGlow", &CreateLUTInvGlow);
  b.Def("ApplyLUT", &ApplyLUT);

  // Parameter documents.
  py::enum_<DocumentStatus> status(m, "DocumentStatus", b.Doc("", "DocumentStatus"));
  EnumValues(b, status, "DocumentStatus",
             {{"kLoaded", DocumentStatus::kLoaded},
              {"kUnreadable", DocumentStatus::kUnreadable},
              {"kNotWellFormed", DocumentStatus::kNotWellFormed}});
  py::class_<HeldElement> element(m, "Element", b.Doc("", "Element"));
  // An Element built without arguments belongs to no document. Python can test any element with
  // `if e:`, which uses the library's own conversion to bool.
  element.def(py::init<>())
      .def("__bool__", [](const HeldElement& e) { return static_cast<bool>(e.element); })
      .def(
          "Name", [](const HeldElement& e) { return e.element.Name(); }, b.Doc("Element", "Name"));
  // The shared_ptr holder is required by GetTagHeld: it lets pybind11 hand over a share of the
  // very object Python owns, which its default unique_ptr holder cannot do.
  py::class_<Document, std::shared_ptr<Document>> document(m, "Document", b.Doc("", "Document"));
  document.def(py::init<>());
  b.Static(document, "FromFile", &Document::FromFile);
  b.Static(document, "FromText", &Document::FromText);
  b.Method(document, "Status", &Document::Status);
  b.Method(document, "IsLoaded", &Document::IsLoaded);
  b.Method(document, "Error", &Document::Error);

  b.Def("GetTag", &GetTagHeld);
  b.Def("GetAttribute", &GetAttributeHeld);
  // Takes the document by plain reference: no element leaves the call, so nothing has to hold the
  // document afterwards.
  b.Def("GetStrFromTagAttribute", &GetStrFromTagAttribute);
  b.Def<int(const Document&, const std::string&, const std::string&)>("GetIntFromTagAttribute",
                                                                      &GetIntFromTagAttribute);
  b.Def<int(const Document&, const std::string&, const std::string&, const NumberConventions&)>(
      "GetIntFromTagAttribute", &GetIntFromTagAttribute);
  b.Def<double(const Document&, const std::string&, const std::string&)>("GetDoubleFromTagAttribute",
                                                                         &GetDoubleFromTagAttribute);
  b.Def<double(const Document&, const std::string&, const std::string&, const NumberConventions&)>(
      "GetDoubleFromTagAttribute", &GetDoubleFromTagAttribute);
}

}  // namespace tavrel::python
