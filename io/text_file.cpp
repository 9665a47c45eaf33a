// Text files: buffered line writer with replace-on-close, whole-file line
// reader with byte-order-mark decoding, and locale character-set conversion.
#include "text_file.h"

#include "detail/file_lock.h"

#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

namespace tavrel {

namespace {

namespace fs = std::filesystem;

constexpr size_t kFlushAt = 64 * 1024;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

std::string Reason() { return std::strerror(errno); }

// ---------------------------------------------------------------------------
// Unicode

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsScalar(uint32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF); }

// The length of the longest well-formed UTF-8 prefix of `in`. Where it stops
// short, `bad` receives the length of the malformed sequence there (a bad lead
// byte, missing continuation bytes, an overlong form, a surrogate, a value
// beyond U+10FFFF), which one U+FFFD replaces.
size_t WellFormedPrefix(std::string_view in, size_t& bad) {
  const size_t n = in.size();
  size_t i = 0;
  for (;;) {
    // ASCII runs are skipped a word at a time.
    while (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, in.data() + i, 8);
      if ((w & 0x8080808080808080ULL) != 0) break;
      i += 8;
    }
    while (i < n && static_cast<unsigned char>(in[i]) < 0x80) ++i;
    if (i == n) return n;
    const unsigned char c = static_cast<unsigned char>(in[i]);
    size_t len = 0;
    uint32_t cp = 0, least = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2, cp = c & 0x1F, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3, cp = c & 0x0F, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4, cp = c & 0x07, least = 0x10000;
    }
    size_t k = 1;
    if (len > 0) {
      for (; k < len && i + k < n && (static_cast<unsigned char>(in[i + k]) & 0xC0) == 0x80; ++k) {
        cp = (cp << 6) | (static_cast<unsigned char>(in[i + k]) & 0x3F);
      }
    }
    if (len == 0 || k != len || cp < least || !IsScalar(cp)) {
      bad = k;
      return i;
    }
    i += len;
  }
}

// Copies UTF-8, replacing each malformed sequence by one U+FFFD.
void AppendValidUtf8(std::string& out, std::string_view in) {
  while (!in.empty()) {
    size_t bad = 0;
    const size_t good = WellFormedPrefix(in, bad);
    out.append(in.data(), good);
    if (good == in.size()) break;
    out += kReplacement;
    in.remove_prefix(good + bad);
  }
}

std::string ValidUtf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  AppendValidUtf8(out, in);
  return out;
}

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

// A name for the temporary file of a replacement, unique enough that the
// O_EXCL retry loop almost never runs twice.
std::string TemporaryName(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  const unsigned long long mix = static_cast<unsigned long long>(ticks) * 0x9E3779B97F4A7C15ULL ^
                                 (static_cast<unsigned long long>(::getpid()) << 20) ^ counter.fetch_add(1);
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "%016llx", mix);
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  std::string name(1, '.');  // hidden, beside the target
  name += target.filename().string();
  name += ".tmp-";
  name += suffix;
  return (dir / name).string();
}

}  // namespace

// ---------------------------------------------------------------------------
// TextWriter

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
  temporary_ = std::move(other.temporary_);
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
  temporary_.clear();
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

  // A link is followed so that the file it names is replaced, not the link.
  std::error_code ec;
  if (fs::is_symlink(path, ec)) {
    const fs::path resolved = fs::canonical(path, ec);
    if (!ec) target_ = resolved.string();
  }
  struct stat st {};
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    Fail("cannot replace " + path + ": not a regular file");
    return false;
  }
  if (exists && ::access(target_.c_str(), W_OK) != 0) {
    Fail("cannot replace " + path + ": " + Reason());
    return false;
  }
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temporary_ = TemporaryName(target_);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    Fail("cannot create " + path + ": " + Reason());
    temporary_.clear();
    return false;
  }
  if (exists) ::fchmod(fd_, st.st_mode & 07777);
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
  size_t done = 0;
  while (!failed_ && done < buffer_.size()) {
    const ssize_t w = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      Fail("cannot write " + target_ + ": " + Reason());
    } else {
      done += static_cast<size_t>(w);
    }
  }
  buffer_.clear();
  return !failed_;
}

bool TextWriter::Close() {
  if (fd_ < 0) return false;
  Flush();
  if (::close(fd_) != 0) Fail("cannot write " + target_ + ": " + Reason());
  fd_ = -1;
  if (mode_ == WriteMode::kReplace) {
    if (!failed_ && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
      Fail("cannot replace " + target_ + ": " + Reason());
    }
    if (failed_) ::unlink(temporary_.c_str());
    temporary_.clear();
  }
  return !failed_;
}

void TextWriter::Discard() {
  if (fd_ < 0) return;
  if (mode_ == WriteMode::kAppend) Flush();
  buffer_.clear();
  ::close(fd_);
  fd_ = -1;
  if (mode_ == WriteMode::kReplace) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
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

// DecodeText for bytes the caller gives up: well-formed UTF-8 without a mark,
// the common case, is kept as it is instead of being copied.
std::string DecodeOwned(std::string&& bytes, TextEncoding* encoding) {
  const unsigned char first = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]);
  const bool maybeMarked = first == 0xEF || first == 0xFF || first == 0xFE || first == 0x00;
  size_t bad = 0;
  if (!maybeMarked && WellFormedPrefix(bytes, bad) == bytes.size()) {
    *encoding = TextEncoding::kUtf8;
    return std::move(bytes);
  }
  return DecodeText(bytes, encoding);
}

// The first CR or LF in [p, end), or `end`. Bytes are tested a word at a time
// for any value below 0x0E, which holds both (and tab, which is rarer than
// the digits and letters of a line).
const char* FindLineEnd(const char* p, const char* end) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  while (end - p >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    if (((w - kOnes * 0x0E) & ~w & (kOnes * 0x80)) != 0) break;
    p += 8;
  }
  while (p < end && *p != '\n' && *p != '\r') ++p;
  return p;
}

}  // namespace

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
  // Read straight into the buffer, sized by the file and grown if it grows.
  std::string bytes(static_cast<size_t>(st.st_size) + 1, '\0');
  size_t size = 0;
  bool ok = true;
  for (;;) {
    if (size == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t r = ::read(fd, bytes.data() + size, bytes.size() - size);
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
  bytes.resize(size);
  text_ = DecodeOwned(std::move(bytes), &encoding_);
  open_ = true;
  return true;
}

TextReader TextReader::FromBytes(std::string_view bytes) {
  TextReader reader;
  reader.text_ = DecodeText(bytes, &reader.encoding_);
  reader.open_ = true;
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
  const char* end = FindLineEnd(begin, last);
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
  std::string rest = text_.substr(pos_);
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
