// Allocator settings for timing: the same on our side (Google Benchmark
// executables, ops_tool) and on the peers' (bench/peers.py sets them in its
// Python process through ctypes).
//
// glibc gives freed heap memory back to the kernel as soon as the free top of
// the heap exceeds M_TRIM_THRESHOLD (128 KiB), so an image made of separately
// allocated rows is faulted in afresh on every call, while the peers' large
// numpy blocks are served warm once glibc's dynamic mmap threshold has risen
// (to 32 MiB at most). UseWarmAllocator fixes the mmap threshold at that
// 32 MiB ceiling and keeps freed memory (trim threshold 1 GiB), so that both
// sides run in the same steady state; blocks above 32 MiB are still mapped on
// every call, on both sides. Every benchmark executable starts through
// TAVREL_BENCHMARK_MAIN() (bench_main.h), which applies it unless
// TAVREL_BENCH_DEFAULT_MALLOC is set (to see glibc's default behaviour).
#pragma once

#include <malloc.h>

namespace tavrel::bench {

inline constexpr int kWarmMmapThreshold = 32 << 20;
inline constexpr int kWarmTrimThreshold = 1 << 30;

inline void UseWarmAllocator() {
  mallopt(M_MMAP_THRESHOLD, kWarmMmapThreshold);
  mallopt(M_TRIM_THRESHOLD, kWarmTrimThreshold);
}

// glibc's fixed defaults (128 KiB for both), as a one-shot program runs.
inline void UseColdAllocator() {
  mallopt(M_MMAP_THRESHOLD, 128 << 10);
  mallopt(M_TRIM_THRESHOLD, 128 << 10);
}

}  // namespace tavrel::bench
