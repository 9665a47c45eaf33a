// Runs a program and reports its wall time and peak resident memory, for the
// whole-process figures of bench/peers.py.
//
//   measure_tool PROGRAM [ARGS...]
//
// The program runs in the current folder with the given arguments; its own
// output passes through. Then one JSON object goes to standard output:
// {"exit": code, "wall_ms": ..., "peak_bytes": ...}, with exit -1 when the
// program was killed by a signal or could not be started.
//
// Why a launcher of our own: the peak that wait4 reports for a child includes
// the address space the child was forked from, so a program started straight
// from a large process (the Python of peers.py) would show that process's
// size. Forked from this small launcher, it shows its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: measure_tool PROGRAM [ARGS...]\n");
    return 1;
  }
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("measure_tool: fork");
    return 1;
  }
  if (pid == 0) {
    execv(argv[1], argv + 1);
    std::perror("measure_tool: exec");
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) < 0) {
    std::perror("measure_tool: wait4");
    return 1;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::printf("{\"exit\": %d, \"wall_ms\": %.3f, \"peak_bytes\": %lld}\n", code, ms,
              static_cast<long long>(usage.ru_maxrss) * 1024);  // Linux reports kilobytes
  return 0;
}
