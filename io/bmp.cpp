// Pictures to byte planes and back.
//
// Reading a file: a check that the path is a regular file (never opening a
// FIFO or a device), the TIFF decoder on its first page, then the BMP or PNG
// decoder chosen by the file's signature, each reading the file where it
// needs. Converting a bitmap: one row routine gives one plane of one row in
// the output's element type (the selector form and the flat arrays), and one
// splits a row into all four planes in a single pass (the four-plane form).
#include "bmp.h"

#include <sys/stat.h>

#include <algorithm>
#include <new>

#include "detail/bmp_codec.h"
#include "detail/byte_source.h"
#include "detail/picture_file.h"
#include "detail/planes.h"
#include "detail/png_codec.h"
#include "detail/tiff_decode.h"

namespace tavrel {

namespace {

using detail::CommonSize;
using detail::HasShortRow;
using detail::InterleaveRow;

// Planes by byte position; kMean is the IM plane.
constexpr int kByte0 = 0;  // IR (blue)
constexpr int kByte1 = 1;  // IG (green)
constexpr int kByte2 = 2;  // IB (red)
constexpr int kMean = 3;   // IM

// The size of the planes made of a bitmap: its own, with a negative side
// counted as 0, and 0 x 0 for a picture beyond the decoders' size cap (no
// decoder yields one; its planes, zero-filled, would exhaust memory).
struct PlaneSize {
  int W;
  int H;
  explicit PlaneSize(const Bitmap& b) : W(std::max(b.width, 0)), H(std::max(b.height, 0)) {
    if (W > 0 && H > 0 && detail::PictureSizeRefused(W, H)) W = H = 0;
  }
};

// True when the bitmap's bytes can be converted: a converted layout within
// the size cap with all its rows present.
bool Convertible(const Bitmap& b) {
  const PlaneSize size(b);
  if (b.layout == PixelLayout::Other || size.W == 0 || size.H == 0) return false;
  return b.data.size() / b.stride() >= static_cast<std::size_t>(b.height);
}

// The IM value of a colour pixel: the mean of its three bytes, rounded down.
inline int Mean3(const uint8_t* px) { return (px[0] + px[1] + px[2]) / 3; }

template <int N, class T>
void ColourPlaneRow(const uint8_t* s, int W, int plane, T* out) {
  if (plane == kMean) {
    for (int x = 0; x < W; ++x, s += N) out[x] = static_cast<T>(Mean3(s));
  } else {
    s += plane;
    for (int x = 0; x < W; ++x, s += N) out[x] = static_cast<T>(*s);
  }
}

// Row y of one plane of a convertible bitmap into out[0 .. W - 1]. An 8-bit
// palette picture gives its index byte in every plane.
template <class T>
void PlaneRow(const Bitmap& b, int y, int plane, T* out) {
  const uint8_t* s = b.row(y);
  switch (b.layout) {
    case PixelLayout::Indexed8:
      std::copy(s, s + b.width, out);
      break;
    case PixelLayout::Bgr24:
      ColourPlaneRow<3>(s, b.width, plane, out);
      break;
    case PixelLayout::Bgra32:
      ColourPlaneRow<4>(s, b.width, plane, out);
      break;
    case PixelLayout::Other:
      break;
  }
}

// All four planes of row y in one pass over the row's bytes.
template <int N>
void SplitColourRow(const uint8_t* s, int W, uint8_t* ir, uint8_t* ig, uint8_t* ib, uint8_t* im) {
  for (int x = 0; x < W; ++x, s += N) {
    ir[x] = s[0];
    ig[x] = s[1];
    ib[x] = s[2];
    im[x] = static_cast<uint8_t>(Mean3(s));
  }
}

void AllPlanesRow(const Bitmap& b, int y, uint8_t* ir, uint8_t* ig, uint8_t* ib, uint8_t* im) {
  const uint8_t* s = b.row(y);
  switch (b.layout) {
    case PixelLayout::Indexed8:
      for (uint8_t* out : {ir, ig, ib, im}) std::copy(s, s + b.width, out);
      break;
    case PixelLayout::Bgr24:
      SplitColourRow<3>(s, b.width, ir, ig, ib, im);
      break;
    case PixelLayout::Bgra32:
      SplitColourRow<4>(s, b.width, ir, ig, ib, im);
      break;
    case PixelLayout::Other:
      break;
  }
}

V2UC PlaneImage(const Bitmap& b, int plane) {
  const PlaneSize size(b);
  V2UC im = CreateV2UC(size.W, size.H);
  if (Convertible(b)) {
    for (int y = 0; y < b.height; ++y) PlaneRow(b, y, plane, im[y].data());
  }
  return im;
}

// The IM plane as a flat row-major array.
// `W` and `H` are set only once the array exists.
template <class T>
std::vector<T> FlatMean(const Bitmap& b, int& W, int& H) {
  const PlaneSize size(b);
  const int w = size.W;
  const int h = size.H;
  std::vector<T> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  if (Convertible(b)) {
    for (int y = 0; y < h; ++y) PlaneRow(b, y, kMean, out.data() + static_cast<std::size_t>(y) * w);
  }
  W = w;
  H = h;
  return out;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The public readers' view of a decoding: a picture, or none.
bool Decoded(const std::string& path, Bitmap& bmp) {
  return detail::DecodePictureFile(path, bmp) == detail::DecodeStatus::kDecoded;
}

}  // namespace

namespace detail {

// TIFF first page, then BMP or PNG by signature.
DecodeStatus DecodePictureFile(const std::string& path, Bitmap& bmp) {
  // libtiff opens the path itself: make sure first that it is no FIFO.
  if (path.empty() || !IsRegularFile(path)) return DecodeStatus::kUndecodable;
  switch (DecodeTiffPage(path, 0, bmp)) {
    case TiffDecodeResult::Decoded:
      return DecodeStatus::kDecoded;
    case TiffDecodeResult::NoPage:
    case TiffDecodeResult::Failed:
      return DecodeStatus::kUndecodable;
    case TiffDecodeResult::TooLarge:
      return DecodeStatus::kTooLarge;
    case TiffDecodeResult::OutOfMemory:
      return DecodeStatus::kOutOfMemory;
    case TiffDecodeResult::NotTiff:
      break;
  }
  const FileSource file(path);
  uint8_t signature[8] = {};
  const std::size_t n = std::min(file.size(), sizeof signature);
  if (!file.ok() || !file.Read(0, n, signature)) return DecodeStatus::kUndecodable;
  if (IsBmp(signature, n)) return DecodeBmp(file, bmp);
  if (IsPng(signature, n)) return DecodePng(file, bmp);
  return DecodeStatus::kUndecodable;
}

DecodeStatus ReadPicturePlane(const std::string& fnIN, int chan, V2UC& plane, PixelLayout& layout) {
  try {
    Bitmap bmp;
    const DecodeStatus status = DecodePictureFile(fnIN, bmp);
    if (status != DecodeStatus::kDecoded) return status;
    const int selected = chan == 0 ? kByte2 : chan == 1 ? kByte1 : chan == 2 ? kByte0 : kMean;
    V2UC im = PlaneImage(bmp, selected);
    plane = std::move(im);
    layout = bmp.layout;
    return status;
  } catch (const std::bad_alloc&) {
    return DecodeStatus::kOutOfMemory;
  }
}

}  // namespace detail

bool BmpToV2UC(const Bitmap& bmp, V2UC& IM, V2UC& IR, V2UC& IG, V2UC& IB) {
  const PlaneSize size(bmp);
  const int W = size.W;
  const int H = size.H;
  V2UC m = CreateV2UC(W, H), r = CreateV2UC(W, H), g = CreateV2UC(W, H), b = CreateV2UC(W, H);
  if (Convertible(bmp)) {
    for (int y = 0; y < H; ++y) AllPlanesRow(bmp, y, r[y].data(), g[y].data(), b[y].data(), m[y].data());
  }
  IM = std::move(m);
  IR = std::move(r);
  IG = std::move(g);
  IB = std::move(b);
  return true;
}

bool BmpToV2UC(const std::string& fnIN, V2UC& IM, V2UC& IR, V2UC& IG, V2UC& IB) {
  try {
    Bitmap bmp;
    if (!Decoded(fnIN, bmp)) return false;
    V2UC m, r, g, b;
    BmpToV2UC(bmp, m, r, g, b);
    IM = std::move(m);
    IR = std::move(r);
    IG = std::move(g);
    IB = std::move(b);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

V2UC BmpToV2UC(const std::string& fnIN, int chan) {
  V2UC plane;
  PixelLayout layout = PixelLayout::Other;
  detail::ReadPicturePlane(fnIN, chan, plane, layout);
  return plane;
}

std::vector<int> BmpToI(const Bitmap& bmp, int& W, int& H) { return FlatMean<int>(bmp, W, H); }

std::vector<int> BmpToI(const std::string& fnIN, int& W, int& H) {
  try {
    Bitmap bmp;
    if (!Decoded(fnIN, bmp)) return {};
    return FlatMean<int>(bmp, W, H);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::vector<uint8_t> BmpToUC(const Bitmap& bmp, int& W, int& H) { return FlatMean<uint8_t>(bmp, W, H); }

std::vector<uint8_t> V2UCToUC(const V2UC& TR) {
  const int W = GetW(TR);
  const int H = GetH(TR);
  if (W == 0 || H == 0 || HasShortRow(TR, W)) return {};
  std::vector<uint8_t> out(static_cast<std::size_t>(W) * H);
  for (int y = 0; y < H; ++y) std::copy_n(TR[y].begin(), W, out.begin() + static_cast<std::ptrdiff_t>(y) * W);
  return out;
}

V2UC UCToV2UC(const std::vector<uint8_t>& T, int W, int H) {
  if (W <= 0 || H <= 0 || T.size() / static_cast<std::size_t>(W) < static_cast<std::size_t>(H)) return {};
  V2UC im(H);
  for (int y = 0; y < H; ++y) {
    const auto first = T.begin() + static_cast<std::ptrdiff_t>(y) * W;
    im[y].assign(first, first + W);
  }
  return im;
}

Bitmap V2UCToBmp(const V2UC& TR, const V2UC& TG, const V2UC& TB) {
  Bitmap bmp;
  bmp.layout = PixelLayout::Bgr24;
  int W = 0;
  int H = 0;
  if (!CommonSize(TR, TG, TB, W, H) || W == 0 || H == 0 || int64_t{W} * H > detail::kMaxPixels) {
    bmp.width = bmp.height = 1;
    bmp.data.assign(3, 0);
    return bmp;
  }
  bmp.width = W;
  bmp.height = H;
  bmp.data.resize(bmp.stride() * static_cast<std::size_t>(H));
  for (int y = 0; y < H; ++y) InterleaveRow(TR, TG, TB, y, W, bmp.row(y));
  return bmp;
}

Bitmap V2UCToBmp(const V2UC& TR) { return V2UCToBmp(TR, TR, TR); }

bool V2UCToBmp(const V2UC& TR, const V2UC& TG, const V2UC& TB, const std::string& fnOUT) {
  int W = 0;
  int H = 0;
  if (!CommonSize(TR, TG, TB, W, H)) return false;
  try {
    return detail::WriteBmp24(fnOUT, W, H,
                              [&](int y, uint8_t* row) { InterleaveRow(TR, TG, TB, y, W, row); });
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool V2UCToBmp(const V2UC& TR, const std::string& fnOUT) { return V2UCToBmp(TR, TR, TR, fnOUT); }

}  // namespace tavrel
