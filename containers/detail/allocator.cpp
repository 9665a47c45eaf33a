// The allocator settings of allocator.h, applied by a static initializer.
#include "allocator.h"

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tavrel::detail {

namespace {

bool Set(const char* value) { return value != nullptr && value[0] != '\0'; }

AllocatorTuning Apply() {
  const AllocatorTuning choice =
      ChooseAllocatorTuning(std::getenv("TAVREL_DEFAULT_MALLOC"), std::getenv("GLIBC_TUNABLES"),
                            std::getenv("MALLOC_TRIM_THRESHOLD_"), std::getenv("MALLOC_MMAP_THRESHOLD_"));
  if (choice != AllocatorTuning::Applied) return choice;
#if defined(__GLIBC__)
  // mallopt returns 1 on success. The mmap threshold first: setting either
  // one turns glibc's dynamic adjustment of both off.
  const bool ok = mallopt(M_MMAP_THRESHOLD, static_cast<int>(kTunedMmapThreshold)) == 1 &&
                  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kTunedTrimThreshold)) == 1;
  return ok ? AllocatorTuning::Applied : AllocatorTuning::Unsupported;
#else
  return AllocatorTuning::Unsupported;
#endif
}

const AllocatorTuning kAtStart = Apply();

}  // namespace

AllocatorTuning ChooseAllocatorTuning(const char* optOut, const char* tunables, const char* trim,
                                      const char* mmap) {
#if defined(__GLIBC__)
  if (Set(optOut) && std::strcmp(optOut, "0") != 0) return AllocatorTuning::OptedOut;
  if (Set(trim) || Set(mmap)) return AllocatorTuning::LeftToUser;
  if (Set(tunables) && (std::strstr(tunables, "glibc.malloc.trim_threshold") != nullptr ||
                        std::strstr(tunables, "glibc.malloc.mmap_threshold") != nullptr)) {
    return AllocatorTuning::LeftToUser;
  }
  return AllocatorTuning::Applied;
#else
  (void)optOut, (void)tunables, (void)trim, (void)mmap;
  return AllocatorTuning::Unsupported;
#endif
}

AllocatorTuning AllocatorTuningAtStart() { return kAtStart; }

}  // namespace tavrel::detail

// The anchor that the link option --undefined=tavrel_allocator_settings names,
// so that static links always carry this file and its initializer.
extern "C" {
extern const int tavrel_allocator_settings;
const int tavrel_allocator_settings = 1;
}
