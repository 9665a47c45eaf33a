#include "text_fields.h"

#include <bit>
#include <cstdint>
#include <utility>

#include "../../io/detail/byte_search.h"
#include "../../io/detail/paths.h"
#include "../../io/file_error.h"

namespace tavrel::detail {

FieldSplitter::FieldSplitter(std::string separator) : separator_(std::move(separator)) {}

FieldSplitter FieldSplitter::AnyOf(std::string characters) {
  FieldSplitter s;
  s.anyOf_ = std::move(characters);
  return s;
}

FieldSplitter FieldSplitter::DroppingEmpty() const {
  FieldSplitter s = *this;
  s.dropEmpty_ = true;
  return s;
}

FieldSplitter FieldSplitter::AtMost(size_t n) const {
  FieldSplitter s = *this;
  s.most_ = n;
  return s;
}

// The position of the next separator at or after `from` (npos when none), and
// its length.
size_t FieldSplitter::Find(std::string_view line, size_t from, size_t& length) const {
  if (!anyOf_.empty()) {
    length = 1;
    return line.find_first_of(anyOf_, from);
  }
  length = separator_.size();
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

namespace {

// Whether the 32-byte scans of a line may run: the bytes after its end up to
// `readable` cover the last load.
bool Scannable(std::string_view line, const char* readable) {
  return readable != nullptr && readable - (line.data() + line.size()) >= 32;
}

}  // namespace

void FieldSplitter::Split(std::string_view line, std::vector<std::string_view>& fields,
                          const char* readable) const {
  fields.clear();
  if (separator_.size() == 1 && !dropEmpty_ && most_ == 0) {
    // The common case in one pass: the separators of 32 bytes at a time as
    // the bits of a mask, or byte by byte where the line cannot be read past.
    const char c = separator_[0];
    const char* start = line.data();
    const char* const end = start + line.size();
    if (Scannable(line, readable)) {
      for (const char* chunk = start; chunk < end; chunk += 32) {
        for (uint32_t hits = First(Match32(chunk, c), static_cast<size_t>(end - chunk)); hits != 0;
             hits &= hits - 1) {
          const char* hit = chunk + std::countr_zero(hits);
          fields.emplace_back(start, static_cast<size_t>(hit - start));
          start = hit + 1;
        }
      }
    } else {
      for (const char* p = start; p < end; ++p) {
        if (*p != c) continue;
        fields.emplace_back(start, static_cast<size_t>(p - start));
        start = p + 1;
      }
    }
    fields.emplace_back(start, static_cast<size_t>(end - start));
    return;
  }
  size_t start = 0;
  for (;;) {
    size_t length = 0;
    const size_t hit =
        (most_ != 0 && fields.size() + 1 >= most_) ? std::string_view::npos : Find(line, start, length);
    const std::string_view field =
        line.substr(start, hit == std::string_view::npos ? std::string_view::npos : hit - start);
    if (!dropEmpty_ || !field.empty()) fields.push_back(field);
    if (hit == std::string_view::npos) return;
    start = hit + length;
  }
}

bool FieldSplitter::SplitAtLast(std::string_view line, std::string_view& before, std::string_view& after,
                                const char* readable) const {
  size_t k = std::string_view::npos, length = 0;
  if (!anyOf_.empty()) {
    k = line.find_last_of(anyOf_);
    length = 1;
  } else if (separator_.size() == 1 && Scannable(line, readable)) {
    // The last separator of the line: the highest bit of the last 32-byte
    // mask that has one.
    const char* const end = line.data() + line.size();
    for (const char* chunk = line.data(); chunk < end; chunk += 32) {
      const uint32_t hits = First(Match32(chunk, separator_[0]), static_cast<size_t>(end - chunk));
      if (hits != 0)
        k = static_cast<size_t>(chunk - line.data()) + 31 - static_cast<size_t>(std::countl_zero(hits));
    }
    length = 1;
  } else if (separator_.size() == 1) {
    k = line.rfind(separator_[0]);
    length = 1;
  } else if (!separator_.empty()) {
    k = line.rfind(separator_);
    length = separator_.size();
  }
  if (k == std::string_view::npos || k == 0 || k + length >= line.size()) return false;
  before = line.substr(0, k);
  after = line.substr(k + length);
  return true;
}

std::string SeparatorFromCodePage(char sep) {
  if (static_cast<unsigned char>(sep) < 0x80) return std::string(1, sep);
  std::string utf8 = CodePageToUtf8(std::string(1, sep));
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
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace tavrel::detail
