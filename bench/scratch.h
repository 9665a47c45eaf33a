// Scratch files of the benchmarks: a path in the temporary folder, unique to
// this process, for a file the benchmark writes and removes.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace tavrel::bench {

inline std::string ScratchPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("tavrel_bench_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

}  // namespace tavrel::bench
