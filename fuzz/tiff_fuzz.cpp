// The TIFF readers on arbitrary bytes. A file that is not a TIFF may throw
// FileError; anything else (a crash, another exception) is a bug.
#include <cstdint>

#include <tavrel/io/file_error.h>
#include <tavrel/io/tiff.h>
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = tavrel::fuzz::WriteScratch(data, size, ".tif");
  auto guarded = [](auto&& read) {
    try {
      read();
    } catch (const tavrel::FileError&) {
    }
  };
  guarded([&] {
    tavrel::V2UC IM, IR, IG, IB;
    int number = 1;
    tavrel::TiffMPToV2UC(path, number, IM, IR, IG, IB);
  });
  guarded([&] { tavrel::TiffMPToV3UC(path); });
  guarded([&] { tavrel::TiffToV2I(path); });
  guarded([&] { tavrel::TiffToV2D(path); });
  guarded([&] {
    int W, H, Z;
    tavrel::TiffMPToI(path, W, H, Z, 1, 2);
  });
  return 0;
}
