// Allocator settings for the benchmarks that compare both states.
//
// The library fixes glibc's thresholds itself when a program linking it
// starts (containers/detail/allocator.h: mmap threshold 32 MiB, trim
// threshold 1 GiB, unless TAVREL_DEFAULT_MALLOC is set), so a plain benchmark
// executable runs as a user's program does. UseWarmAllocator sets those same
// values explicitly (the warm mode of ops_tool, and of bench/peers.py, which
// sets them in its Python process through ctypes); UseColdAllocator restores
// glibc's fixed defaults of 128 KiB, under which every freed image is handed
// back to the kernel and faulted in again by the next call.
#pragma once

#include <malloc.h>

#include <tavrel/containers/detail/allocator.h>

namespace tavrel::bench {

inline void UseWarmAllocator() {
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(tavrel::detail::kTunedMmapThreshold));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(tavrel::detail::kTunedTrimThreshold));
}

inline void UseColdAllocator() {
  mallopt(M_MMAP_THRESHOLD, 128 << 10);
  mallopt(M_TRIM_THRESHOLD, 128 << 10);
}

}  // namespace tavrel::bench
