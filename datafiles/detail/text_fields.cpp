/*
 * Cuts lines into fields byte by byte, for the cases that the inline 32-byte scans of the header
 * hand over: other separators, or too few readable bytes after the line. Both ways must give the
 * same fields. Settle derives the flags that choose between them, so each change of a setting ends
 * with it. The other functions open an export, move its reader to a tag, and convert separators,
 * integers and text.
 */
#include "text_fields.h"

#include <utility>

#include "../../io/detail/paths.h"
#include "../../io/file_error.h"

namespace tavrel::detail {

FieldSplitter::FieldSplitter(std::string separator) : separator_(std::move(separator)) { Settle(); }

FieldSplitter FieldSplitter::AnyOf(std::string characters) {
  FieldSplitter s;
  s.anyOf_ = std::move(characters);
  s.Settle();
  return s;
}

FieldSplitter FieldSplitter::DroppingEmpty() const {
  FieldSplitter s = *this;
  s.dropEmpty_ = true;
  s.Settle();
  return s;
}

FieldSplitter FieldSplitter::AtMost(size_t n) const {
  FieldSplitter s = *this;
  s.most_ = n;
  s.Settle();
  return s;
}

void FieldSplitter::Settle() {
  oneByte_ = anyOf_.empty() && separator_.size() == 1;
  // Dropping or limiting fields rules out the fast Split only; SplitAtLast ignores both settings
  // and tests oneByte_ alone.
  byteFields_ = oneByte_ && !dropEmpty_ && most_ == 0;
  byte_ = oneByte_ ? separator_[0] : '\0';
}

// The position of the next separator at or after `from` (npos when none), and
// its length.
size_t FieldSplitter::Find(std::string_view line, size_t from, size_t& length) const {
  if (!anyOf_.empty()) {
    length = 1;
    return line.find_first_of(anyOf_, from);
  }
  length = separator_.size();
  // An empty text would match at `from` with length 0, and SplitAny would never advance.
  if (separator_.empty()) return std::string_view::npos;
  if (length == 1) {
    // A plain loop: fields are short, and a call to memchr costs more than
    // the few bytes it would scan.
    const char c = separator_[0];
    for (size_t i = from; i < line.size(); ++i) {
      if (line[i] == c) return i;
    }
    return std::string_view::npos;
  }
  return line.find(separator_, from);
}

void FieldSplitter::SplitAny(std::string_view line, std::vector<std::string_view>& fields) const {
  fields.clear();
  size_t start = 0;
  for (;;) {
    size_t length = 0;
    // With a limit of 3, two stored fields end the search and the third takes the rest; dropped
    // empty fields do not count.
    const size_t hit =
        (most_ != 0 && fields.size() + 1 >= most_) ? std::string_view::npos : Find(line, start, length);
    const std::string_view field =
        line.substr(start, hit == std::string_view::npos ? std::string_view::npos : hit - start);
    if (!dropEmpty_ || !field.empty()) fields.push_back(field);
    // Testing after the push gives "a;" its empty second field and an empty line one empty field.
    if (hit == std::string_view::npos) return;
    start = hit + length;
  }
}

bool FieldSplitter::SplitAtLastAny(std::string_view line, std::string_view& before,
                                   std::string_view& after) const {
  size_t k = std::string_view::npos, length = 0;
  if (!anyOf_.empty()) {
    k = line.find_last_of(anyOf_);
    length = 1;
  } else if (separator_.size() == 1) {
    k = line.rfind(separator_[0]);
    length = 1;
  } else if (!separator_.empty()) {
    k = line.rfind(separator_);
    length = separator_.size();
  }
  // "a;b;" fails here: its last separator ends the line, and the earlier one is not tried.
  if (k == std::string_view::npos || k == 0 || k + length >= line.size()) return false;
  before = line.substr(0, k);
  after = line.substr(k + length);
  return true;
}

std::string SeparatorFromCodePage(char sep) {
  if (static_cast<unsigned char>(sep) < 0x80) return std::string(1, sep);
  std::string utf8 = CodePageToUtf8(std::string(1, sep));
  // These bytes are U+FFFD, the replacement character.
  return utf8 == "\xEF\xBF\xBD" ? std::string() : utf8;
}

NumberRule::NumberRule(bool withLocale)
    : locale_(NumberConventions::Current()), reading_(withLocale ? &locale_ : nullptr) {}

int PlainLocaleInt(std::string_view text, const NumberConventions& locale) {
  int v = 0;
  return ParseInt(text, locale, NumberStyle::kPlain, v) ? v : 0;
}

bool FindTag(TextReader& reader, std::string_view tag, std::string_view& line) {
  while (reader.ReadLine(line)) {
    // The reader now stands after the tag line, so successive searches must follow the file's
    // order.
    if (line.find(tag) != std::string_view::npos) return true;
  }
  return false;
}

bool OpenExport(TextReader& reader, const std::string& fn) {
  if (!IsExistingFile(fn)) return false;
  if (!reader.Open(fn)) throw FileError(fn, reader.Error());
  return true;
}

std::string OneLine(std::string text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      out += ' ';
      // CR LF counts as one line end: "a\r\nb" gives one space, "a\n\nb" two.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace tavrel::detail
