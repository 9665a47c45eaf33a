// TAVREL_VECTOR_KERNEL marks a function whose loops keep up with memory only
// when they process 32 bytes per instruction. Built with GCC for x86-64 Linux,
// such a function is compiled twice, for AVX2 and for the baseline
// instruction set, and the loader picks the copy the processor runs
// (target_clones). Elsewhere, and when TAVREL_BASELINE_KERNELS is defined,
// only the baseline copy exists: the sanitizer build defines it, so that the
// test suite runs both copies of every kernel.
//
// TAVREL_POPCOUNT_KERNEL marks a function whose loops count bits: it is
// compiled likewise with the processor's population-count instruction and
// for the baseline instruction set (where std::popcount is a bit trick).
//
// TAVREL_AVX2_DISPATCH is defined where both exist: a kernel written with AVX2
// intrinsics (target("avx2")) may then be chosen at run time by
// __builtin_cpu_supports("avx2"), beside its portable form.
//
// No exception may leave a kernel: GCC lets none out of a target_clones
// function (a std::bad_alloc from an allocation inside one ends the program
// in std::terminate). A kernel that allocates catches the failure itself and
// reports it to its caller, which throws.
//
// TAVREL_INLINE forces the inlining of the loop bodies a kernel calls, so
// that they are compiled for the kernel's instruction set.
#pragma once

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__) && \
    !defined(TAVREL_BASELINE_KERNELS)
#define TAVREL_VECTOR_KERNEL __attribute__((target_clones("avx2", "default")))
#define TAVREL_POPCOUNT_KERNEL __attribute__((target_clones("popcnt", "default")))
#define TAVREL_AVX2_DISPATCH 1
#else
#define TAVREL_VECTOR_KERNEL
#define TAVREL_POPCOUNT_KERNEL
#endif

#if defined(__GNUC__)
#define TAVREL_INLINE inline __attribute__((always_inline))
#else
#define TAVREL_INLINE inline
#endif
