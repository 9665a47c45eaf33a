// Test helper: running a write under a small file size limit, so that it
// fails half-way (EFBIG) as on a full disk.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

namespace tavrel::test {

// Runs f() with the process's file size limit at `bytes` (writes beyond it
// fail with EFBIG instead of raising SIGXFSZ) and returns its result; the
// limit and the signal are restored afterwards.
template <class F>
auto UnderFileSizeLimit(rlim_t bytes, F&& f) {
  rlimit saved{};
  EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = bytes;
  std::signal(SIGXFSZ, SIG_IGN);
  EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto result = f();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, SIG_DFL);
  return result;
}

}  // namespace tavrel::test
