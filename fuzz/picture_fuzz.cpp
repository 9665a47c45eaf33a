// The picture reader as the program uses it: the bytes as a file, read as the
// mean plane (TIFF first page, BMP or PNG), plus the flat integer form.
#include <cstdint>

#include <tavrel/io/bmp.h>
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = tavrel::fuzz::WriteScratch(data, size);
  tavrel::V2UC im = tavrel::BmpToV2UC(path, 3);
  int W = -1, H = -1;
  std::vector<int> flat = tavrel::BmpToI(path, W, H);
  if (!flat.empty() && flat.size() != static_cast<size_t>(W) * static_cast<size_t>(H)) __builtin_trap();
  if (!im.empty() && (static_cast<int>(im.size()) != H || static_cast<int>(im[0].size()) != W))
    __builtin_trap();
  return 0;
}
