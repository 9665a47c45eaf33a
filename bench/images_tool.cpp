// Writes standard benchmark images (bench/standard_images.h) as binary PGM
// files, so that other programs (bench/peers.py) work on exactly the pixels
// the Google Benchmark cases use.
//
//   images_tool FOLDER KIND W H [KIND W H ...]
//
// KIND is blobs, relief, noise, lobe or gradient (GradMorpho(relief, 1)), each
// W x H; or balls3d or relief3d, volumes of W x W x (H / W) voxels written as
// their planes stacked (W x H, H a multiple of W). Each image goes to
// FOLDER/KIND_WxH.pgm and its path is printed on its own line. Exit code 0 on success, 1 on a bad
// argument, 2 when a file cannot be written.
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include <tavrel/morphology/gradient.h>
#include "pgm.h"
#include "standard_images.h"
#include "standard_volumes.h"

namespace {

using Generator = tavrel::V2UC (*)(int, int, uint64_t);

Generator FindGenerator(std::string_view kind) {
  if (kind == "blobs") return &tavrel::bench::Blobs;
  if (kind == "relief") return &tavrel::bench::Relief;
  if (kind == "noise") return &tavrel::bench::Noise;
  if (kind == "lobe") return &tavrel::bench::LobeImage;
  if (kind == "gradient")
    return
        [](int W, int H, uint64_t seed) { return tavrel::GradMorpho(tavrel::bench::Relief(W, H, seed), 1); };
  if (kind == "balls3d")
    return [](int W, int H, uint64_t seed) {
      return H % W ? tavrel::V2UC()
                   : tavrel::bench::StackPlanes(tavrel::bench::BallsVolume(W, W, H / W, seed));
    };
  if (kind == "relief3d")
    return [](int W, int H, uint64_t seed) {
      return H % W ? tavrel::V2UC()
                   : tavrel::bench::StackPlanes(tavrel::bench::ReliefVolume(W, W, H / W, seed));
    };
  return nullptr;
}

bool ParseSize(std::string_view text, int& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value >= 1 && value <= 65536;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || (argc - 2) % 3 != 0) {
    std::fprintf(stderr,
                 "usage: images_tool FOLDER KIND W H [KIND W H ...]  (KIND: blobs relief noise lobe gradient "
                 "balls3d relief3d)\n");
    return 1;
  }
  const std::string folder = argv[1];
  for (int i = 2; i < argc; i += 3) {
    const Generator make = FindGenerator(argv[i]);
    int W = 0, H = 0;
    if (!make || !ParseSize(argv[i + 1], W) || !ParseSize(argv[i + 2], H)) {
      std::fprintf(stderr, "images_tool: bad image '%s %s %s'\n", argv[i], argv[i + 1], argv[i + 2]);
      return 1;
    }
    const std::string path =
        folder + "/" + argv[i] + "_" + std::to_string(W) + "x" + std::to_string(H) + ".pgm";
    if (!tavrel::bench::WritePGM(path, make(W, H, 0))) {
      std::fprintf(stderr, "images_tool: cannot write %s\n", path.c_str());
      return 2;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
