// Text files: a line writer (UTF-8 without byte-order mark, CR LF after every
// line) that either replaces a file whole or appends to it, a line reader that
// understands CR, LF and CR LF and the Unicode byte-order marks, and the
// conversions between UTF-8 and the process locale's 8-bit character set.
//
// Texts are UTF-8 in std::string everywhere; the writer writes the bytes it is
// given, the reader always hands out valid UTF-8.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tavrel {

namespace detail {
class FileReplacement;
}

enum class WriteMode {
  kReplace,  // create the file, or replace an existing one once the writing is complete
  kAppend,   // append to the file, creating it when absent
};

// Writes a text file line by line.
//
// kReplace writes into a temporary file beside the target, flushes it to disk
// and renames it over the target when `Close` succeeds, so the target is
// either left as it was or holds the whole new text, never a truncated one
// (the same replacement as every whole-file writer of the library); the new
// file keeps the permissions of the file it replaces. A symbolic link as
// target is followed (the file it names is replaced, the link stays); an
// existing target that is not a regular file is refused. kAppend appends
// directly.
//
// Errors are sticky: after a failed write the further writes do nothing and
// `Close` returns false. Writes are buffered; cost linear in the bytes written.
class TextWriter {
 public:
  TextWriter();
  // Opens at once; check `IsOpen` or `Failed`.
  TextWriter(const std::string& path, WriteMode mode);
  // Closes as `Close` does, except while an exception that was not yet active
  // when the writer was opened is unwinding the stack: then a replacement is
  // abandoned (`Discard`), so a half-written text never replaces a file.
  ~TextWriter();
  TextWriter(TextWriter&& other) noexcept;
  TextWriter& operator=(TextWriter&& other) noexcept;
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Opens `path` (closing what was open before). False, with `Error` set, when
  // the file (or, to replace, a temporary file in its folder) cannot be created.
  bool Open(const std::string& path, WriteMode mode);
  bool IsOpen() const { return fd_ >= 0; }

  void Write(std::string_view text);
  // `text` followed by CR LF.
  void WriteLine(std::string_view text);
  void WriteLine() { WriteLine({}); }

  // Writes out everything and closes; for kReplace, renames the temporary file
  // over the target. True when every write reached the file. False too when
  // nothing was open.
  bool Close();
  // Closes without completing: a replacement leaves the target untouched and
  // removes the temporary file; an append keeps what was already written out.
  void Discard();

  bool Failed() const { return failed_; }
  // One line saying what failed, with the path; empty while nothing failed.
  const std::string& Error() const { return error_; }

 private:
  bool Flush();
  void Fail(const std::string& what);

  int fd_ = -1;
  WriteMode mode_ = WriteMode::kReplace;
  std::string target_;                                    // the file the text is for
  std::unique_ptr<detail::FileReplacement> replacement_;  // kReplace: the file written until Close
  std::string buffer_;
  bool failed_ = false;
  std::string error_;
  int uncaught_ = 0;
};

// The encoding a reader found for its text.
enum class TextEncoding { kUtf8, kUtf8Bom, kUtf16LE, kUtf16BE, kUtf32LE, kUtf32BE };

// Reads a text file line by line.
//
// The bytes are decoded by their byte-order mark: UTF-8, UTF-16 LE/BE or
// UTF-32 LE/BE (the mark is not part of the text); without a mark they are
// UTF-8. Malformed sequences become U+FFFD. A line ends at CR, LF or CR LF,
// none of which belongs to the line; the last line may have no line end, and
// a text ending with a line end has no empty line after it.
//
// The file is read whole when opened and not changed; cost linear in its size.
// Text that is valid UTF-8 without a mark, the common case, is kept as read,
// without a copy.
class TextReader {
 public:
  // The bytes that follow the text in memory and may be read (they hold line
  // feeds): a scan of a line or of a field may load up to `ReadableEnd`,
  // which lies at least this far past the end of the text.
  static constexpr size_t kPadding = 64;

  TextReader() = default;

  // Reads and decodes the file. False, with `Error` set, when it is not a
  // regular file or cannot be read (a FIFO is never waited on).
  bool Open(const std::string& path);
  // As `Open`, but the file is held under a shared whole-file lock while it is
  // read, so that a writer that locks (an exclusive lock) cannot change it
  // meanwhile; other locking readers read it at the same time, and readers
  // that do not lock are never kept out. The file is opened for reading only,
  // so a read-only file is read. The lock is an advisory open-file-description
  // lock: it also excludes the locking writers of the same process. Never
  // waits: false when a writer holds the lock, or when the file cannot be
  // opened or read. The lock is released before the file is closed.
  bool OpenLocked(const std::string& path);
  // A reader over bytes the caller read itself.
  static TextReader FromBytes(std::string_view bytes);

  bool IsOpen() const { return open_; }
  // The next line into `line`; false, with `line` cleared, at the end of the
  // text (or when nothing is open), so an empty line is told apart from the end.
  bool ReadLine(std::string& line);
  // The same without a copy: `line` views the reader's text and stays valid
  // while the reader lives and is not opened again.
  bool ReadLine(std::string_view& line);
  // The rest of the text from the current position, line ends included.
  std::string ReadToEnd();
  // The end of the readable memory after the text (see kPadding); null when
  // nothing is open.
  const char* ReadableEnd() const { return open_ ? text_.data() + text_.size() + kPadding : nullptr; }

  TextEncoding Encoding() const { return encoding_; }
  const std::string& Error() const { return error_; }

 private:
  bool Load(const std::string& path, bool locked);
  // Takes `buffer`, whose first `size` bytes are the text, followed by at
  // least kPadding bytes, as the reader's text.
  void Adopt(std::unique_ptr<char[]> buffer, size_t size);
  void Adopt(std::string_view text);

  std::unique_ptr<char[]> buffer_;  // the text (UTF-8) and its padding
  std::string_view text_;
  size_t pos_ = 0;
  bool open_ = false;
  TextEncoding encoding_ = TextEncoding::kUtf8;
  std::string error_;
};

// Decodes bytes by their byte-order mark as `TextReader` does (the mark is
// dropped) into valid UTF-8; `encoding`, when given, receives what was found.
std::string DecodeText(std::string_view bytes, TextEncoding* encoding = nullptr);

// UTF-8 text to the process locale's character set (LC_CTYPE); a character
// that set cannot represent becomes "?". Under a UTF-8 locale the text is kept
// (malformed sequences become U+FFFD).
std::string Utf8ToCodePage(std::string_view utf8);
// Text in the process locale's character set to UTF-8; a byte that does not
// decode becomes U+FFFD.
std::string CodePageToUtf8(std::string_view bytes);

}  // namespace tavrel
