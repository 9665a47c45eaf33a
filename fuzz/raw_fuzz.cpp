// Raw volumes: the first input line is the file name (sizes carried in it),
// the rest the file's bytes; the readers must never read past the file or
// allocate more than it holds.
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <tavrel/io/raw.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tavrel-fuzz-raw-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const size_t cut = std::min(bytes.find('\n'), std::min<size_t>(bytes.size(), 64));
  std::string name;
  for (char c : bytes.substr(0, cut))
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '+' || c == ' ')
      name += c;
  name += ".raw";
  const std::string path = (dir / name).string();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (cut < bytes.size())
      out.write(bytes.data() + cut + 1, static_cast<std::streamsize>(bytes.size() - cut - 1));
  }
  const int type = tavrel::RawType(path);
  const tavrel::V3UC uc = tavrel::RawToV3UC(path);
  const tavrel::V3UI ui = tavrel::RawToV3UI(path);
  if (!uc.empty() && type != 1) __builtin_trap();
  if (!ui.empty() && type != 4) __builtin_trap();
  std::filesystem::remove(path);
  return 0;
}
