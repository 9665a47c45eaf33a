// Labels a small mask through the plug-in and writes it as a BMP, then reads
// it back, and draws a glow label (which links cairo and fontconfig); prints
// what it found and exits 0 when everything agrees.
#include <tavrel/io/bmp.h>
#include <tavrel/io/glow.h>
#include <tavrel/version.h>

#include <cstdio>
#include <filesystem>

static_assert(TAVREL_VERSION >= 200, "version macro");

int CountObjects(const tavrel::V2UC& mask);

int main() {
  tavrel::V2UC mask = tavrel::CreateV2UC(8, 6);
  mask[1][1] = mask[1][2] = 255;
  mask[4][5] = 255;
  const int n = CountObjects(mask);
  const auto path = (std::filesystem::temp_directory_path() / "tavrel-consumer.bmp").string();
  const bool written = tavrel::V2UCToBmp(mask, path);
  const tavrel::V2UC back = tavrel::BmpToV2UC(path, 3);
  std::filesystem::remove(path);
  tavrel::Surface label(40, 16);
  tavrel::AffichageLueurExterne(label, "1", 2, 1);
  // Nothing is drawn only on a machine without any font.
  const bool drawn =
      label != tavrel::Surface(40, 16) || tavrel::ResolveFont(tavrel::LabelFont()).family.empty();
  std::printf("Tavrel %s: %d objects, round trip %s, label %s\n", TAVREL_VERSION_STRING, n,
              written && back == mask ? "equal" : "different", drawn ? "drawn" : "missing");
  return n == 2 && written && back == mask && drawn ? 0 : 1;
}
