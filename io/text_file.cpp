// Text files: buffered line writer with replace-on-close, whole-file line
// reader with byte-order-mark decoding, and locale character-set conversion.
#include "text_file.h"

#include "detail/byte_search.h"
#include "detail/file_lock.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include "detail/replace_file.h"
#include "file_error.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "detail/utf8.h"

namespace tavrel {

namespace {

namespace fs = std::filesystem;
using detail::AppendUtf8;
using detail::AppendValidUtf8;
using detail::IsScalar;
using detail::ValidUtf8;
using detail::WellFormedPrefix;
constexpr std::string_view kReplacement = detail::kReplacementUtf8;

constexpr size_t kFlushAt = 64 * 1024;

std::string Reason() { return std::strerror(errno); }

// ---------------------------------------------------------------------------
// Unicode

// UTF-16 (`unit` bytes = 2) or UTF-32 (4) in either byte order to UTF-8.
void AppendFromUtf16Or32(std::string& out, std::string_view in, int unit, bool bigEndian) {
  const size_t n = in.size() / static_cast<size_t>(unit) * static_cast<size_t>(unit);
  auto read = [&](size_t i) {
    uint32_t v = 0;
    for (int b = 0; b < unit; ++b) {
      const uint32_t byte =
          static_cast<unsigned char>(in[i + static_cast<size_t>(bigEndian ? b : unit - 1 - b)]);
      v = (v << 8) | byte;
    }
    return v;
  };
  for (size_t i = 0; i < n; i += static_cast<size_t>(unit)) {
    uint32_t cp = read(i);
    if (unit == 2 && cp >= 0xD800 && cp <= 0xDBFF && i + 2 < n) {
      const uint32_t low = read(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (IsScalar(cp)) {
      AppendUtf8(out, cp);
    } else {
      out += kReplacement;
    }
  }
  if (n != in.size()) out += kReplacement;  // a truncated last unit
}

// ---------------------------------------------------------------------------
// Character-set conversion through iconv. On a sequence the target cannot take
// or the source does not hold, `replacement` is written and the input moves on
// by one character (`utf8Input`) or one byte.
std::string Convert(std::string_view in, const char* from, const char* to, std::string_view replacement,
                    bool utf8Input) {
  iconv_t cd = iconv_open(to, from);
  std::string out;
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // Unknown character set: keep ASCII only.
    for (unsigned char c : in) {
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else if (!utf8Input || (c & 0xC0) != 0x80) {
        out += replacement;
      }
    }
    return out;
  }
  std::string src(in);
  char* p = src.data();
  size_t left = src.size();
  char chunk[4096];
  while (left > 0) {
    char* dst = chunk;
    size_t room = sizeof chunk;
    const size_t rc = iconv(cd, &p, &left, &dst, &room);
    out.append(chunk, static_cast<size_t>(dst - chunk));
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (a truncated sequence at the end): skip one character.
    out += replacement;
    size_t skip = 1;
    if (utf8Input) {
      while (skip < left && (static_cast<unsigned char>(p[skip]) & 0xC0) == 0x80) ++skip;
    }
    p += skip;
    left -= skip;
  }
  char* dst = chunk;
  size_t room = sizeof chunk;
  iconv(cd, nullptr, nullptr, &dst, &room);  // the shift sequence back to the initial state
  out.append(chunk, static_cast<size_t>(dst - chunk));
  iconv_close(cd);
  return out;
}

bool LocaleIsUtf8(const char* codeset) { return codeset != nullptr && std::string_view(codeset) == "UTF-8"; }

}  // namespace

// ---------------------------------------------------------------------------
// TextWriter

TextWriter::TextWriter() = default;

TextWriter::TextWriter(const std::string& path, WriteMode mode) { Open(path, mode); }

TextWriter::~TextWriter() {
  if (fd_ < 0) return;
  if (std::uncaught_exceptions() > uncaught_) {
    Discard();
  } else {
    Close();
  }
}

TextWriter::TextWriter(TextWriter&& other) noexcept { *this = std::move(other); }

TextWriter& TextWriter::operator=(TextWriter&& other) noexcept {
  if (this == &other) return *this;
  if (fd_ >= 0) Close();
  fd_ = std::exchange(other.fd_, -1);
  mode_ = other.mode_;
  target_ = std::move(other.target_);
  replacement_ = std::move(other.replacement_);
  buffer_ = std::move(other.buffer_);
  failed_ = other.failed_;
  error_ = std::move(other.error_);
  uncaught_ = other.uncaught_;
  return *this;
}

void TextWriter::Fail(const std::string& what) {
  if (!failed_) error_ = what;
  failed_ = true;
}

bool TextWriter::Open(const std::string& path, WriteMode mode) {
  if (fd_ >= 0) Close();
  mode_ = mode;
  target_ = path;
  replacement_.reset();
  buffer_.clear();
  failed_ = false;
  error_.clear();
  uncaught_ = std::uncaught_exceptions();
  if (path.empty()) {
    Fail("cannot open a file with an empty path");
    return false;
  }

  if (mode == WriteMode::kAppend) {
    // O_NONBLOCK so that a FIFO without reader fails instead of blocking; it is
    // refused below anyway, and has no effect on regular files.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd_ < 0) {
      Fail("cannot open " + path + " to append: " + Reason());
      return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd_);
      fd_ = -1;
      Fail("cannot append to " + path + ": not a regular file");
      return false;
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return true;
  }

  replacement_ = std::make_unique<detail::FileReplacement>(path);
  if (!replacement_->ok()) {
    Fail("cannot create " + path + ": " + replacement_->reason());
    replacement_.reset();
    return false;
  }
  fd_ = replacement_->fd();
  return true;
}

void TextWriter::Write(std::string_view text) {
  if (fd_ < 0 || failed_) return;
  buffer_.append(text);
  if (buffer_.size() >= kFlushAt) Flush();
}

void TextWriter::WriteLine(std::string_view text) {
  if (fd_ < 0 || failed_) return;
  buffer_.append(text);
  buffer_.append("\r\n");
  if (buffer_.size() >= kFlushAt) Flush();
}

bool TextWriter::Flush() {
  if (!failed_ && !detail::WriteAll(fd_, buffer_.data(), buffer_.size())) {
    Fail("cannot write " + target_ + ": " + Reason());
  }
  buffer_.clear();
  return !failed_;
}

bool TextWriter::Close() {
  if (fd_ < 0) return false;
  Flush();
  const int fd = std::exchange(fd_, -1);
  if (mode_ == WriteMode::kAppend) {
    if (::close(fd) != 0) Fail("cannot write " + target_ + ": " + Reason());
    return !failed_;
  }
  // The replacement flushes, closes and renames; after a failed write it is
  // abandoned, and the target stays as it was.
  if (!failed_ && !replacement_->Commit()) Fail("cannot replace " + target_ + ": " + replacement_->reason());
  replacement_.reset();
  return !failed_;
}

void TextWriter::Discard() {
  if (fd_ < 0) return;
  if (mode_ == WriteMode::kAppend) {
    Flush();
    ::close(fd_);
  }
  buffer_.clear();
  fd_ = -1;
  replacement_.reset();
}

// ---------------------------------------------------------------------------
// TextReader

namespace {

// The byte-order mark that `bytes` begin with (kUtf8: none) and its length.
TextEncoding MarkOf(std::string_view bytes, size_t& length) {
  auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  using namespace std::string_view_literals;
  struct Mark {
    std::string_view bytes;
    TextEncoding encoding;
  };
  // UTF-32 LE before UTF-16 LE, whose mark it begins with.
  static constexpr Mark kMarks[] = {{"\xEF\xBB\xBF"sv, TextEncoding::kUtf8Bom},
                                    {"\xFF\xFE\x00\x00"sv, TextEncoding::kUtf32LE},
                                    {"\x00\x00\xFE\xFF"sv, TextEncoding::kUtf32BE},
                                    {"\xFF\xFE"sv, TextEncoding::kUtf16LE},
                                    {"\xFE\xFF"sv, TextEncoding::kUtf16BE}};
  for (const Mark& m : kMarks) {
    if (starts(m.bytes)) {
      length = m.bytes.size();
      return m.encoding;
    }
  }
  length = 0;
  return TextEncoding::kUtf8;
}

// The pieces in which UTF-8 files are read: large enough for few system
// calls, small enough to stay in the processor's cache.
constexpr size_t kPiece = 256 * 1024;

// The first CR or LF in [p, last), or `last`. The 32-byte loads read up to 31
// bytes past `last`, which the padding after the bytes held covers.
const char* FindLineEnd(const char* p, const char* last) {
  for (; p < last; p += 32) {
    const uint32_t hits = detail::First(detail::Match32(p, '\r', '\n'), static_cast<size_t>(last - p));
    if (hits != 0) return p + std::countr_zero(hits);
  }
  return last;
}

}  // namespace

std::string DecodeText(std::string_view bytes, TextEncoding* encoding) {
  size_t mark = 0;
  const TextEncoding found = MarkOf(bytes, mark);
  std::string out;
  out.reserve(bytes.size());
  const std::string_view text = bytes.substr(mark);
  switch (found) {
    case TextEncoding::kUtf8:
    case TextEncoding::kUtf8Bom:
      AppendValidUtf8(out, text);
      break;
    case TextEncoding::kUtf16LE:
    case TextEncoding::kUtf16BE:
      AppendFromUtf16Or32(out, text, 2, found == TextEncoding::kUtf16BE);
      break;
    case TextEncoding::kUtf32LE:
    case TextEncoding::kUtf32BE:
      AppendFromUtf16Or32(out, text, 4, found == TextEncoding::kUtf32BE);
      break;
  }
  if (encoding != nullptr) *encoding = found;
  return out;
}

TextReader::TextReader() = default;

TextReader::~TextReader() { Close(); }

TextReader::TextReader(TextReader&& other) noexcept { *this = std::move(other); }

TextReader& TextReader::operator=(TextReader&& other) noexcept {
  if (this == &other) return *this;
  Close();
  fd_ = std::exchange(other.fd_, -1);
  locked_ = std::exchange(other.locked_, false);
  eof_ = std::exchange(other.eof_, true);
  path_ = std::move(other.path_);
  buffer_ = std::move(other.buffer_);
  capacity_ = std::exchange(other.capacity_, 0);
  expected_ = std::exchange(other.expected_, 0);
  pos_ = std::exchange(other.pos_, 0);
  end_ = std::exchange(other.end_, 0);
  read_ = std::exchange(other.read_, 0);
  scanned_ = std::exchange(other.scanned_, 0);
  skipLineFeed_ = std::exchange(other.skipLineFeed_, false);
  std::copy(other.spans_ + other.next_, other.spans_ + other.count_, spans_);
  count_ = std::exchange(other.count_, 0) - other.next_;
  next_ = 0;
  other.next_ = 0;
  open_ = std::exchange(other.open_, false);
  encoding_ = other.encoding_;
  error_ = std::move(other.error_);
  return *this;
}

void TextReader::EndOfFile() {
  eof_ = true;
  if (fd_ < 0) return;
  if (locked_) detail::UnlockWholeFile(fd_);
  ::close(fd_);
  fd_ = -1;
  locked_ = false;
}

void TextReader::Close() {
  EndOfFile();
  buffer_.reset();
  capacity_ = expected_ = pos_ = end_ = read_ = scanned_ = 0;
  skipLineFeed_ = false;
  next_ = count_ = 0;
  open_ = false;
}

void TextReader::Reserve(size_t more) {
  if (!buffer_ || capacity_ - read_ < more) {
    const size_t capacity = std::max(capacity_ * 2, read_ + more);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity + kPadding);
    if (read_ > 0) std::memcpy(grown.get(), buffer_.get(), read_);
    buffer_ = std::move(grown);
    capacity_ = capacity;
  }
}

size_t TextReader::ReadSome() {
  for (;;) {
    const ssize_t r = ::read(fd_, buffer_.get() + read_, capacity_ - read_);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      error_ = "cannot read " + path_ + ": " + Reason();
      const std::string reason = Reason();
      EndOfFile();
      throw FileError(path_, "cannot read the file: " + reason);
    }
    if (r == 0) EndOfFile();
    read_ += static_cast<size_t>(r);
    expected_ -= std::min(expected_, static_cast<size_t>(r));
    std::memset(buffer_.get() + read_, '\n', kPadding);
    return static_cast<size_t>(r);
  }
}

void TextReader::Adopt(std::string_view text) {
  next_ = count_ = 0;
  capacity_ = read_ = 0;
  buffer_.reset();
  Reserve(text.size());
  if (!text.empty()) std::memcpy(buffer_.get(), text.data(), text.size());
  pos_ = scanned_ = 0;
  end_ = read_ = text.size();
  std::memset(buffer_.get() + read_, '\n', kPadding);
}

void TextReader::ReadRestAndDecode() {
  while (!eof_) {
    Reserve(kPiece);
    ReadSome();
  }
  std::string repaired;
  AppendValidUtf8(repaired, std::string_view(buffer_.get() + end_, read_ - end_));
  read_ = end_;
  Reserve(repaired.size());
  if (!repaired.empty()) std::memcpy(buffer_.get() + end_, repaired.data(), repaired.size());
  end_ = read_ = end_ + repaired.size();
  std::memset(buffer_.get() + read_, '\n', kPadding);
}

void TextReader::Check() {
  const std::string_view fresh(buffer_.get() + end_, read_ - end_);
  size_t bad = 0;
  const size_t good = WellFormedPrefix(fresh, bad);
  if (good == fresh.size()) {
    end_ = read_;
    return;
  }
  end_ += good;
  // A sequence cut by the end of the bytes read waits for the next piece;
  // a malformed one sends the rest of the file to the repair.
  if (!eof_ && good + bad == fresh.size()) return;
  ReadRestAndDecode();
}

void TextReader::Fill(size_t& keep) {
  if (keep > 0) {
    std::memmove(buffer_.get(), buffer_.get() + keep, read_ - keep);
    pos_ -= keep;
    end_ -= keep;
    read_ -= keep;
    scanned_ -= keep;
    keep = 0;
  }
  // A piece, or what the file still holds (and one byte, to see its end).
  Reserve(std::clamp(expected_ + 1, size_t{4096}, kPiece));
  ReadSome();
  Check();
}

bool TextReader::NextLine(size_t& keep, size_t& begin, size_t& end) {
  for (;;) {
    if (skipLineFeed_ && (pos_ < end_ || eof_)) {
      skipLineFeed_ = false;
      if (pos_ < end_ && buffer_[pos_] == '\n') ++pos_;
      scanned_ = std::max(scanned_, pos_);
    }
    if (!skipLineFeed_) {
      if (pos_ >= end_ && eof_) return false;
      const char* base = buffer_.get();
      const char* found = FindLineEnd(base + scanned_, base + end_);
      if (found < base + end_) {
        begin = pos_;
        end = static_cast<size_t>(found - base);
        pos_ = end + 1;
        if (*found == '\r') {
          if (pos_ < end_) {
            pos_ += buffer_[pos_] == '\n';
          } else {
            skipLineFeed_ = true;  // the LF of a CR LF may come with the next piece
          }
        }
        scanned_ = pos_;
        return true;
      }
      scanned_ = end_;
      if (eof_) {  // the last line, without a line end
        begin = pos_;
        end = pos_ = end_;
        return true;
      }
    }
    Fill(keep);
  }
}

bool TextReader::Open(const std::string& path) { return Load(path, false, false); }

bool TextReader::OpenLocked(const std::string& path, LockSpan span) {
  return Load(path, true, span == LockSpan::kOpening);
}

bool TextReader::Load(const std::string& path, bool locked, bool whole) {
  Close();
  error_.clear();
  encoding_ = TextEncoding::kUtf8;
  path_ = path;
  // O_NONBLOCK: a FIFO is refused below instead of being waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error_ = "cannot open " + path + ": " + Reason();
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error_ = "cannot read " + path + ": not a regular file";
    ::close(fd);
    return false;
  }
  if (locked && !detail::LockWholeFile(fd, detail::LockKind::kShared)) {
    error_ = "cannot lock " + path + ": " + Reason();
    ::close(fd);
    return false;
  }
  fd_ = fd;
  locked_ = locked;
  eof_ = false;
  expected_ = static_cast<size_t>(st.st_size);
  try {
    // The first piece, sized by the file (one byte more, to see the end) up
    // to the usual piece, and at least the bytes that tell a byte-order mark;
    // or the whole file.
    const size_t size = static_cast<size_t>(st.st_size) + 1;
    Reserve(whole ? size : std::min(size, kPiece));
    while ((whole || read_ < 4) && !eof_) {
      Reserve(1);
      ReadSome();
    }
    size_t mark = 0;
    encoding_ = MarkOf(std::string_view(buffer_.get(), read_), mark);
    if (encoding_ == TextEncoding::kUtf8 || encoding_ == TextEncoding::kUtf8Bom) {
      pos_ = end_ = scanned_ = mark;
      Check();
    } else {
      while (!eof_) {
        Reserve(kPiece);
        ReadSome();
      }
      Adopt(DecodeText(std::string_view(buffer_.get(), read_)));
    }
  } catch (const FileError&) {
    Close();
    return false;
  }
  open_ = true;
  return true;
}

TextReader TextReader::FromBytes(std::string_view bytes) {
  TextReader reader;
  reader.Adopt(DecodeText(bytes, &reader.encoding_));
  reader.open_ = true;
  return reader;
}

bool TextReader::ReadLine(std::string& line) {
  std::string_view view;
  const bool more = ReadLine(view);
  line.assign(view);
  return more;
}

void TextReader::DropBatch() {
  if (next_ < count_) scanned_ = pos_ = spans_[next_].begin;  // its line ends are found again
  next_ = count_ = 0;
}

void TextReader::FindBatch() {
  next_ = count_ = 0;
  if (skipLineFeed_) return;  // NextLine settles the line feed first
  // Locals, which the stores into the batch cannot alias.
  const char* const base = buffer_.get();
  const size_t end = end_;
  Span* const spans = spans_;
  size_t start = pos_, scan = scanned_;
  int count = 0;
  uint32_t crBefore = 0;  // a CR ends the 32 bytes before: an LF first is its LF
  for (; scan < end && count < kBatch; scan += 32) {
    // The line ends of 32 bytes, less the LF of each CR LF among them.
    const uint32_t cr = detail::Match32(base + scan, '\r'), lf = detail::Match32(base + scan, '\n');
    const uint32_t ends = detail::First(cr | (lf & ~((cr << 1) | crBefore)), end - scan);
    crBefore = cr >> 31;
    for (uint32_t left = ends; left != 0; left &= left - 1) {
      const size_t e = scan + static_cast<size_t>(std::countr_zero(left));
      size_t next = e + 1;
      if (base[e] == '\r') {
        if (next == end) {  // whether an LF follows is not known yet
          count_ = count;
          scanned_ = pos_ = start;
          return;
        }
        next += base[next] == '\n';
      }
      spans[count++] = Span{start, e};
      start = next;
      if (count == kBatch) break;
    }
  }
  count_ = count;
  pos_ = start;
  scanned_ = count == kBatch ? start : std::max(start, end);
}

bool TextReader::ReadLineSlowly(std::string_view& line) {
  line = {};
  if (!open_) return false;
  DropBatch();
  FindBatch();
  if (count_ > 0) return ReadLine(line);
  size_t keep = pos_, begin = 0, end = 0;
  if (!NextLine(keep, begin, end)) return false;
  line = std::string_view(buffer_.get() + begin, end - begin);
  return true;
}

int TextReader::ReadLines(std::string_view* lines, int n) {
  if (!open_) return 0;
  DropBatch();
  // Offsets first: a refill moves the bytes held (by the change of `keep`).
  size_t local[32];
  std::vector<size_t> more;
  size_t* spans = local;
  if (n > 16) {
    more.resize(2 * static_cast<size_t>(n));
    spans = more.data();
  }
  size_t keep = pos_;
  int count = 0;
  for (; count < n; ++count) {
    const size_t before = keep;
    size_t begin = 0, end = 0;
    const bool more_lines = NextLine(keep, begin, end);
    for (int i = 0; i < 2 * count; ++i) spans[i] -= before - keep;
    if (!more_lines) break;
    spans[2 * count] = begin;
    spans[2 * count + 1] = end;
  }
  for (int i = 0; i < count; ++i)
    lines[i] = std::string_view(buffer_.get() + spans[2 * i], spans[2 * i + 1] - spans[2 * i]);
  return count;
}

std::string TextReader::ReadToEnd() {
  if (!open_) return {};
  DropBatch();
  size_t keep = pos_;
  while (!eof_) Fill(keep);
  if (skipLineFeed_) {
    skipLineFeed_ = false;
    if (pos_ < end_ && buffer_[pos_] == '\n') ++pos_;
  }
  std::string rest(buffer_.get() + pos_, end_ - pos_);
  pos_ = scanned_ = end_;
  return rest;
}

// ---------------------------------------------------------------------------
// Character sets

std::string Utf8ToCodePage(std::string_view utf8) {
  const char* codeset = nl_langinfo(CODESET);
  if (LocaleIsUtf8(codeset)) return ValidUtf8(utf8);
  return Convert(utf8, "UTF-8", codeset, "?", true);
}

std::string CodePageToUtf8(std::string_view bytes) {
  const char* codeset = nl_langinfo(CODESET);
  if (LocaleIsUtf8(codeset)) return ValidUtf8(bytes);
  return Convert(bytes, codeset, "UTF-8", kReplacement, false);
}

}  // namespace tavrel
