// Internal to datafiles: what every reader of a data file shares. Lines come
// from the one line reader of io (TextReader); this header adds the field
// splitter, the number rule, the tag search and the opening rules, and the
// writers' text line cleaning.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../../io/detail/byte_search.h"
#include "../../io/detail/number_reading.h"
#include "../../io/numbers.h"
#include "../../io/text_file.h"

namespace tavrel::detail {

// Cuts lines into fields at a separator. Fields are numbered from 0 and keep
// their empty members (two separators in a row give an empty field between
// them) unless the splitter drops them.
class FieldSplitter {
 public:
  // Fields separated by the text `separator` (one character, any length in
  // UTF-8); an empty separator leaves every line one field.
  explicit FieldSplitter(std::string separator);
  // Fields separated by any one of the ASCII `characters`.
  static FieldSplitter AnyOf(std::string characters);

  // The same splitter, dropping the empty fields.
  FieldSplitter DroppingEmpty() const;
  // The same splitter, cutting at most `n` - 1 times: the last field holds the
  // rest of the line.
  FieldSplitter AtMost(size_t n) const;

  // The fields of `line`, replacing the contents of `fields` (views into `line`).
  //
  // `readable`, where given, tells that the bytes after `line` up to there
  // may be read (a line of TextReader: ReadableAfter(line)): a one-byte
  // separator is then found 32 bytes at a time, inline. It never changes the
  // result.
  void Split(std::string_view line, std::vector<std::string_view>& fields,
             const char* readable = nullptr) const {
    if (!byteFields_ || !Scannable(line, readable)) return SplitAny(line, fields);
    // The separators of 32 bytes at a time as the bits of a mask.
    fields.clear();
    const char* start = line.data();
    const char* const end = start + line.size();
    for (const char* chunk = start; chunk < end; chunk += 32) {
      for (uint32_t hits = First(Match32(chunk, byte_), static_cast<size_t>(end - chunk)); hits != 0;
           hits &= hits - 1) {
        const char* hit = chunk + std::countr_zero(hits);
        fields.emplace_back(start, static_cast<size_t>(hit - start));
        start = hit + 1;
      }
    }
    fields.emplace_back(start, static_cast<size_t>(end - start));
  }
  // `line` cut at its last separator, when that is neither its first nor its
  // last character: `before` and `after` both hold something. False otherwise.
  // `readable` as for Split.
  bool SplitAtLast(std::string_view line, std::string_view& before, std::string_view& after,
                   const char* readable = nullptr) const {
    if (!oneByte_ || !Scannable(line, readable)) return SplitAtLastAny(line, before, after);
    // The last separator: the highest bit of the last 32-byte mask that has one.
    const char* const end = line.data() + line.size();
    const char* last = nullptr;
    for (const char* chunk = line.data(); chunk < end; chunk += 32) {
      const uint32_t hits = First(Match32(chunk, byte_), static_cast<size_t>(end - chunk));
      if (hits != 0) last = chunk + (31 - std::countl_zero(hits));
    }
    if (last == nullptr || last == line.data() || last + 1 == end) return false;
    before = std::string_view(line.data(), static_cast<size_t>(last - line.data()));
    after = std::string_view(last + 1, static_cast<size_t>(end - last - 1));
    return true;
  }

 private:
  FieldSplitter() = default;
  // Whether the 32-byte scans of `line` may run: the bytes after its end up
  // to `readable` cover the last load.
  static bool Scannable(std::string_view line, const char* readable) {
    return readable != nullptr && readable - (line.data() + line.size()) >= 32;
  }
  // Split and SplitAtLast for every separator, byte by byte.
  void SplitAny(std::string_view line, std::vector<std::string_view>& fields) const;
  bool SplitAtLastAny(std::string_view line, std::string_view& before, std::string_view& after) const;
  size_t Find(std::string_view line, size_t from, size_t& length) const;
  void Settle();

  std::string separator_;  // one separator text, or
  std::string anyOf_;      // any of these bytes
  bool dropEmpty_ = false;
  size_t most_ = 0;          // 0: no limit
  bool oneByte_ = false;     // the separator is the one byte byte_
  bool byteFields_ = false;  // and Split keeps every field
  char byte_ = 0;
};

// The end of the bytes that may be read after a line of TextReader (and so
// after any field of it): the `readable` bound of the splitter and of the
// number reading.
inline const char* ReadableAfter(std::string_view line) {
  return line.data() + line.size() + TextReader::kPadding;
}

// The separator text of an 8-bit character of the locale's character set, as
// UTF-8; empty (nothing splits) for a byte that set does not define.
std::string SeparatorFromCodePage(char sep);

// The number rule of the data files: the process locale's plain form, then
// French and English in the permissive form; the first attempt that succeeds
// gives the value. The locale's conventions are taken when the rule is made.
class NumberRule {
 public:
  // The three attempts.
  static NumberRule WithLocale() { return NumberRule(true); }
  // French then English only (the locale attempt skipped).
  static NumberRule FrenchThenEnglish() { return NumberRule(false); }

  NumberRule(const NumberRule&) = delete;  // the reading points into the object
  NumberRule& operator=(const NumberRule&) = delete;

  // The value of `text` into `value`; false when no attempt reads it.
  // `readable` as for TolerantReading::Double.
  bool Read(std::string_view text, double& value, const char* readable = nullptr) const {
    return reading_.Double(text, value, readable);
  }
  const NumberConventions& Locale() const { return locale_; }

 private:
  explicit NumberRule(bool withLocale);

  NumberConventions locale_;
  TolerantReading reading_;
};

// A decimal integer in the process locale's plain form, 0 when the text is
// none (the style lines of the curve files).
int PlainLocaleInt(std::string_view text, const NumberConventions& locale);

// Reads lines from the current one on until one contains `tag`
// (case-sensitive, anywhere in the line), which is left in `line`. False when
// the text ends first.
bool FindTag(TextReader& reader, std::string_view tag, std::string_view& line);

// Opens the export `fn` for reading, without lock. False when no file exists
// (a folder counts as none); throws FileError when one exists but cannot be
// opened or read (a FIFO, a device, no permission).
bool OpenExport(TextReader& reader, const std::string& fn);

// A text argument of a writer as one line: every CR LF, CR or LF becomes a
// space, so that a text never starts a record of its own.
std::string OneLine(std::string text);

}  // namespace tavrel::detail
