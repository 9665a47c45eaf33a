// The program and the whole-file writers under hostile or failing
// conditions: deep or oversized parameter files, input paths that are not
// pictures (FIFO, symlink loop, absurd headers), writes that fail half-way
// (a file-size limit), and many runs at once in one folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <tavrel/containers/containers.h>
#include <tavrel/io/bmp.h>
#include <tavrel/io/file_error.h>
#include <tavrel/io/raw.h>
#include <tavrel/io/text_file.h>
#include <tavrel/io/tiff.h>
#include "support/program_runner.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using test::ProgramResult;
using test::ProgramRunner;
using test::RunOptions;

std::string Parameters(const std::string& in, const std::string& out, const std::string& exportPath) {
  return "<P><IN Value='" + in + "'/><OUT Value='" + out + "'/><FileName Value='" + in +
         "'/><fs1 Value='0.5'/><Export Value='" + exportPath + "'/></P>";
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A picture with one bright blob away from every border, so that a lobe is found.
V2UC BlobImage(int W, int H, int cx, int cy, int seed) {
  V2UC im = CreateV2UC(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
      im[y][x] = static_cast<uint8_t>(d2 < 36 ? 200 - d2 : (x * 7 + y * 13 + seed) % 40);
    }
  return im;
}

void ExpectOneLineFailure(const ProgramResult& r, int code) {
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, code) << r.err;
  EXPECT_EQ(r.out, "");
  ASSERT_FALSE(r.err.empty());
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

TEST(Hostile, DeeplyNestedParameterFileEndsWithMinusTwoQuickly) {
  ProgramRunner run;
  std::string xml;
  for (int i = 0; i < 100000; ++i) xml += "<a>";
  xml += "<IN Value='x'/>";
  for (int i = 0; i < 100000; ++i) xml += "</a>";
  run.WriteParameters(xml);
  RunOptions options;
  options.timeoutSeconds = 30;
  ExpectOneLineFailure(run.Run(options), -2);
  EXPECT_EQ(run.Listing(), (std::vector<std::string>{"Tavrel", "TavrelPAR.xml"}));
}

TEST(Hostile, InputsThatAreNoPictureEndWithMinusThreeAndWriteNothing) {
  struct Case {
    const char* why;
    void (*make)(const ProgramRunner&);
    const char* says;  // the failure line, before the path
  };
  const Case cases[] = {
      {"zero-sized file", [](const ProgramRunner& r) { r.WriteFile("in.bmp", ""); },
       "cannot open or decode the input image"},
      {"FIFO", [](const ProgramRunner& r) { ASSERT_EQ(::mkfifo(r.PathOf("in.bmp").c_str(), 0600), 0); },
       "input image is not a regular file"},
      {"symlink loop",
       [](const ProgramRunner& r) {
         fs::create_symlink(r.PathOf("loop.bmp"), r.PathOf("in.bmp"));
         fs::create_symlink(r.PathOf("in.bmp"), r.PathOf("loop.bmp"));
       },
       "input image not found"},
      {"BMP header claiming 2^31 pixels",
       [](const ProgramRunner& r) {
         std::string b("BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\0\0\1\0\0\x80\0\0\1\0\x18\0", 30);
         b.resize(54 + 64, '\0');
         r.WriteFile("in.bmp", b);
       },
       "input image is too large to read"},
      {"TIFF header claiming a huge page",
       [](const ProgramRunner& r) {
         // Little-endian TIFF, one IFD: width and height 65535 x 65535, 8-bit grey, one strip at 0.
         std::string b("II*\0\x08\0\0\0", 8);
         auto u16 = [&b](int v) { b += static_cast<char>(v & 255), b += static_cast<char>(v >> 8); };
         auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
         auto entry = [&](int tag, int type, uint32_t count, uint32_t value) {
           u16(tag), u16(type), u32(count), u32(value);
         };
         u16(6);
         entry(256, 4, 1, 65535);  // ImageWidth
         entry(257, 4, 1, 65535);  // ImageLength
         entry(258, 3, 1, 8);      // BitsPerSample
         entry(262, 3, 1, 1);      // Photometric: min-is-black
         entry(273, 4, 1, 8);      // StripOffsets
         entry(279, 4, 1, 16);     // StripByteCounts
         u32(0);
         r.WriteFile("in.bmp", b);
       },
       "input image is too large to read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ProgramRunner run;
    c.make(run);
    run.WriteParameters(Parameters("in.bmp", "overlay.bmp", "export.txt"));
    const std::vector<std::string> before = run.Listing();
    RunOptions options;
    options.timeoutSeconds = 20;
    const ProgramResult r = run.Run(options);
    ExpectOneLineFailure(r, -3);
    EXPECT_EQ(r.err, std::string("Tavrel: ") + c.says + ": \"in.bmp\"\n");
    EXPECT_EQ(run.Listing(), before);
  }
}

// An 8-bit RLE BMP of W x H zeros with one pixel of 200 at (W / 2, H / 2):
// two bytes per run of up to 255 pixels, so a few hundred kilobytes stand
// for tens of megapixels. Rows are stored bottom-up: the pixel is in row
// H - 1 - H / 2 of the picture.
std::string RunLengthPicture(int W, int H) {
  std::string rle;
  auto zeros = [&rle](int n) {
    for (; n > 0; n -= 255) rle += {static_cast<char>(std::min(n, 255)), '\0'};
  };
  for (int y = 0; y < H; ++y) {  // rows bottom-up
    if (y == H / 2) {
      zeros(W / 2);
      rle += {'\1', static_cast<char>(200)};
      zeros(W - W / 2 - 1);
    } else {
      zeros(W);
    }
    rle += {'\0', '\0'};  // end of line
  }
  rle += {'\0', '\1'};  // end of bitmap
  std::string b(54 + 1024, '\0');
  auto put = [&b](std::size_t at, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) b[at + k] = static_cast<char>(v >> (8 * k));
  };
  b[0] = 'B', b[1] = 'M';
  put(2, static_cast<uint32_t>(b.size() + rle.size()), 4);
  put(10, static_cast<uint32_t>(b.size()), 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(W), 4);
  put(22, static_cast<uint32_t>(H), 4);
  put(26, 1, 2);
  put(28, 8, 2);
  put(30, 1, 4);  // BI_RLE8
  put(34, static_cast<uint32_t>(rle.size()), 4);
  return b + rle;
}

// Memory running out ends the run with -6 and its one line, whatever stage
// it reaches: the 32-megapixel picture needs several hundred megabytes to
// analyse, the program itself about 50 of its 128 megabytes of address space.
// (AddressSanitizer reserves far more address space than any such limit.)
TEST(Hostile, OutOfMemoryIsReportedInItsOwnWords) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
#endif
  ProgramRunner run;
  run.WriteFile("in.bmp", RunLengthPicture(4000, 8000));
  run.WriteParameters(Parameters("in.bmp", "overlay.bmp", "export.txt"));
  const std::vector<std::string> before = run.Listing();
  RunOptions options;
  options.limits = {{RLIMIT_AS, rlim_t{128} << 20}};
  const ProgramResult r = run.Run(options);
  ExpectOneLineFailure(r, -6);
  EXPECT_EQ(r.err.rfind("Tavrel: out of memory ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("\"in.bmp\""), std::string::npos) << r.err;
  EXPECT_EQ(run.Listing(), before);
  // Without the limit the same picture is analysed.
  const ProgramResult free = run.Run();
  EXPECT_EQ(free.exitCode, 0) << free.err;
  EXPECT_NE(run.ReadFile("export.txt").find("\r\n1 3999.00 "), std::string::npos)
      << run.ReadFile("export.txt");
}

// Runs the program in `dir` with a file-size limit and SIGXFSZ ignored, so
// that its writes beyond the limit fail with EFBIG instead of killing it.
int RunWithFileSizeLimit(const ProgramRunner& run, rlim_t bytes) {
  const std::string program = run.ProgramPath();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(run.Dir().c_str()) != 0) ::_exit(126);
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Hostile, FailedOverlayWriteKeepsThePreviousOverlayWhole) {
  ProgramRunner run;
  ASSERT_TRUE(V2UCToBmp(BlobImage(60, 40, 30, 20, 1), run.PathOf("small.bmp")));
  ASSERT_TRUE(V2UCToBmp(BlobImage(400, 300, 200, 150, 2), run.PathOf("large.bmp")));
  run.WriteParameters(Parameters("small.bmp", "overlay.bmp", "export.txt"));
  ASSERT_EQ(run.Run().exitCode, 0);
  const std::string firstOverlay = run.ReadFile("overlay.bmp");
  ASSERT_GT(firstOverlay.size(), 7000u);

  // The second overlay (360 kB) cannot be written under a 64 kB limit; the
  // export table (a few dozen bytes) still can.
  run.WriteParameters(Parameters("large.bmp", "overlay.bmp", "export.txt"));
  const std::vector<std::string> before = run.Listing();
  EXPECT_EQ(RunWithFileSizeLimit(run, 64 * 1024), 0);
  EXPECT_EQ(run.ReadFile("overlay.bmp"), firstOverlay);
  EXPECT_EQ(run.Listing(), before);  // no temporary file left behind
  EXPECT_NE(run.ReadFile("export.txt").find("File : large.bmp"), std::string::npos);
}

// Applies a file-size limit to this process for the lifetime of the object.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, old_.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  sighandler_t oldHandler_ = nullptr;
};

// Every whole-file writer of the library: a write that fails half-way leaves
// the file that was there before untouched and no temporary file beside it.
TEST(Hostile, FailedWritesOfTheLibraryKeepThePreviousFile) {
  const fs::path dir = fs::temp_directory_path() / ("tavrel-hostile-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const V2UC big = BlobImage(300, 200, 100, 100, 3);
  const V3UC volume(4, big);
  V3UI volumeUI(2, V2UI(200, std::vector<uint32_t>(300, 7)));
  V3D volumeD(2, V2D(200, VD(300, 1.5)));
  V2I ints(200, VI(300, 1000));

  struct Writer {
    const char* name;
    const char* file;
    std::function<bool(const std::string&)> write;
  };
  const std::vector<Writer> writers = {
      {"V2UCToBmp", "a.bmp", [&](const std::string& f) { return V2UCToBmp(big, f); }},
      {"V3UCToTiffMP", "a.tif", [&](const std::string& f) { return V3UCToTiffMP(volume, f); }},
      {"V2IToTiff16bits", "b.tif", [&](const std::string& f) { return V2IToTiff16bits(ints, f); }},
      {"V3UCToRaw", "a.raw", [&](const std::string& f) { return V3UCToRaw(volume, f, false); }},
      {"V3UIToRaw", "b.raw", [&](const std::string& f) { return V3UIToRaw(volumeUI, f, false); }},
      {"V3DToRaw", "c.raw", [&](const std::string& f) { return V3DToRaw(volumeD, f, false); }},
      {"TextWriter", "a.txt",
       [&](const std::string& f) {
         TextWriter w(f, WriteMode::kReplace);
         for (int i = 0; i < 20000; ++i) w.WriteLine("line " + std::to_string(i));
         return w.Close();
       }},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    const std::string path = (dir / w.file).string();
    {
      std::ofstream old(path, std::ios::binary);
      old << "the previous file";
    }
    bool ok = true;
    {
      FileSizeLimit limit(16 * 1024);
      try {
        ok = w.write(path);
      } catch (const FileError& e) {
        ok = false;
        // The system's reason of the failed write.
        EXPECT_EQ(e.code(), std::error_code(EFBIG, std::system_category())) << e.what();
      }
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(Slurp(path), "the previous file");
  }
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename().string());
  EXPECT_EQ(left.size(), writers.size()) << "a temporary file was left behind";
  fs::remove_all(dir);
}

TEST(Hostile, SixteenConcurrentRunsInOneFolderGiveWhatLoneRunsGive) {
  constexpr int kRuns = 16;
  ProgramRunner run;
  std::vector<std::string> loneOverlay(kRuns), loneExport(kRuns);
  for (int i = 0; i < kRuns; ++i) {
    const std::string n = std::to_string(i);
    ASSERT_TRUE(
        V2UCToBmp(BlobImage(180 + 10 * i, 90 + 5 * i, 40 + 3 * i, 30 + i, i), run.PathOf("in" + n + ".bmp")));
    // Each run is a link to the program under its own name, so it reads its own parameter file.
    fs::create_hard_link(run.ProgramPath(), run.PathOf("Tavrel" + n));
    run.WriteFile("Tavrel" + n + "PAR.xml",
                  Parameters("in" + n + ".bmp", "overlay" + n + ".bmp", "export" + n + ".txt"));
  }
  // Lone runs first, one after the other.
  for (int i = 0; i < kRuns; ++i) {
    const std::string n = std::to_string(i);
    RunOptions options;
    options.argv0 = run.PathOf("Tavrel" + n);
    ASSERT_EQ(run.Run(options).exitCode, 0);
    loneOverlay[i] = run.ReadFile("overlay" + n + ".bmp");
    loneExport[i] = run.ReadFile("export" + n + ".txt");
    fs::remove(run.PathOf("overlay" + n + ".bmp"));
    fs::remove(run.PathOf("export" + n + ".txt"));
  }
  // Then all at once.
  std::vector<pid_t> pids;
  for (int i = 0; i < kRuns; ++i) {
    const std::string program = run.PathOf("Tavrel" + std::to_string(i));
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(run.Dir().c_str()) != 0) ::_exit(126);
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int i = 0; i < kRuns; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(run.ReadFile("overlay" + n + ".bmp"), loneOverlay[i]) << i;
    EXPECT_EQ(run.ReadFile("export" + n + ".txt"), loneExport[i]) << i;
    EXPECT_NE(loneExport[i].find("\r\n1 "), std::string::npos) << loneExport[i];
  }
}

}  // namespace
}  // namespace tavrel
