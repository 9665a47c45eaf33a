// Raw volumes (sizes in the file name, element type from the file length,
// little-endian values) and picture lists (one grey BMP per plane).
#include "raw.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "bmp.h"
#include "detail/paths.h"
#include "detail/replace_file.h"
#include "detail/system_error.h"
#include "numbers.h"

namespace tavrel {

namespace {

namespace fs = std::filesystem;

// Rows are separate allocations: a name claiming very short rows would cost
// far more memory than the file holds, so the row count is capped.
constexpr uint64_t kMaxRows = uint64_t{1} << 26;

// Bytes written or read per system call.
constexpr std::size_t kChunk = std::size_t{1} << 20;

// W, H and Z from a name like scan-256-256-100.raw: the fields are cut from
// the end, each with its leading "-", which makes it read as a negative
// number; the sign is then dropped. A field that is not a number reads as 0.
bool SizesFromName(const std::string& fnIN, int& W, int& H, int& Z) {
  std::string name = fs::path(fnIN).stem().string();
  int* fields[3] = {&Z, &H, &W};
  for (int* field : fields) {
    const std::size_t dash = name.rfind('-');
    if (dash == std::string::npos) return false;
    const long long value = GetIntFromStr(name.substr(dash));
    const long long magnitude = value < 0 ? -value : value;
    *field = magnitude > INT_MAX ? 0 : static_cast<int>(magnitude);
    name.resize(dash);
  }
  return true;
}

// Values as stored: little-endian whatever the host.
template <class T>
void StoreLE(const T* src, std::size_t n, unsigned char* dst) {
  std::memcpy(dst, src, n * sizeof(T));
  if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
    for (std::size_t i = 0; i < n; ++i) std::reverse(dst + i * sizeof(T), dst + (i + 1) * sizeof(T));
  }
}

template <class T>
void LoadLE(unsigned char* src, std::size_t n, T* dst) {
  if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
    for (std::size_t i = 0; i < n; ++i) std::reverse(src + i * sizeof(T), src + (i + 1) * sizeof(T));
  }
  std::memcpy(dst, src, n * sizeof(T));
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// One reader for every element type: the type check against the file
// length, then a sequential read row by row through a chunk buffer. A short
// read gives an empty volume, never a partial one.
template <class T>
std::vector<std::vector<std::vector<T>>> ReadRaw(const std::string& fnIN, int W, int H, int Z) {
  using Volume = std::vector<std::vector<std::vector<T>>>;
  if (RawType(fnIN, W, H, Z) != static_cast<int>(sizeof(T))) return {};
  if (static_cast<uint64_t>(H) * static_cast<uint64_t>(Z) > kMaxRows) return {};
  try {
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(fnIN.c_str(), "rb"));
    if (!f) return {};
    const std::size_t row_bytes = static_cast<std::size_t>(W) * sizeof(T);
    std::vector<unsigned char> buffer(row_bytes);
    Volume volume(static_cast<std::size_t>(Z));
    for (auto& plane : volume) {
      plane.resize(static_cast<std::size_t>(H));
      for (auto& row : plane) {
        if (std::fread(buffer.data(), 1, row_bytes, f.get()) != row_bytes) return {};
        row.resize(static_cast<std::size_t>(W));
        LoadLE(buffer.data(), row.size(), row.data());
      }
    }
    return volume;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

template <class T>
std::vector<std::vector<std::vector<T>>> ReadRawNamed(const std::string& fnIN) {
  int W = 0, H = 0, Z = 0;
  if (!SizesFromName(fnIN, W, H, Z)) return {};
  return ReadRaw<T>(fnIN, W, H, Z);
}

// One writer for every element type, through a temporary file renamed over
// the target; rows are gathered into chunks of about kChunk bytes.
template <class T>
bool WriteRaw(const std::vector<std::vector<std::vector<T>>>& IM, const std::string& fnOUT, bool indicWHZ) {
  const int W = GetW(IM), H = GetH(IM), Z = GetZ(IM);
  if (W <= 0 || H <= 0 || Z <= 0) return false;
  const std::string path =
      indicWHZ ? detail::InFolderOf(fnOUT, fs::path(fnOUT).stem().string() + "-" + std::to_string(W) + "-" +
                                               std::to_string(H) + "-" + std::to_string(Z) + ".raw")
               : fnOUT;
  detail::FileReplacement out(path);
  if (!out.ok()) detail::ThrowSystemError(path, "cannot create the file");
  const std::size_t row_bytes = static_cast<std::size_t>(W) * sizeof(T);
  const std::size_t rows_per_chunk = std::max<std::size_t>(1, kChunk / row_bytes);
  std::vector<unsigned char> chunk(rows_per_chunk * row_bytes);
  std::vector<T> padded(static_cast<std::size_t>(W));
  std::size_t filled = 0;
  for (const auto& plane : IM) {
    for (int y = 0; y < H; ++y) {
      const std::vector<T>* row = static_cast<std::size_t>(y) < plane.size() ? &plane[y] : nullptr;
      const T* src = row ? row->data() : nullptr;
      if (!row || row->size() < padded.size()) {
        const std::size_t have = row ? row->size() : 0;
        std::copy_n(row ? row->data() : padded.data(), have, padded.begin());
        std::fill(padded.begin() + static_cast<std::ptrdiff_t>(have), padded.end(), T{});
        src = padded.data();
      }
      StoreLE(src, padded.size(), chunk.data() + filled);
      filled += row_bytes;
      if (filled == chunk.size()) {
        if (!out.Write(chunk.data(), filled)) detail::ThrowSystemError(path, "cannot write the file");
        filled = 0;
      }
    }
  }
  if (!out.Write(chunk.data(), filled)) detail::ThrowSystemError(path, "cannot write the file");
  if (!out.Commit()) detail::ThrowSystemError(path, "cannot replace the file");
  return true;
}

}  // namespace

int RawType(const std::string& fnIN, int W, int H, int Z) {
  if (W <= 0 || H <= 0 || Z <= 0 || !detail::IsExistingFile(fnIN)) return 0;
  std::error_code ec;
  const uintmax_t length = fs::file_size(fnIN, ec);
  if (ec) return 0;
  // W x H x Z in 64 bits without overflow: W x H fits, and the product with
  // Z is only formed when it cannot exceed the length.
  const uint64_t plane = static_cast<uint64_t>(W) * static_cast<uint64_t>(H);
  if (plane > length / static_cast<uint64_t>(Z)) return 0;
  const uint64_t type = length / (plane * static_cast<uint64_t>(Z));
  return static_cast<int>(std::min<uint64_t>(type, INT_MAX));
}

int RawType(const std::string& fnIN) {
  int W = 0, H = 0, Z = 0;
  return SizesFromName(fnIN, W, H, Z) ? RawType(fnIN, W, H, Z) : 0;
}

V3UC RawToV3UC(const std::string& fnIN, int W, int H, int Z) { return ReadRaw<uint8_t>(fnIN, W, H, Z); }
V3UC RawToV3UC(const std::string& fnIN) { return ReadRawNamed<uint8_t>(fnIN); }
V3UI RawToV3UI(const std::string& fnIN, int W, int H, int Z) { return ReadRaw<uint32_t>(fnIN, W, H, Z); }
V3UI RawToV3UI(const std::string& fnIN) { return ReadRawNamed<uint32_t>(fnIN); }

bool V3UCToRaw(const V3UC& IM, const std::string& fnOUT, bool indicWHZ) {
  return WriteRaw(IM, fnOUT, indicWHZ);
}
bool V3UIToRaw(const V3UI& IM, const std::string& fnOUT, bool indicWHZ) {
  return WriteRaw(IM, fnOUT, indicWHZ);
}
bool V3DToRaw(const V3D& IM, const std::string& fnOUT, bool indicWHZ) {
  return WriteRaw(IM, fnOUT, indicWHZ);
}

bool V3UCToBmpList(const V3UC& I, const std::string& _dir, const std::string& BaseName) {
  const int W = GetW(I), H = GetH(I);
  if (W <= 0 || H <= 0) return false;
  V2UC plane;
  for (std::size_t z = 0; z < I.size(); ++z) {
    // Each plane as a W x H image: a ragged plane is cut or padded with zeros.
    plane = I[z];
    Resize(plane, W, H);
    char index[24];
    std::snprintf(index, sizeof index, "%04zu", z);
    // A failed plane (a missing folder, a full disk) ends the list: the
    // planes after it would fail alike.
    if (!V2UCToBmp(plane, detail::InFolderOf(_dir, BaseName + index + ".bmp"))) return false;
  }
  return true;
}

V3UC BmpListToV3UC(const std::string& _dir) {
  try {
    fs::path folder = fs::path(_dir).parent_path();
    if (folder.empty()) folder = ".";
    std::vector<fs::path> pictures;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      const std::string ext = entry.path().extension().string();
      if ((ext == ".bmp" || ext == ".tif" || ext == ".TIF") && !entry.is_directory()) {
        pictures.push_back(entry.path());
      }
    }
    std::sort(pictures.begin(), pictures.end(), [](const fs::path& a, const fs::path& b) {
      return a.filename().string() < b.filename().string();
    });
    V3UC volume;
    for (const fs::path& p : pictures) {
      V2UC im = BmpToV2UC(p.string(), 3);
      if (im.empty() || (!volume.empty() && (GetW(im) != GetW(volume) || GetH(im) != GetH(volume))))
        return {};
      volume.push_back(std::move(im));
    }
    return volume;
  } catch (...) {
    return {};
  }
}

}  // namespace tavrel
