// The glibc allocator settings that the library applies once, when a program
// that links it starts (or when it is loaded as a shared object).
//
// Every image is a vector of rows, one heap block per row. With glibc's
// defaults, freeing an image hands its rows back to the kernel as soon as the
// free top of the heap passes 128 KiB (M_TRIM_THRESHOLD), so the next image of
// the same size is faulted in afresh, page by page: at 4096 x 4096 that costs
// more than a 3 x 3 erosion or a labelling. The library therefore fixes the
// mmap threshold at 32 MiB (the ceiling that glibc's own dynamic threshold
// reaches after the first large block is freed) and the trim threshold at
// 1 GiB, so that a process keeps up to 1 GiB of memory it has freed, warm,
// for its next images; blocks above 32 MiB are still mapped and unmapped on
// every call.
//
// Left alone: when TAVREL_DEFAULT_MALLOC is set to anything but "" or "0"
// (the opt-out), when the user chose thresholds already (GLIBC_TUNABLES
// naming glibc.malloc.trim_threshold or glibc.malloc.mmap_threshold, or
// MALLOC_TRIM_THRESHOLD_ / MALLOC_MMAP_THRESHOLD_ set), and with any other C
// library than glibc.
//
// The settings live in containers/detail/allocator.cpp, which the CMake target
// forces into every program and shared object that links the library (the
// link option --undefined=tavrel_allocator_settings), so that a static link
// that uses no function of that file still gets them.
#pragma once

#include <cstddef>

namespace tavrel::detail {

inline constexpr std::size_t kTunedMmapThreshold = std::size_t{32} << 20;
inline constexpr std::size_t kTunedTrimThreshold = std::size_t{1} << 30;

enum class AllocatorTuning {
  Applied,      // the thresholds above are in force
  OptedOut,     // TAVREL_DEFAULT_MALLOC asked for glibc's own behaviour
  LeftToUser,   // the environment sets the thresholds already
  Unsupported,  // not glibc, or mallopt refused
};

// What the environment asks for, from the values of TAVREL_DEFAULT_MALLOC,
// GLIBC_TUNABLES, MALLOC_TRIM_THRESHOLD_ and MALLOC_MMAP_THRESHOLD_ (null
// when unset): Applied when the library may set the thresholds.
AllocatorTuning ChooseAllocatorTuning(const char* optOut, const char* tunables, const char* trim,
                                      const char* mmap);

// What was done at start-up.
AllocatorTuning AllocatorTuningAtStart();

}  // namespace tavrel::detail
