// The allocator settings applied when the library is loaded: what the
// environment lets through, that they are in force in a program linking the
// library, and that freed images then stay in the process.
#include <tavrel/containers/detail/allocator.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include <tavrel/containers/containers.h>

namespace tavrel::detail {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizedAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitizedAllocator = true;
#else
constexpr bool kSanitizedAllocator = false;
#endif
#else
constexpr bool kSanitizedAllocator = false;
#endif

TEST(AllocatorTuning, EnvironmentDecides) {
  struct Case {
    const char* name;
    const char* optOut;
    const char* tunables;
    const char* trim;
    const char* mmap;
    AllocatorTuning want;
  };
  const Case cases[] = {
      {"nothing set", nullptr, nullptr, nullptr, nullptr, AllocatorTuning::Applied},
      {"opt-out", "1", nullptr, nullptr, nullptr, AllocatorTuning::OptedOut},
      {"opt-out wins over the user's thresholds", "yes", nullptr, "100000", nullptr,
       AllocatorTuning::OptedOut},
      {"opt-out empty or 0 does not count", "", nullptr, nullptr, nullptr, AllocatorTuning::Applied},
      {"opt-out 0", "0", nullptr, nullptr, nullptr, AllocatorTuning::Applied},
      {"user's trim threshold", nullptr, nullptr, "1048576", nullptr, AllocatorTuning::LeftToUser},
      {"user's mmap threshold", nullptr, nullptr, nullptr, "65536", AllocatorTuning::LeftToUser},
      {"tunables with a threshold", nullptr, "glibc.malloc.arena_max=2:glibc.malloc.trim_threshold=5",
       nullptr, nullptr, AllocatorTuning::LeftToUser},
      {"tunables with the mmap threshold", nullptr, "glibc.malloc.mmap_threshold=4096", nullptr, nullptr,
       AllocatorTuning::LeftToUser},
      {"tunables without thresholds", nullptr, "glibc.malloc.arena_max=2", nullptr, nullptr,
       AllocatorTuning::Applied},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseAllocatorTuning(c.optOut, c.tunables, c.trim, c.mmap), c.want) << c.name;
  }
}

AllocatorTuning FromEnvironment() {
  return ChooseAllocatorTuning(std::getenv("TAVREL_DEFAULT_MALLOC"), std::getenv("GLIBC_TUNABLES"),
                               std::getenv("MALLOC_TRIM_THRESHOLD_"), std::getenv("MALLOC_MMAP_THRESHOLD_"));
}

long ResidentPages() {
  long size = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident;
}

// This test program links the library like any user's program: the settings
// were applied before main, without a call.
TEST(AllocatorTuning, InForceInAProgramLinkingTheLibrary) {
  const AllocatorTuning expected = FromEnvironment();
  if (expected == AllocatorTuning::Applied && kSanitizedAllocator) {
    // The sanitizer's allocator has no thresholds to set.
    EXPECT_NE(AllocatorTuningAtStart(), AllocatorTuning::OptedOut);
    return;
  }
  EXPECT_EQ(AllocatorTuningAtStart(), expected);
}

TEST(AllocatorTuning, FreedImagesStayInTheProcess) {
  if (AllocatorTuningAtStart() != AllocatorTuning::Applied) GTEST_SKIP() << "settings not in force";
  const long pageKiB = 4;
  // A first reading, so that the buffers of reading /proc are not the ones
  // that lie above the image at the top of the heap.
  long before = ResidentPages();
  {
    V2I im = CreateV2I(2048, 2048);  // 16 MiB in rows of 8 KiB
    for (VI& row : im) row.assign(row.size(), 1);
    before = ResidentPages();
  }
  const long after = ResidentPages();
  // With glibc's defaults the 16 MiB would be handed back at once.
  EXPECT_GT(after * pageKiB, before * pageKiB - 4096)
      << "resident KiB before " << before * pageKiB << ", after " << after * pageKiB;
}

// The opt-out, in a child process of this program started with
// TAVREL_DEFAULT_MALLOC=1.
TEST(AllocatorTuning, OptOutLeavesGlibcAlone) {
  if (std::getenv("TAVREL_ALLOCATOR_TEST_CHILD") != nullptr) {
    EXPECT_EQ(AllocatorTuningAtStart(), AllocatorTuning::OptedOut);
    return;
  }
  const std::string command = "TAVREL_ALLOCATOR_TEST_CHILD=1 TAVREL_DEFAULT_MALLOC=1 /proc/" +
                              std::to_string(::getpid()) +
                              "/exe --gtest_filter=AllocatorTuning.OptOutLeavesGlibcAlone > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

}  // namespace
}  // namespace tavrel::detail
