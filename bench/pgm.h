// Binary PGM (P5, maxval 255) and raw int32 files for handing the benchmark
// images and results to other programs (bench/peers.py reads them with numpy).
//
// WritePGM: writes "P5\n<W> <H>\n255\n" and the rows; false when the file
// cannot be written or the image is empty or ragged.
// ReadPGM: reads an 8-bit P5 file (comments allowed in the header); an empty
// image when the file is missing, malformed, not 8-bit or shorter than its
// header claims.
// WriteRawInt32: the rows of a V2I as little-endian int32, no header (the size
// travels beside it); false on failure.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include <tavrel/containers/containers.h>

namespace tavrel::bench {

namespace detail {

template <class Image>
bool Rectangular(const Image& im) {
  if (im.empty() || im[0].empty()) return false;
  for (const auto& row : im)
    if (row.size() != im[0].size()) return false;
  return true;
}

// Next whitespace-separated header number, skipping '#' comments; -1 if none.
inline long ReadHeaderNumber(std::istream& in) {
  int c = in.get();
  while (c != EOF) {
    if (c == '#') {
      while (c != EOF && c != '\n') c = in.get();
    } else if (std::isspace(c)) {
      c = in.get();
    } else {
      break;
    }
  }
  if (c == EOF || !std::isdigit(c)) return -1;
  long v = 0;
  while (c != EOF && std::isdigit(c)) {
    v = v * 10 + (c - '0');
    if (v > 1000000000L) return -1;
    c = in.get();
  }
  return v;  // the single whitespace after the number is consumed
}

}  // namespace detail

inline bool WritePGM(const std::string& path, const V2UC& im) {
  if (!detail::Rectangular(im)) return false;
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  out << "P5\n" << GetW(im) << ' ' << GetH(im) << "\n255\n";
  for (const VUC& row : im)
    out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
  return static_cast<bool>(out.flush());
}

inline V2UC ReadPGM(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in || in.get() != 'P' || in.get() != '5') return {};
  const long W = detail::ReadHeaderNumber(in), H = detail::ReadHeaderNumber(in);
  const long maxval = detail::ReadHeaderNumber(in);
  if (W < 1 || H < 1 || maxval != 255 || W * H > (1L << 31)) return {};
  V2UC im(static_cast<size_t>(H), VUC(static_cast<size_t>(W)));
  for (VUC& row : im)
    if (!in.read(reinterpret_cast<char*>(row.data()), W)) return {};
  return im;
}

inline bool WriteRawInt32(const std::string& path, const V2I& im) {
  if (!detail::Rectangular(im)) return false;
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  std::vector<unsigned char> bytes;
  for (const VI& row : im) {
    bytes.resize(row.size() * 4);
    for (size_t i = 0; i < row.size(); ++i) {
      const uint32_t v = static_cast<uint32_t>(row[i]);
      bytes[4 * i] = static_cast<unsigned char>(v);
      bytes[4 * i + 1] = static_cast<unsigned char>(v >> 8);
      bytes[4 * i + 2] = static_cast<unsigned char>(v >> 16);
      bytes[4 * i + 3] = static_cast<unsigned char>(v >> 24);
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  return static_cast<bool>(out.flush());
}

}  // namespace tavrel::bench
