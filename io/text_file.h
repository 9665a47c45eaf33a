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

  // `text` as it is, without a line end.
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

  // Whether a write or the opening failed (sticky).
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
// UTF-8 is read in pieces as the lines are asked for, into one buffer that
// holds a piece and the line being read (so memory stays small whatever the
// file's size) and is checked as it comes; the file stays open until its end
// has been read or the reader is closed. A reading locked while opening, and
// the other encodings, read the file whole when it is opened. The file is never
// changed; cost linear in its size.
class TextReader {
 public:
  // Every line handed out as a view is followed in memory by at least this
  // many readable bytes, which the wide scans of its fields may load.
  static constexpr size_t kPadding = 64;

  // A reader with nothing open. Readers move (the lock and the file go with
  // them) and are not copied.
  TextReader();
  ~TextReader();
  TextReader(TextReader&& other) noexcept;
  TextReader& operator=(TextReader&& other) noexcept;
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Opens the file (closing what was open before). False, with `Error` set,
  // when it is not a regular file or cannot be opened or read (a FIFO is never
  // waited on).
  bool Open(const std::string& path);
  // How long OpenLocked holds its lock: while the file is opened and read
  // whole (kOpening), or until its end has been read (kReading).
  enum class LockSpan { kOpening, kReading };
  // As `Open`, but under a shared whole-file lock, so that a writer that
  // locks (an exclusive lock) cannot change the file meanwhile; other locking
  // readers read it at the same time, and readers that do not lock are never
  // kept out. kOpening reads the file whole and releases the lock before the
  // call returns; kReading reads it a piece at a time and holds the lock
  // until the end of the file has been read or the reader is closed. The file
  // is opened for reading only, so a read-only file is read. The lock is an
  // advisory open-file-description lock: it also excludes the locking writers
  // of the same process. Never waits: false when a writer holds the lock, or
  // when the file cannot be opened or read. The lock is released before the
  // file is closed.
  bool OpenLocked(const std::string& path, LockSpan span = LockSpan::kOpening);
  // A reader over bytes the caller read itself.
  static TextReader FromBytes(std::string_view bytes);
  // Releases the lock and closes the file; nothing is open afterwards.
  void Close();

  // Whether a text was read and can be read from.
  bool IsOpen() const { return open_; }
  // The next line into `line`; false, with `line` cleared, at the end of the
  // text (or when nothing is open), so an empty line is told apart from the
  // end. Throws FileError when the file fails to be read after it was opened.
  bool ReadLine(std::string& line);
  // The same without a copy: `line` views the reader's buffer and stays
  // valid until the next call that reads from this reader. The lines are
  // found a batch at a time, so that most calls only hand out the next one.
  bool ReadLine(std::string_view& line) {
    if (next_ == count_) return ReadLineSlowly(line);
    const Span& s = spans_[next_++];
    line = std::string_view(buffer_.get() + s.begin, s.end - s.begin);
    return true;
  }
  // Up to `n` next lines into `lines[0..n)`, all of them valid together until
  // the next call that reads; the number read, fewer than `n` at the end of
  // the text.
  int ReadLines(std::string_view* lines, int n);
  // The rest of the text from the current position, line ends included.
  std::string ReadToEnd();
  // About how many bytes are left to read: those held after the current
  // position and those the file held beyond them when it was opened.
  size_t BytesLeft() const { return read_ - (next_ < count_ ? spans_[next_].begin : pos_) + expected_; }

  // The encoding found for the text; Error: one line saying why opening failed.
  TextEncoding Encoding() const { return encoding_; }
  const std::string& Error() const { return error_; }

 private:
  bool Load(const std::string& path, bool locked, bool whole);
  // ReadLine when no line of the batch is left: finds the next batch, or
  // reads the next piece.
  bool ReadLineSlowly(std::string_view& line);
  // Finds the lines that end in the text held from pos_ on, up to a batch.
  void FindBatch();
  // Gives up what is left of the batch: pos_ is where the next line starts.
  void DropBatch();
  // The next line as offsets [begin, end) into the buffer, keeping the bytes
  // from `keep` on when the buffer is refilled (`keep` moves with them).
  bool NextLine(size_t& keep, size_t& begin, size_t& end);
  // Reads the next piece of the file after the bytes from `keep` on, which
  // move to the front of the buffer (`keep` becomes 0).
  void Fill(size_t& keep);
  // Checks the bytes read since the last check; a sequence cut by the end of
  // the bytes read waits for the next piece; at the first malformed one the
  // rest of the file is read and repaired at once.
  void Check();
  // Reads what is left of the file, then repairs what follows the bytes
  // checked (each malformed sequence becomes U+FFFD).
  void ReadRestAndDecode();
  // Ensures room for `more` bytes after those held, and the padding.
  void Reserve(size_t more);
  // One read of the file after the bytes held; 0 at its end. Throws
  // FileError when the read fails.
  size_t ReadSome();
  void EndOfFile();
  // Makes `text` the whole remaining text.
  void Adopt(std::string_view text);

  int fd_ = -1;
  bool locked_ = false;
  bool eof_ = true;  // nothing more to read from the file
  std::string path_;
  std::unique_ptr<char[]> buffer_;
  size_t capacity_ = 0;        // bytes of buffer_ before its padding
  size_t expected_ = 0;        // the bytes the file still holds, by its size when opened
  size_t pos_ = 0;             // the next line starts here
  size_t end_ = 0;             // the text checked so far ends here
  size_t read_ = 0;            // the bytes read so far end here (a cut sequence may wait past end_)
  size_t scanned_ = 0;         // no line end lies in [pos_, scanned_)
  bool skipLineFeed_ = false;  // the last line ended with a CR at the end of the bytes held
  // The batch of lines found ahead (offsets into buffer_), next_ the next one
  // to hand out; pos_ is then where the line after the batch starts.
  struct Span {
    size_t begin, end;
  };
  static constexpr int kBatch = 128;
  Span spans_[kBatch];
  int next_ = 0, count_ = 0;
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
