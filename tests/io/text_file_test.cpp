// Text writer (exact bytes, replace-on-close, append, failures that leave the
// target intact), text reader (line ends, byte-order marks, malformed input)
// and the locale character-set conversions.
#include <tavrel/io/text_file.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/file_limits.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;

class TextFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavrel_text_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Names in the folder, to see that no temporary file is left behind.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

TEST_F(TextFiles, WritesUtf8WithoutMarkAndCrLfAfterEveryLine) {
  const std::string path = Path("out.txt");
  TextWriter w(path, WriteMode::kReplace);
  ASSERT_TRUE(w.IsOpen()) << w.Error();
  w.WriteLine("File : \xC3\xA9t\xC3\xA9");
  w.Write("1 ");
  w.Write("2");
  w.WriteLine();
  w.WriteLine("");
  ASSERT_TRUE(w.Close()) << w.Error();
  EXPECT_EQ(Slurp(path), "File : \xC3\xA9t\xC3\xA9\r\n1 2\r\n\r\n");
  EXPECT_FALSE(w.Close());  // nothing open any more
}

TEST_F(TextFiles, ReplaceTakesEffectOnlyOnCloseAndLeavesNoTemporary) {
  const std::string path = Path("out.txt");
  Put(path, "old\r\n");
  ::chmod(path.c_str(), 0640);
  {
    TextWriter w(path, WriteMode::kReplace);
    w.WriteLine("new");
    EXPECT_EQ(Slurp(path), "old\r\n");  // still the old text while writing
    ASSERT_TRUE(w.Close());
  }
  EXPECT_EQ(Slurp(path), "new\r\n");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms(0640));
  EXPECT_EQ(Listing(), std::vector<std::string>{"out.txt"});

  // Discarded, or abandoned by an exception: the old text stays.
  {
    TextWriter w(path, WriteMode::kReplace);
    w.WriteLine("half");
    w.Discard();
  }
  try {
    TextWriter w(path, WriteMode::kReplace);
    w.WriteLine("half");
    throw std::runtime_error("stage failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(Slurp(path), "new\r\n");
  EXPECT_EQ(Listing(), std::vector<std::string>{"out.txt"});

  // Going out of scope normally completes the replacement.
  { TextWriter(path, WriteMode::kReplace).WriteLine("scoped"); }
  EXPECT_EQ(Slurp(path), "scoped\r\n");
}

TEST_F(TextFiles, AppendCreatesThenAppends) {
  const std::string path = Path("log.txt");
  for (const char* line : {"one", "two"}) {
    TextWriter w(path, WriteMode::kAppend);
    w.WriteLine(line);
    ASSERT_TRUE(w.Close()) << w.Error();
  }
  EXPECT_EQ(Slurp(path), "one\r\ntwo\r\n");
}

TEST_F(TextFiles, ReplaceFollowsSymbolicLinks) {
  const std::string real = Path("real.txt");
  const std::string link = Path("link.txt");
  Put(real, "old");
  fs::create_symlink(real, link);
  TextWriter w(link, WriteMode::kReplace);
  w.WriteLine("through the link");
  ASSERT_TRUE(w.Close()) << w.Error();
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Slurp(real), "through the link\r\n");
}

TEST_F(TextFiles, OpenFailuresAreReported) {
  fs::create_directory(Path("sub"));
  const std::string fifo = Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {Path("missing/out.txt"), Path("sub"), fifo, std::string()}) {
    for (WriteMode mode : {WriteMode::kReplace, WriteMode::kAppend}) {
      TextWriter w;
      EXPECT_FALSE(w.Open(path, mode)) << path;
      EXPECT_TRUE(w.Failed());
      EXPECT_NE(w.Error().find(path), std::string::npos) << w.Error();
      w.WriteLine("ignored");
      EXPECT_FALSE(w.Close());
    }
  }
  EXPECT_FALSE(fs::exists(Path("missing")));
}

// A write that fails half-way (here the file size limit) must not leave a
// truncated file where the complete one was.
TEST_F(TextFiles, FailedWriteLeavesTheTargetIntact) {
  const std::string path = Path("out.txt");
  Put(path, "complete\r\n");
  TextWriter w;
  const bool closed = test::UnderFileSizeLimit(4096, [&] {
    w.Open(path, WriteMode::kReplace);
    for (int i = 0; i < 20000; ++i) w.WriteLine("a line of the new text");
    return w.Close();
  });
  EXPECT_FALSE(closed);
  EXPECT_NE(w.Error().find("cannot write"), std::string::npos) << w.Error();
  EXPECT_EQ(Slurp(path), "complete\r\n");
  EXPECT_EQ(Listing(), std::vector<std::string>{"out.txt"});
}

std::vector<std::string> Lines(const std::string& bytes) {
  TextReader r = TextReader::FromBytes(bytes);
  std::vector<std::string> lines;
  std::string line;
  while (r.ReadLine(line)) lines.push_back(line);
  EXPECT_EQ(line, "");
  EXPECT_FALSE(r.ReadLine(line));  // stays at the end
  return lines;
}

using L = std::vector<std::string>;

TEST(TextReading, LineEndsAndEndOfFile) {
  EXPECT_EQ(Lines(""), L{});
  EXPECT_EQ(Lines("a"), L{"a"});
  EXPECT_EQ(Lines("a\n"), L{"a"});
  EXPECT_EQ(Lines("a\r\nb"), (L{"a", "b"}));
  EXPECT_EQ(Lines("\r\n"), L{""});
  EXPECT_EQ(Lines("\n\n"), (L{"", ""}));
  EXPECT_EQ(Lines("a\r\rb\n\nc\r\n"), (L{"a", "", "b", "", "c"}));
  EXPECT_EQ(Lines("a\n\r"), (L{"a", ""}));  // LF then a lone CR: two line ends
  EXPECT_EQ(Lines("x\ty \r\n"), L{"x\ty "});
}

TEST(TextReading, ByteOrderMarksNameTheEncoding) {
  // "é😀" CR LF "x" in each encoding, bytes written out by hand.
  struct Case {
    std::string bytes;
    TextEncoding encoding;
  };
  const std::string expected = "\xC3\xA9\xF0\x9F\x98\x80";
  const Case cases[] = {
      {"\xC3\xA9\xF0\x9F\x98\x80\r\nx", TextEncoding::kUtf8},
      {"\xEF\xBB\xBF\xC3\xA9\xF0\x9F\x98\x80\r\nx", TextEncoding::kUtf8Bom},
      {std::string("\xFF\xFE\xE9\x00\x3D\xD8\x00\xDE\x0D\x00\x0A\x00x\x00", 14), TextEncoding::kUtf16LE},
      {std::string("\xFE\xFF\x00\xE9\xD8\x3D\xDE\x00\x00\x0D\x00\x0A\x00x", 14), TextEncoding::kUtf16BE},
      {std::string(
           "\xFF\xFE\x00\x00\xE9\x00\x00\x00\x00\xF6\x01\x00\x0D\x00\x00\x00\x0A\x00\x00\x00x\x00\x00\x00",
           24),
       TextEncoding::kUtf32LE},
      {std::string(
           "\x00\x00\xFE\xFF\x00\x00\x00\xE9\x00\x01\xF6\x00\x00\x00\x00\x0D\x00\x00\x00\x0A\x00\x00\x00x",
           24),
       TextEncoding::kUtf32BE},
  };
  for (const Case& c : cases) {
    TextEncoding found{};
    EXPECT_EQ(DecodeText(c.bytes, &found), expected + "\r\nx");
    EXPECT_EQ(found, c.encoding);
    EXPECT_EQ(Lines(c.bytes), (L{expected, "x"}));
  }
}

TEST(TextReading, MalformedInputBecomesReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  EXPECT_EQ(DecodeText("a\xFF"
                       "b"),
            "a" + fffd + "b");
  EXPECT_EQ(DecodeText("\xC3"), fffd);                 // truncated sequence
  EXPECT_EQ(DecodeText("\xC0\xAF"), fffd + fffd);      // overlong: bad lead byte, stray continuation
  EXPECT_EQ(DecodeText("\xED\xA0\x80z"), fffd + "z");  // UTF-8 encoded surrogate
  EXPECT_EQ(DecodeText("\xF4\x90\x80\x80"), fffd);     // beyond U+10FFFF
  EXPECT_EQ(DecodeText(std::string("\xFF\xFE\x00\xD8"
                                   "a\x00",
                                   6)),
            fffd + "a");  // lone surrogate
  EXPECT_EQ(DecodeText(std::string("\xFE\xFF\x00"
                                   "a\x00",
                                   5)),
            "a" + fffd);                                                            // odd byte left
  EXPECT_EQ(DecodeText(std::string("\x00\x00\xFE\xFF\x00\x11\x00\x00", 8)), fffd);  // beyond U+10FFFF
}

TEST_F(TextFiles, ReaderOpensRegularFilesOnly) {
  const std::string path = Path("in.txt");
  Put(path,
      "\xEF\xBB\xBF"
      "first\r\nsecond");
  TextReader r;
  ASSERT_TRUE(r.Open(path)) << r.Error();
  EXPECT_EQ(r.Encoding(), TextEncoding::kUtf8Bom);
  std::string line;
  ASSERT_TRUE(r.ReadLine(line));
  EXPECT_EQ(line, "first");
  EXPECT_EQ(r.ReadToEnd(), "second");
  EXPECT_FALSE(r.ReadLine(line));

  const std::string fifo = Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& bad : {Path("missing.txt"), dir_.string(), fifo}) {
    TextReader failed;
    EXPECT_FALSE(failed.Open(bad)) << bad;
    EXPECT_FALSE(failed.IsOpen());
    EXPECT_NE(failed.Error().find(bad), std::string::npos);
    EXPECT_FALSE(failed.ReadLine(line));
  }
}

// Another open file of this process holding a whole-file lock, as another
// reader (shared) or a writer (exclusive) would.
struct OtherLock {
  OtherLock(const std::string& path, short type)
      : fd(::open(path.c_str(), type == F_RDLCK ? O_RDONLY : O_RDWR)) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    held = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
  }
  ~OtherLock() { ::close(fd); }
  int fd;
  bool held = false;
};

TEST_F(TextFiles, LockedReadingSharesWithReadersAndYieldsToWriters) {
  const std::string path = Path("curves.txt");
  Put(path, "NEW\r\n1\r\n");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);  // read-only: opened for reading only
  std::string line;
  {
    OtherLock reader(path, F_RDLCK);
    ASSERT_TRUE(reader.held);
    TextReader r;
    ASSERT_TRUE(r.OpenLocked(path)) << r.Error();
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_EQ(line, "NEW");
  }
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  {
    OtherLock writer(path, F_WRLCK);
    ASSERT_TRUE(writer.held);
    TextReader r;
    EXPECT_FALSE(r.OpenLocked(path));
    EXPECT_NE(r.Error().find("cannot lock"), std::string::npos) << r.Error();
    EXPECT_TRUE(r.Open(path));  // a reader that does not lock still reads
  }
  TextReader r;
  ASSERT_TRUE(r.OpenLocked(path)) << r.Error();
  // Released: a writer can take the lock again.
  OtherLock writer(path, F_WRLCK);
  EXPECT_TRUE(writer.held);
  EXPECT_EQ(Slurp(path), "NEW\r\n1\r\n");  // reading changes nothing
}

TEST_F(TextFiles, OpenRepairsMalformedBytesAsDecodeTextDoes) {
  const std::string bytes = std::string(40, 'x') + "\xC3\xA9\xFF" + std::string(13, 'y') + "\xE2\x82";
  const std::string path = Path("bad.txt");
  Put(path, bytes);
  TextReader r;
  ASSERT_TRUE(r.Open(path)) << r.Error();
  EXPECT_EQ(r.ReadToEnd(), DecodeText(bytes));
  EXPECT_EQ(DecodeText(bytes),
            std::string(40, 'x') + "\xC3\xA9\xEF\xBF\xBD" + std::string(13, 'y') + "\xEF\xBF\xBD");
}

TEST(TextReaderLines, ViewsAndCopiesAgreeOnEveryLineEnd) {
  // Lines long enough for the word-at-a-time scan, with tabs and every line end.
  const std::string text = std::string(21, 'a') + "\tb\r\n" + std::string(9, 'c') + "\r\r" +
                           std::string(17, 'd') + "\n\n" + "\xC3\xA9t\xC3\xA9\rend";
  const L expected = {std::string(21, 'a') + "\tb",
                      std::string(9, 'c'),
                      "",
                      std::string(17, 'd'),
                      "",
                      "\xC3\xA9t\xC3\xA9",
                      "end"};
  TextReader copies = TextReader::FromBytes(text), views = TextReader::FromBytes(text);
  L a, b;
  std::string line;
  std::string_view view;
  while (copies.ReadLine(line)) a.push_back(line);
  while (views.ReadLine(view)) b.emplace_back(view);
  EXPECT_EQ(a, expected);
  EXPECT_EQ(b, expected);
  EXPECT_TRUE(view.empty());
}

// The lines of a decoded text by a plain walk over its characters, and
// where each line starts.
struct NaiveLines {
  explicit NaiveLines(const std::string& text) : text(text) {
    size_t start = 0, i = 0;
    while (i < text.size()) {
      if (text[i] != '\r' && text[i] != '\n') {
        ++i;
        continue;
      }
      lines.push_back(text.substr(start, i - start));
      starts.push_back(start);
      i += (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      start = i;
    }
    if (start < text.size()) {
      lines.push_back(text.substr(start));
      starts.push_back(start);
    }
    starts.push_back(text.size());
  }
  std::string text;
  L lines;
  std::vector<size_t> starts;  // one more: the end of the text
};

// Random texts larger than the pieces the reader reads, with every line end,
// runs of line ends, multi-byte characters, lines longer than a piece and, in
// some, malformed bytes far into the file; each is read from a file in
// pieces (with and without a lock held to the end), whole under a lock, and
// from memory, by every reading call mixed at random.
TEST_F(TextFiles, ReadingInPiecesGivesTheLinesOfANaiveSplit) {
  uint64_t state = 20261223;  // fixed seed
  auto next = [&](uint64_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (state >> 33) % n;
  };
  static const char* const kEnds[] = {"\n", "\r\n", "\r", "\r\r", "\n\r", "\r\n\r\n"};
  static const char* const kChars[] = {"a", "7", ";", " ", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
  // Besides the random texts, runs of one CR LF, one CR and a letter, or one
  // multi-byte character after 0 to 3 bytes: whatever the size of a piece,
  // some piece ends right after a CR, or inside the character.
  static const char* const kRuns[] = {"\r\n", "\ra", "\xC3\xA9", "\xF0\x9F\x98\x80"};
  for (int file = 0; file < 4 + 4 * 4; ++file) {
    std::string bytes = file == 3 ? "\xEF\xBB\xBF" : "";
    if (file >= 4) {
      bytes.assign(static_cast<size_t>((file - 4) % 4), 'x');
      while (bytes.size() < 400000) bytes += kRuns[(file - 4) / 4];
      bytes += "\n";
    }
    while (bytes.size() < 900000) {
      const size_t length = next(50) == 0 ? 300000 + next(1000) : next(60);
      for (size_t i = 0; i < length; ++i) bytes += kChars[next(10) < 7 ? next(4) : 4 + next(3)];
      bytes += kEnds[next(6)];
    }
    if (file == 1) bytes[700000] = '\xFF';  // malformed, far past the first piece
    if (file == 2) bytes.pop_back();        // no line end at the end
    const NaiveLines naive(DecodeText(bytes));
    const std::string path = Path("random.txt");
    Put(path, bytes);
    for (int mode = 0; mode < 4; ++mode) {
      TextReader r;
      if (mode == 3) {
        r = TextReader::FromBytes(bytes);
      } else {
        const bool opened = mode == 0   ? r.Open(path)
                            : mode == 1 ? r.OpenLocked(path, TextReader::LockSpan::kReading)
                                        : r.OpenLocked(path, TextReader::LockSpan::kOpening);
        ASSERT_TRUE(opened) << r.Error();
      }
      size_t at = 0;  // the next line of the naive split
      const size_t toEnd = mode == 0 ? naive.lines.size() * 2 / 3 : naive.lines.size() + 1;
      while (at < toEnd) {
        const uint64_t call = next(4);
        std::string copy;
        std::string_view view, group[9];
        if (call == 0) {
          if (!r.ReadLine(copy)) break;
          ASSERT_LT(at, naive.lines.size());
          ASSERT_EQ(copy, naive.lines[at]) << "file " << file << " mode " << mode << " line " << at;
          ++at;
        } else if (call == 1 || call == 2) {
          if (!r.ReadLine(view)) break;
          ASSERT_LT(at, naive.lines.size());
          ASSERT_EQ(view, naive.lines[at]) << "file " << file << " mode " << mode << " line " << at;
          ++at;
        } else {
          const int want = 1 + static_cast<int>(next(9));
          const int got = r.ReadLines(group, want);
          ASSERT_EQ(static_cast<size_t>(got), std::min<size_t>(want, naive.lines.size() - at));
          for (int i = 0; i < got; ++i) ASSERT_EQ(group[i], naive.lines[at + i]) << "line " << at + i;
          at += static_cast<size_t>(got);
          if (got < want) break;
        }
      }
      if (mode == 0) {
        EXPECT_EQ(r.ReadToEnd(), naive.text.substr(naive.starts[at])) << "file " << file;
      } else {
        EXPECT_EQ(at, naive.lines.size()) << "file " << file << " mode " << mode;
        std::string_view view;
        EXPECT_FALSE(r.ReadLine(view));
      }
    }
    // The lock held to the end is released once the end has been read.
    TextReader r;
    ASSERT_TRUE(r.OpenLocked(path, TextReader::LockSpan::kReading));
    {
      OtherLock writer(path, F_WRLCK);
      EXPECT_FALSE(writer.held);
    }
    std::string_view line;
    while (r.ReadLine(line)) {
    }
    OtherLock writer(path, F_WRLCK);
    EXPECT_TRUE(writer.held);
  }
}

TEST(TextRoundTrip, WrittenLinesReadBack) {
  const std::string path =
      (fs::temp_directory_path() / ("tavrel_text_rt_" + std::to_string(::getpid()))).string();
  const L lines = {"Pole Distance", "", "1 7,00 \xE2\x82\xAC", std::string(100000, 'z'), "end"};
  TextWriter w(path, WriteMode::kReplace);
  for (const std::string& l : lines) w.WriteLine(l);
  ASSERT_TRUE(w.Close());
  TextReader r;
  ASSERT_TRUE(r.Open(path));
  L back;
  std::string line;
  while (r.ReadLine(line)) back.push_back(line);
  EXPECT_EQ(back, lines);
  fs::remove(path);
}

class CodePage : public ::testing::Test {
 protected:
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(CodePage, UnrepresentableCharactersDoNotSurvive) {
  if (std::setlocale(LC_ALL, "fr_FR.ISO-8859-1") == nullptr) GTEST_SKIP() << "fr_FR.ISO-8859-1 not installed";
  EXPECT_EQ(Utf8ToCodePage("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC!"), "\xE9t\xE9 ?!");
  EXPECT_EQ(CodePageToUtf8("\xE9t\xE9"), "\xC3\xA9t\xC3\xA9");
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  EXPECT_EQ(Utf8ToCodePage("a\xC3\xA9"), "a?");
  EXPECT_EQ(CodePageToUtf8("a\xE9"), "a\xEF\xBF\xBD");
  if (std::setlocale(LC_ALL, "fr_FR.UTF-8") == nullptr) GTEST_SKIP() << "fr_FR.UTF-8 not installed";
  EXPECT_EQ(Utf8ToCodePage("\xC3\xA9\xE2\x82\xAC"), "\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(Utf8ToCodePage("\xFF\xFE"
                           "a"),
            "\xEF\xBF\xBD\xEF\xBF\xBD"
            "a");  // no byte-order mark here
}

}  // namespace
}  // namespace tavrel
