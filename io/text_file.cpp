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

std::string DecodeText(std::string_view bytes, TextEncoding* encoding) {
  auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  using namespace std::string_view_literals;
  TextEncoding found = TextEncoding::kUtf8;
  std::string out;
  out.reserve(bytes.size());
  if (starts("\xEF\xBB\xBF"sv)) {
    found = TextEncoding::kUtf8Bom;
    AppendValidUtf8(out, bytes.substr(3));
  } else if (starts("\xFF\xFE\x00\x00"sv)) {  // before UTF-16 LE, whose mark it begins with
    found = TextEncoding::kUtf32LE;
    AppendFromUtf16Or32(out, bytes.substr(4), 4, false);
  } else if (starts("\x00\x00\xFE\xFF"sv)) {
    found = TextEncoding::kUtf32BE;
    AppendFromUtf16Or32(out, bytes.substr(4), 4, true);
  } else if (starts("\xFF\xFE"sv)) {
    found = TextEncoding::kUtf16LE;
    AppendFromUtf16Or32(out, bytes.substr(2), 2, false);
  } else if (starts("\xFE\xFF"sv)) {
    found = TextEncoding::kUtf16BE;
    AppendFromUtf16Or32(out, bytes.substr(2), 2, true);
  } else {
    AppendValidUtf8(out, bytes);
  }
  if (encoding != nullptr) *encoding = found;
  return out;
}

namespace {

// Whether `bytes` must be decoded: they may begin with a byte-order mark, or
// they are not well-formed UTF-8.
bool NeedsDecoding(std::string_view bytes) {
  const unsigned char first = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]);
  const bool maybeMarked = first == 0xEF || first == 0xFF || first == 0xFE || first == 0x00;
  size_t bad = 0;
  return maybeMarked || WellFormedPrefix(bytes, bad) != bytes.size();
}

// The first CR or LF at or after `p`. The text is followed by padding that
// begins with a line feed, so the scan stops at the end of the text at the
// latest, and its 32-byte loads stay inside the padding.
const char* FindLineEnd(const char* p) {
  for (;; p += 32) {
    const uint32_t hits = detail::Match32(p, '\r', '\n');
    if (hits != 0) return p + std::countr_zero(hits);
  }
}

}  // namespace

void TextReader::Adopt(std::unique_ptr<char[]> buffer, size_t size) {
  std::memset(buffer.get() + size, '\n', kPadding);
  buffer_ = std::move(buffer);
  text_ = std::string_view(buffer_.get(), size);
  pos_ = 0;
  open_ = true;
}

void TextReader::Adopt(std::string_view text) {
  auto buffer = std::make_unique_for_overwrite<char[]>(text.size() + kPadding);
  if (!text.empty()) std::memcpy(buffer.get(), text.data(), text.size());
  Adopt(std::move(buffer), text.size());
}

bool TextReader::Open(const std::string& path) { return Load(path, false); }

bool TextReader::OpenLocked(const std::string& path) { return Load(path, true); }

bool TextReader::Load(const std::string& path, bool locked) {
  *this = TextReader();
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
  // Read straight into the buffer, sized by the file (one byte more, to see
  // that it has grown) and its padding, grown if the file grows; not zeroed
  // first, since the read fills it.
  size_t capacity = static_cast<size_t>(st.st_size) + 1;
  auto bytes = std::make_unique_for_overwrite<char[]>(capacity + kPadding);
  size_t size = 0;
  bool ok = true;
  for (;;) {
    if (size == capacity) {
      auto grown = std::make_unique_for_overwrite<char[]>(2 * capacity + kPadding);
      std::memcpy(grown.get(), bytes.get(), size);
      bytes = std::move(grown);
      capacity *= 2;
    }
    const ssize_t r = ::read(fd, bytes.get() + size, capacity - size);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      error_ = "cannot read " + path + ": " + Reason();
      ok = false;
    }
    if (r <= 0) break;
    size += static_cast<size_t>(r);
  }
  if (locked) detail::UnlockWholeFile(fd);
  ::close(fd);
  if (!ok) return false;
  const std::string_view read(bytes.get(), size);
  if (NeedsDecoding(read)) {
    Adopt(DecodeText(read, &encoding_));
  } else {
    encoding_ = TextEncoding::kUtf8;
    Adopt(std::move(bytes), size);
  }
  return true;
}

TextReader TextReader::FromBytes(std::string_view bytes) {
  TextReader reader;
  reader.Adopt(DecodeText(bytes, &reader.encoding_));
  return reader;
}

bool TextReader::ReadLine(std::string& line) {
  std::string_view view;
  const bool more = ReadLine(view);
  line.assign(view);
  return more;
}

bool TextReader::ReadLine(std::string_view& line) {
  line = {};
  if (!open_ || pos_ >= text_.size()) return false;
  const char* begin = text_.data() + pos_;
  const char* last = text_.data() + text_.size();
  const char* end = FindLineEnd(begin);
  line = std::string_view(begin, static_cast<size_t>(end - begin));
  if (end == last) {
    pos_ = text_.size();
    return true;
  }
  pos_ = static_cast<size_t>(end - text_.data()) + 1;
  if (*end == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
  return true;
}

std::string TextReader::ReadToEnd() {
  if (!open_ || pos_ >= text_.size()) return {};
  std::string rest(text_.substr(pos_));
  pos_ = text_.size();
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
