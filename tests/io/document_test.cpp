// Parameter document lookups, strict parsing, and the refusal of external
// input (external entities, entity bombs, oversized texts).
#include <tavrel/io/document.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tavrel {
namespace {

namespace fs = std::filesystem;

// The result keeps the order in which GetTag returns the elements. An element without a Value adds
// an empty string, so the size of the list is the number of matches, and one comparison checks
// order, count and content.
std::vector<std::string> Values(const Document& doc, const std::string& tag) {
  std::vector<std::string> out;
  for (const Element& e : GetTag(doc, tag)) out.push_back(GetAttribute(e, "Value"));
  return out;
}

TEST(DocumentLookups, FirstElementInDocumentOrderEvenWhenNestedDeeper) {
  // The element with 1 encloses the one with 2, and 3 sits nearer the root than both. Document
  // order is the order of the start tags, so it gives 1, 2, 3, 4; a search level by level would
  // put 3 first.
  const Document doc = Document::FromText(
      "<root><a><b><fs1 Value='1'><fs1 Value='2'/></fs1></b></a><fs1 Value='3'/><c><fs1 "
      "Value='4'/></c></root>");
  ASSERT_TRUE(doc.IsLoaded()) << doc.Error();
  EXPECT_EQ(Values(doc, "fs1"), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(GetStrFromTagAttribute(doc, "fs1", "Value"), "1");
  EXPECT_EQ(GetIntFromTagAttribute(doc, "fs1", "Value", NumberConventions::English()), 1);
  // The root itself is an element like any other.
  EXPECT_EQ(GetTag(doc, "root").size(), 1u);
}

TEST(DocumentLookups, NamesAreCaseSensitiveAndIncludeThePrefix) {
  // The prefix q is never declared, yet the document must still load and the element must stay
  // reachable under its written name, q:IN. Four elements differ only in case or prefix, so each
  // lookup below must find exactly one of them.
  const Document doc = Document::FromText(
      "<r xmlns:p='urn:x' xmlns='urn:default'>"
      "<in Value='lower'/><p:IN Value='prefixed' p:Value='attr-prefixed'/>"
      "<q:IN Value='undeclared'/><IN VALUE='upper' p:Value='only-prefixed'/></r>");
  ASSERT_TRUE(doc.IsLoaded()) << doc.Error();
  const std::vector<Element> in = GetTag(doc, "IN");
  ASSERT_EQ(in.size(), 1u);
  EXPECT_EQ(in[0].Name(), "IN");                // a default namespace adds no prefix
  EXPECT_EQ(GetAttribute(in[0], "Value"), "");  // neither VALUE nor p:Value is Value
  EXPECT_EQ(GetAttribute(in[0], "p:Value"), "only-prefixed");
  EXPECT_EQ(Values(doc, "p:IN"), std::vector<std::string>{"prefixed"});
  EXPECT_EQ(GetStrFromTagAttribute(doc, "p:IN", "p:Value"), "attr-prefixed");
  EXPECT_EQ(Values(doc, "q:IN"), std::vector<std::string>{"undeclared"});
  EXPECT_EQ(Values(doc, "in"), std::vector<std::string>{"lower"});
  EXPECT_TRUE(GetTag(doc, "p:in").empty());
  // An empty prefix is not a wildcard: ":IN" matches neither the plain IN nor the prefixed ones.
  EXPECT_TRUE(GetTag(doc, ":IN").empty());
}

TEST(DocumentLookups, AbsentThingsGiveEmptyTextAndZero) {
  const Document doc = Document::FromText("<r><IN/><fs1 Value='abc'/></r>");
  ASSERT_TRUE(doc.IsLoaded());
  EXPECT_EQ(GetAttribute(Element(), "Value"), "");
  EXPECT_EQ(Element().Name(), "");
  EXPECT_EQ(GetStrFromTagAttribute(doc, "IN", "Value"), "");
  EXPECT_EQ(GetStrFromTagAttribute(doc, "OUT", "Value"), "");
  // Text that is no number gives the same 0.0 as a missing tag, so the number alone does not tell
  // a caller which of the two happened.
  EXPECT_EQ(GetDoubleFromTagAttribute(doc, "fs1", "Value", NumberConventions::French()), 0.0);
  EXPECT_EQ(GetDoubleFromTagAttribute(doc, "missing", "Value"), 0.0);
  // A document that did not load has no elements.
  EXPECT_TRUE(GetTag(Document(), "IN").empty());
  // The start tag of r is valid and only its end is missing, so this also checks that a failed
  // parse does not expose the elements met before the error.
  EXPECT_TRUE(GetTag(Document::FromText("<r>"), "r").empty());
}

TEST(DocumentLookups, AttributeTextHasReferencesExpandedAndIsUtf8) {
  // The last attribute holds the same letter twice, once as the reference &#233; and once as the
  // raw Latin-1 byte E9. Both must come out as the UTF-8 pair C3 A9.
  const Document doc = Document::FromText(
      "<?xml version='1.0' encoding='ISO-8859-1'?>"
      "<!DOCTYPE r [<!ENTITY half '0,5'>]>"
      "<r><fs1 Value='&half;'/><FileName Value='a&amp;b &#233;t\xE9'/></r>");
  ASSERT_TRUE(doc.IsLoaded()) << doc.Error();
  EXPECT_EQ(GetStrFromTagAttribute(doc, "fs1", "Value"), "0,5");
  // The entity expands to "0,5" before the number is read, and the French conventions take the
  // comma as the decimal separator.
  EXPECT_EQ(GetDoubleFromTagAttribute(doc, "fs1", "Value", NumberConventions::French()), 0.5);
  EXPECT_EQ(GetStrFromTagAttribute(doc, "FileName", "Value"), "a&b \xC3\xA9t\xC3\xA9");
}

TEST(DocumentParsing, RejectsWhatIsNotWellFormed) {
  const char* texts[] = {
      "",
      "hello",
      "<r>",
      "<r></s>",
      "<r a='1' a='2'/>",
      "<a/><b/>",
      "<r v='\xFF'/>",  // not UTF-8
      "<r>&undefined;</r>",
      "<r v='<'/>",
      "<?xml version='1.0' encoding='no-such-encoding'?><r/>",
  };
  for (const char* text : texts) {
    // GoogleTest allows one stderr capture at a time, so each pass must fetch its text before the
    // next one starts. The capture surrounds only the parse.
    testing::internal::CaptureStderr();
    const Document doc = Document::FromText(text);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(doc.Status(), DocumentStatus::kNotWellFormed) << text;
    EXPECT_FALSE(doc.Error().empty()) << text;
    EXPECT_EQ(doc.Error().find('\n'), std::string::npos) << text;
    EXPECT_EQ(printed, "") << text;  // the parser's own messages are not printed
  }
}

TEST(DocumentParsing, EntityBombAndOversizedAttributeFailFast) {
  std::string bomb = "<?xml version='1.0'?><!DOCTYPE l [<!ENTITY l0 'lol'>";
  // Each level refers ten times to the one before, so l9 stands for 10^9 copies of "lol", about 3
  // GB from a text of less than 1 KB.
  for (int i = 1; i < 10; ++i) {
    bomb += "<!ENTITY l" + std::to_string(i) + " '";
    for (int j = 0; j < 10; ++j) bomb += "&l" + std::to_string(i - 1) + ";";
    bomb += "'>";
  }
  bomb += "]>";
  // The bomb is tried in element content and then in an attribute value, as the expansion has to
  // be stopped in both places.
  EXPECT_EQ(Document::FromText(bomb + "<r>&l9;</r>").Status(), DocumentStatus::kNotWellFormed);
  EXPECT_EQ(Document::FromText(bomb + "<r><IN Value='&l9;'/></r>").Status(), DocumentStatus::kNotWellFormed);
  // This text breaks no syntax rule; it is refused for its size alone, yet reports the same status
  // as a syntax error.
  const std::string huge = "<r><IN Value='" + std::string(12'000'000, '7') + "'/></r>";
  EXPECT_EQ(Document::FromText(huge).Status(), DocumentStatus::kNotWellFormed);
}

class DocumentFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name holds only the process id, so parallel processes stay apart while the tests of one
    // process use the same folder in turn. TearDown has to remove it so that no files pass from
    // one test to the next.
    dir_ = fs::temp_directory_path() / ("tavrel_document_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path p = dir_ / name;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned. Binary mode and the string's own length keep the zero bytes of the
    // UTF-16 text.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  fs::path dir_;
};

TEST_F(DocumentFile, ExternalEntityIsNeverRead) {
  // The file really exists and holds an IN element, so finding no IN later shows that the entity
  // was not loaded, not that its target was missing.
  const std::string secret = Write("secret.xml", "<IN Value='leaked'/>");
  const std::string path =
      Write("doc.xml", "<!DOCTYPE r [<!ENTITY x SYSTEM '" + secret + "'>]><r>&x;<OUT Value='kept'/></r>");
  const Document doc = Document::FromFile(path);
  ASSERT_TRUE(doc.IsLoaded()) << doc.Error();
  EXPECT_TRUE(GetTag(doc, "IN").empty());
  EXPECT_EQ(GetStrFromTagAttribute(doc, "OUT", "Value"), "kept");
  // In an attribute an external entity is a well-formedness error.
  const std::string inAttr =
      Write("attr.xml", "<!DOCTYPE r [<!ENTITY x SYSTEM '" + secret + "'>]><r><IN Value='&x;'/></r>");
  EXPECT_EQ(Document::FromFile(inAttr).Status(), DocumentStatus::kNotWellFormed);
}

TEST_F(DocumentFile, ReadsAcrossChunksAndDecodesUtf16) {
  std::string big = "<r>";
  for (int i = 0; i < 20000; ++i) big += "<pad Value='" + std::to_string(i) + "'/>";
  // IN is the very last element, after some 389,000 bytes of padding, so it is found only if the
  // whole file reaches the parser.
  big += "<IN Value='after the first chunk'/></r>";
  ASSERT_GT(big.size(), 200000u);
  const Document doc = Document::FromFile(Write("big.xml", big));
  ASSERT_TRUE(doc.IsLoaded()) << doc.Error();
  EXPECT_EQ(GetStrFromTagAttribute(doc, "IN", "Value"), "after the first chunk");
  EXPECT_EQ(GetTag(doc, "pad").size(), 20000u);

  // UTF-16 LE with a byte-order mark, as some editors save.
  std::string utf16 = "\xFF\xFE";
  // A zero byte after each character makes a little-endian UTF-16 unit, which works for codes
  // below 256. E9 thus becomes U+00E9 and is returned as C3 A9. There is no XML declaration, so
  // the encoding must come from the byte-order mark.
  for (char c : std::string("<r><IN Value='x\xE9'/></r>")) {
    utf16 += c;
    utf16 += '\0';
  }
  const Document wide = Document::FromFile(Write("wide.xml", utf16));
  ASSERT_TRUE(wide.IsLoaded()) << wide.Error();
  EXPECT_EQ(GetStrFromTagAttribute(wide, "IN", "Value"), "x\xC3\xA9");
}

TEST_F(DocumentFile, UnreadableIsToldApartFromNotWellFormed) {
  EXPECT_EQ(Document::FromFile((dir_ / "missing.xml").string()).Status(), DocumentStatus::kUnreadable);
  EXPECT_EQ(Document::FromFile(dir_.string()).Status(), DocumentStatus::kUnreadable);
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(Document::FromFile(fifo).Status(), DocumentStatus::kUnreadable);  // and no wait for a writer
  // Opens, then fails to read (address 0 of the process is not mapped).
  EXPECT_EQ(Document::FromFile("/proc/self/mem").Status(), DocumentStatus::kUnreadable);
  // An empty file can be read without error; it fails only in the parser, just as the empty text
  // does in FromText.
  EXPECT_EQ(Document::FromFile(Write("empty.xml", "")).Status(), DocumentStatus::kNotWellFormed);
}

}  // namespace
}  // namespace tavrel
