// Whole-file replacement, the one path of every whole-file writer: pictures,
// TIFF stacks and deep pages, raw volumes and text. Each writer is run on the
// same targets: a symbolic link, a folder, a FIFO, a name as long as a file
// name may be, and a write that fails half-way.
#include <tavrel/io/detail/replace_file.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <tavrel/io/bmp.h>
#include <tavrel/io/file_error.h>
#include <tavrel/io/raw.h>
#include <tavrel/io/text_file.h>
#include <tavrel/io/tiff.h>
#include "support/file_limits.h"
#include "support/io_files.h"

namespace tavrel {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::ScratchFolder;
using test::WriteBytes;

struct Writer {
  const char* name;
  // Writes more than 4 KiB to `path`; false when the writer reports failure
  // (by its result or a FileError).
  std::function<bool(const std::string&)> write;
};

void PrintTo(const Writer& w, std::ostream* os) { *os << w.name; }

V2UC Pattern(int W, int H) {
  V2UC im = CreateV2UC(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) im[y][x] = static_cast<uint8_t>(x * 7 + y * 3);
  return im;
}

template <class F>
bool Reported(F&& f) {
  try {
    return f();
  } catch (const FileError&) {
    return false;
  }
}

const Writer kWriters[] = {
    {"bmp", [](const std::string& p) { return Reported([&] { return V2UCToBmp(Pattern(64, 64), p); }); }},
    {"tiff_stack",
     [](const std::string& p) {
       return Reported([&] { return V3UCToTiffMP(V3UC(2, Pattern(64, 64)), p); });
     }},
    {"tiff16",
     [](const std::string& p) { return Reported([&] { return V2IToTiff16bits(V2I(64, VI(64, 300)), p); }); }},
    {"raw",
     [](const std::string& p) {
       return Reported([&] { return V3UCToRaw(V3UC(2, Pattern(64, 64)), p, false); });
     }},
    {"text",
     [](const std::string& p) {
       TextWriter w(p, WriteMode::kReplace);
       for (int i = 0; i < 2000; ++i) w.WriteLine("a line of the new text");
       return w.Close();
     }},
};

std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<unsigned char> kOld = {'o', 'l', 'd'};

class EveryWriter : public ::testing::TestWithParam<Writer> {};

TEST_P(EveryWriter, FollowsASymbolicLinkAndKeepsIt) {
  ScratchFolder dir("tavrel_replace");
  WriteBytes(dir / "real", kOld);
  fs::create_symlink(dir / "real", dir / "link");
  ASSERT_TRUE(GetParam().write(dir / "link"));
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_GT(ReadBytes(dir / "real").size(), 4096u);
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"link", "real"}));
}

TEST_P(EveryWriter, RefusesFoldersAndFifosAndCreatesNothing) {
  ScratchFolder dir("tavrel_replace");
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  for (const char* name : {"folder", "fifo"}) EXPECT_FALSE(GetParam().write(dir / name)) << name;
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
  EXPECT_FALSE(GetParam().write(dir / "missing/out"));
  EXPECT_FALSE(GetParam().write(""));
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"fifo", "folder"}));
}

TEST_P(EveryWriter, WritesUnderTheLongestFileName) {
  ScratchFolder dir("tavrel_replace");
  const std::string name(255, 'n');
  WriteBytes(dir / name, kOld);
  ASSERT_TRUE(GetParam().write(dir / name));
  EXPECT_GT(ReadBytes(dir / name).size(), 4096u);
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{name});
}

// A write that fails half-way (here at the file size limit) leaves the old
// file whole and no temporary file.
TEST_P(EveryWriter, FailedWriteKeepsTheOldFile) {
  ScratchFolder dir("tavrel_replace");
  const std::string path = dir / "out";
  WriteBytes(path, kOld);
  EXPECT_FALSE(test::UnderFileSizeLimit(4096, [&] { return GetParam().write(path); }));
  EXPECT_EQ(ReadBytes(path), kOld);
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"out"});
}

INSTANTIATE_TEST_SUITE_P(Writers, EveryWriter, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<Writer>& info) {
                           return std::string(info.param.name);
                         });

TEST(FileReplacement, SaysWhyItFailed) {
  ScratchFolder dir("tavrel_replace");
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    std::string target;
    int error;
    std::string reason;
  };
  for (const Case& c :
       {Case{dir / "folder", EISDIR, "not a regular file"}, Case{dir / "fifo", EINVAL, "not a regular file"},
        Case{dir / "missing/out", ENOENT, std::strerror(ENOENT)}, Case{"", ENOENT, std::strerror(ENOENT)}}) {
    errno = 0;
    detail::FileReplacement r(c.target);
    EXPECT_FALSE(r.ok()) << c.target;
    EXPECT_EQ(errno, c.error) << c.target;  // what callers that report errno read
    EXPECT_EQ(r.error(), c.error) << c.target;
    EXPECT_EQ(r.reason(), c.reason) << c.target;
  }
  detail::FileReplacement good(dir / "out");
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(good.error(), 0);
  EXPECT_EQ(good.reason(), "");
  // The temporary file is hidden and lies beside the target.
  EXPECT_EQ(fs::path(good.tempPath()).parent_path(), dir.path());
  EXPECT_EQ(fs::path(good.tempPath()).filename().string().rfind(".out.tmp-", 0), 0u);
  good.Abandon();
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"fifo", "folder"}));
}

}  // namespace
}  // namespace tavrel
