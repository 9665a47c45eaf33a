// Shared by the fuzz targets whose readers take a file name: the input bytes
// are written to one scratch file per process, rewritten at every run.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace tavrel::fuzz {

inline const std::string& ScratchPath(const char* suffix) {
  static const std::string path = [suffix] {
    std::string p = "/tmp/tavrel-fuzz-" + std::to_string(getpid()) + suffix;
    std::atexit([] { std::remove(ScratchPath("").c_str()); });
    return p;
  }();
  return path;
}

inline const std::string& WriteScratch(const uint8_t* data, size_t size, const char* suffix = ".bin") {
  const std::string& path = ScratchPath(suffix);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}

}  // namespace tavrel::fuzz
