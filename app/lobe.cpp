// The lobe stage: doubled image, first maximum, threshold, border clearing,
// reconstruction from the maximum (with the retry in the right copy), contour,
// bounding box and the overlay marks.
#include "lobe.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "../components/filters.h"
#include "../components/measures.h"
#include "../intensity/histograms.h"
#include "../io/detail/picture_file.h"
#include "../morphology/erosion.h"
#include "../morphology/reconstruction.h"

namespace tavrel {
namespace {

// A rectangular image of at least one pixel whose doubled width is still an int.
bool IsUsable(const V2UC& I) {
  const size_t W = I.empty() ? 0 : I[0].size();
  if (W == 0 || W > static_cast<size_t>(std::numeric_limits<int>::max() / 2)) return false;
  return std::all_of(I.begin(), I.end(), [W](const VUC& row) { return row.size() == W; });
}

// t = trunc(m x fs1). Thr selects no pixel for t > 255 and every pixel for
// t <= 0, so clamping the product to [-1, 256] first keeps the mask and makes
// the conversion to int defined for any fs1; a NaN product counts as 0.
int LobeThreshold(int m, double fs1) {
  const double t = static_cast<double>(m) * fs1;
  if (std::isnan(t)) return 0;
  return static_cast<int>(std::clamp(t, -1.0, 256.0));
}

// The image laid twice side by side: D[y][x] = D[y][x + W] = I[y][x].
V2UC Doubled(const V2UC& I, int W) {
  V2UC D(I.size());
  for (size_t y = 0; y < I.size(); ++y) {
    D[y].resize(2 * static_cast<size_t>(W));
    std::copy(I[y].begin(), I[y].end(), D[y].begin());
    std::copy(I[y].begin(), I[y].end(), D[y].begin() + W);
  }
  return D;
}

// Doubles the value of the plane below 128 at the pixels of the lobe L that
// its erosion by the cross E removed, within columns X0..X1 and rows Y0..Y1
// (the lobe's box, clipped by the caller to the left copy and the image).
void MarkContour(const V2UC& L, const V2UC& E, int X0, int X1, int Y0, int Y1, V2UC& plane) {
  for (int y = Y0; y <= Y1; ++y) {
    const uint8_t* l = L[y].data();
    const uint8_t* e = E[y].data();
    uint8_t* p = plane[y].data();
    for (int x = X0; x <= X1; ++x)
      if (l[x] > e[x] && p[x] < 128) p[x] = static_cast<uint8_t>(2 * p[x]);
  }
}

// The w x h part of `im` from column x, row y; positions beyond `im` read as 0.
V2UC Crop(const V2UC& im, int x, int y, int w, int h) {
  V2UC part = CreateV2UC(w, h);
  const int W = GetW(im), H = GetH(im);
  for (int v = std::max(0, -y); v < h && y + v < H; ++v) {
    const int u0 = std::max(0, -x), u1 = std::min(w, W - x);
    if (u0 < u1) std::copy(im[y + v].begin() + x + u0, im[y + v].begin() + x + u1, part[v].begin() + u0);
  }
  return part;
}

// Green box sides over columns X0..X1 and rows Y0..Y1, inclusive, drawn only
// where they fall inside the W x H overlay; nothing wraps to the left edge.
void DrawBox(int X0, int X1, int Y0, int Y1, int W, int H, V2UC& green) {
  for (int X = std::max(X0, 0); X <= X1 && X < W; ++X) {
    if (Y0 >= 0 && Y0 < H) green[Y0][X] = 255;
    if (Y1 >= 0 && Y1 < H) green[Y1][X] = 255;
  }
  for (int Y = std::max(Y0, 0); Y <= Y1 && Y < H; ++Y) {
    if (X0 >= 0 && X0 < W) green[Y][X0] = 255;
    if (X1 >= 0 && X1 < W) green[Y][X1] = 255;
  }
}

}  // namespace

LobeResult AnalyseLobe(const V2UC& I, double fs1) {
  LobeResult r;
  if (!IsUsable(I)) return r;
  const int W = GetW(I), H = GetH(I);

  // Overlay planes: the input dimmed to half. The three planes are equal
  // until the marker and the box are drawn, so the red one is built and
  // marked alone and copied into green and blue at the end, once the
  // scratch images are freed (which keeps the peak memory down).
  //
  // First maximum of the raster scan (strictly greater replaces, so the
  // first of equal maxima wins): a row is searched for its first maximum only
  // when its largest value beats the current one.
  r.red.resize(H);
  int m = 0, x0 = 0, y0 = 0;
  for (int y = 0; y < H; ++y) {
    const uint8_t* in = I[y].data();
    r.red[y].resize(W);
    uint8_t* half = r.red[y].data();
    uint8_t rowMax = 0;
    for (int x = 0; x < W; ++x) rowMax = std::max(rowMax, in[x]);
    for (int x = 0; x < W; ++x) half[x] = static_cast<uint8_t>(in[x] >> 1);
    if (rowMax > m) {
      m = rowMax;
      x0 = static_cast<int>(std::find(in, in + W, rowMax) - in);
      y0 = y;
    }
  }
  if (m == 0) {  // no bright pixel: the sentinels of LobeMeasures' defaults
    r.green = r.blue = r.red;
    return r;
  }
  r.x0 = x0;
  r.y0 = y0;

  LobeMeasures& out = r.measures;
  out.Distance = y0;

  // Mask of D at the threshold without the objects that touch D's border.
  // The doubled image is dropped as soon as it is thresholded.
  V2UC mask;
  {
    const V2UC D = Doubled(I, W);
    mask = Thr(D, LobeThreshold(m, fs1), 0);
  }
  V2UC cleared = BorderKill(mask);

  // The lobe: the component of the cleared mask holding the maximum, or, when
  // that one touched the border (a lobe crossing the left edge), the
  // component holding its copy in the right half. The reconstruction of a
  // one-pixel marker is empty exactly when the marker lies outside the mask,
  // so a seed off the cleared mask is skipped without reconstructing. The raw
  // mask's storage, no longer needed, becomes the seed image.
  V2UC L;
  const bool sameSize =
      GetH(cleared) == H && GetW(cleared) == 2 * W && GetH(mask) == H && GetW(mask) == 2 * W;
  for (const int xs : {x0, x0 + W}) {
    if (!sameSize || cleared[y0][xs] == 0) continue;
    V2UC& seed = mask;
    for (VUC& row : seed) std::fill(row.begin(), row.end(), 0);
    seed[y0][xs] = 255;
    L = RecMorpho(cleared, seed);
    break;
  }
  mask = V2UC();
  cleared = V2UC();

  VI dh, dv, x1, y1;
  if (!L.empty()) {
    DiamFerretCC(L, dh, dv, x1, y1);
    // Contour: the lobe pixels that the erosion by the five-pixel cross
    // removes, in the left copy. They all lie in the lobe's bounding box
    // (the union of the boxes, should L hold more than one component), so
    // only that part of the left copy is scanned.
    if (!dh.empty()) {
      int X0 = 2 * W, X1 = -1, Y0 = H, Y1 = -1;
      for (size_t k = 0; k < dh.size(); ++k) {
        X0 = std::min(X0, x1[k]);
        X1 = std::max(X1, x1[k] + dh[k]);
        Y0 = std::min(Y0, y1[k]);
        Y1 = std::max(Y1, y1[k] + dv[k]);
      }
      X0 = std::max(X0, 0);
      Y0 = std::max(Y0, 0);
      X1 = std::min(X1, W - 1);
      Y1 = std::min(Y1, H - 1);
      if (X0 <= X1 && Y0 <= Y1) MarkContour(L, Erode(L, SEDisk(1), -1, -1), X0, X1, Y0, Y1, r.red);
      r.lobe = Crop(L, x1[0], y1[0], dh[0] + 1, dv[0] + 1);
    }
  }
  L = V2UC();
  const bool found = !dh.empty();
  out.RadialDeviation = found ? dh[0] : -1;
  out.TangentialDeviation = found ? dv[0] : -1;
  out.XPosition = found ? x1[0] : -1;
  out.YPosition = found ? y1[0] : -1;

  r.green = r.blue = r.red;
  r.red[y0][x0] = 255;
  if (found) DrawBox(x1[0], x1[0] + dh[0], y1[0], y1[0] + dv[0], W, H, r.green);
  return r;
}

LobeInput ReadLobeImage(const std::string& fnIN, V2UC& I, bool* readAsZeros) {
  I.clear();
  if (readAsZeros != nullptr) *readAsZeros = false;
  if (fnIN.empty()) return LobeInput::kNoPath;
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(fnIN, ec);
  if (!std::filesystem::exists(st)) return LobeInput::kMissing;
  if (!std::filesystem::is_regular_file(st)) return LobeInput::kNotAFile;
  // The reading of BmpToV2UC(fnIN, 3), with the reason of a failure and the
  // picture's layout.
  V2UC im;
  PixelLayout layout = PixelLayout::Other;
  switch (detail::ReadPicturePlane(fnIN, 3, im, layout)) {
    case detail::DecodeStatus::kDecoded:
      break;
    case detail::DecodeStatus::kUndecodable:
      return LobeInput::kUndecodable;
    case detail::DecodeStatus::kTooLarge:
      return LobeInput::kTooLarge;
    case detail::DecodeStatus::kOutOfMemory:
      return LobeInput::kOutOfMemory;
  }
  if (im.empty()) return LobeInput::kUndecodable;
  if (GetW(im) == 0) return LobeInput::kEmptyImage;
  I = std::move(im);
  if (readAsZeros != nullptr) *readAsZeros = layout == PixelLayout::Other;
  return LobeInput::kRead;
}

const char* LobeInputMessage(LobeInput status) {
  switch (status) {
    case LobeInput::kRead:
      return "input image read";
    case LobeInput::kNoPath:
      return "no input image given (IN is empty)";
    case LobeInput::kMissing:
      return "input image not found";
    case LobeInput::kNotAFile:
      return "input image is not a regular file";
    case LobeInput::kUndecodable:
      return "cannot open or decode the input image";
    case LobeInput::kEmptyImage:
      return "input image has no pixels";
    case LobeInput::kTooLarge:
      return "input image is too large to read";
    case LobeInput::kOutOfMemory:
      return "out of memory reading the input image";
  }
  return "cannot read the input image";
}

}  // namespace tavrel
