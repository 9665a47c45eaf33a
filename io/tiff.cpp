// TIFF files over libtiff: page counts and sizes, pages as byte planes,
// stacks and flat integer stacks, 16-bit and floating-point grey pages, and
// the writers of multi-page 8-bit and single-page 16-bit grey files.
#include "tiff.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "bmp.h"
#include "detail/paths.h"
#include "detail/replace_file.h"
#include "detail/system_error.h"
#include "detail/tiff_pages.h"
#include "file_error.h"

namespace tavrel {

namespace {

using detail::PageInfo;
using detail::PageKind;
using detail::TiffHandle;

// An existing TIFF file opened for reading; `tif` is null for a TIFF
// without pages.
struct TiffFile {
  std::string path;
  TiffHandle tif;
  int pages = 0;

  // Moves to page `page` (0-based) and reads its size and layout.
  PageInfo Page(int page, bool sequential) const {
    errno = 0;
    const bool moved = sequential ? TIFFReadDirectory(tif.get()) != 0
                                  : TIFFSetDirectory(tif.get(), static_cast<tdir_t>(page)) != 0;
    if (!moved) Throw("cannot read the directory of page " + std::to_string(page));
    return CurrentInfo(page);
  }

  PageInfo CurrentInfo(int page) const {
    PageInfo info;
    if (!detail::ReadPageInfo(tif.get(), info)) {
      const char* why = detail::PageTooLarge(tif.get()) ? " is too large to read" : " has no valid size";
      throw FileError(path, "page " + std::to_string(page) + why);
    }
    return info;
  }

  Bitmap Decode(const PageInfo& info, int page) const {
    Bitmap bmp;
    errno = 0;
    if (detail::DecodeCurrentPage(tif.get(), info, bmp) != detail::TiffDecodeResult::Decoded) {
      ThrowUndecodable(page);
    }
    return bmp;
  }

  // After a failed libtiff call preceded by errno = 0: the reason of the
  // system call that failed in it (a read error, memory), when one did.
  [[noreturn]] void Throw(const std::string& what) const {
    const std::error_code code = detail::LastSystemError();
    throw FileError(path, what, code);
  }
  [[noreturn]] void ThrowUndecodable(int page) const { Throw("cannot decode page " + std::to_string(page)); }
};

// A file that exists and cannot be opened: a FIFO or a device (which is
// never opened), or one that open refuses (with the system's reason).
[[noreturn]] void ThrowUnreadable(const std::string& fn) {
  errno = 0;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fn, ec)) {
    throw FileError(
        fn, ec ? "cannot be opened for reading" : "cannot be opened for reading: not a regular file", ec);
  }
  std::FILE* f = std::fopen(fn.c_str(), "rb");
  if (f != nullptr) std::fclose(f);
  detail::ThrowSystemError(fn, "cannot be opened for reading");
}

// Opens `fn` for the readers: false when no file exists; throws FileError
// when the file is not a readable TIFF.
bool OpenExisting(const std::string& fn, TiffFile& file) {
  if (!detail::IsExistingFile(fn)) return false;
  file.path = fn;
  switch (detail::ProbeTiffSignature(fn)) {
    case detail::TiffSignature::Unreadable:
      ThrowUnreadable(fn);
    case detail::TiffSignature::NotTiff:
      throw FileError(fn, "not a TIFF file");
    case detail::TiffSignature::Empty:
      return true;
    case detail::TiffSignature::Tiff:
      break;
  }
  file.tif = detail::OpenTiff(fn, "rm");
  if (!file.tif) throw FileError(fn, "not a readable TIFF file");
  file.pages = static_cast<int>(std::min<tdir_t>(TIFFNumberOfDirectories(file.tif.get()), INT_MAX));
  return true;
}

// Reads `count` pages from page `start` on, in file order, handing each
// decoded page to `add`. The first page read fixes `W` and `H`; false as soon
// as a later page has another size (before it is decoded). Pages whose data
// add up to more than the file holds share their strips, which only a forged
// file does (it would make a few kilobytes decode to a huge stack): FileError.
template <class AddPage>
bool ReadPages(const TiffFile& file, int start, int count, int& W, int& H, AddPage add) {
  std::error_code ec;
  const uint64_t file_size = std::filesystem::file_size(file.path, ec);
  if (ec) throw FileError(file.path, "cannot be measured", ec);
  uint64_t data_bytes = 0;
  for (int k = 0; k < count; ++k) {
    const int page = start + k;
    const PageInfo info =
        k == 0 ? (page == 0 ? file.CurrentInfo(0) : file.Page(page, false)) : file.Page(page, true);
    if (k == 0) {
      W = info.width;
      H = info.height;
    } else if (info.width != W || info.height != H) {
      return false;
    }
    const uint64_t page_bytes = detail::PageDataBytes(file.tif.get());
    if (page_bytes > file_size - std::min(data_bytes, file_size)) {
      throw FileError(file.path, "the data of page " + std::to_string(page) + " overlaps other pages");
    }
    data_bytes += page_bytes;
    add(file.Decode(info, page));
  }
  return true;
}

// The stack readers' window rules; `Z` receives the page count first.
std::vector<int> ReadIntStack(const std::string& fn, int& W, int& H, int& Z, int nbimstart, int nbim) {
  TiffFile file;
  if (!OpenExisting(fn, file)) return {};
  Z = file.pages;
  if (file.pages < 2) return {};
  if (static_cast<long long>(nbimstart) + nbim > file.pages) nbimstart = file.pages - nbim;
  if (nbimstart < 0) {
    nbimstart = 0;
    nbim = file.pages;
  }
  if (nbim <= 0) {
    Z = 0;
    return {};
  }
  std::vector<int> stack;
  const bool same_size = ReadPages(file, nbimstart, nbim, W, H, [&stack](const Bitmap& bmp) {
    int w = 0, h = 0;
    const std::vector<int> plane = BmpToI(bmp, w, h);
    stack.insert(stack.end(), plane.begin(), plane.end());
  });
  if (!same_size) return {};
  Z = nbim;
  return stack;
}

// Writes `Z` pages of W x H grey samples of type Sample (8- or 16-bit
// unsigned) through a temporary file renamed over `fn`. `fill(z, y, row)`
// writes the W samples of row y of page z.
// A failed libtiff write of page z: errno was cleared before the call, so a
// reason is given only when a system call failed inside it.
[[noreturn]] void ThrowPageWriteError(const std::string& fn, int z) {
  const std::error_code code = detail::LastSystemError();
  throw FileError(fn, "cannot write page " + std::to_string(z), code);
}

template <class Sample, class FillRow>
void WriteGreyPages(const std::string& fn, int W, int H, int Z, FillRow fill) {
  detail::FileReplacement out(fn);
  if (!out.ok()) detail::ThrowSystemError(fn, "cannot create the file");
  // Classic TIFF addresses at most 4 GiB; larger files need BigTIFF.
  const uint64_t bytes = static_cast<uint64_t>(W) * H * Z * sizeof(Sample) + static_cast<uint64_t>(Z) * 4096;
  errno = 0;
  TiffHandle tif = detail::OpenTiff(out.tempPath(), bytes >= (uint64_t{1} << 32) ? "w8" : "w");
  if (!tif) detail::ThrowSystemError(fn, "cannot create the file");
  std::vector<Sample> row(static_cast<std::size_t>(W));
  for (int z = 0; z < Z; ++z) {
    TIFF* t = tif.get();
    const bool tagged =
        TIFFSetField(t, TIFFTAG_SUBFILETYPE, Z > 1 ? FILETYPE_PAGE : 0) &&
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(W)) &&
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(H)) &&
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(8 * sizeof(Sample))) &&
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t{1}) &&
        TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, uint16_t{SAMPLEFORMAT_UINT}) &&
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t{PHOTOMETRIC_MINISBLACK}) &&
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t{PLANARCONFIG_CONTIG}) &&
        TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t{COMPRESSION_NONE}) &&
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0)) &&
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, uint16_t{RESUNIT_INCH}) &&
        TIFFSetField(t, TIFFTAG_XRESOLUTION, 96.0f) && TIFFSetField(t, TIFFTAG_YRESOLUTION, 96.0f) &&
        (Z < 2 || TIFFSetField(t, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(std::min(z, 65535)),
                               static_cast<uint16_t>(std::min(Z, 65535))));
    if (!tagged) throw FileError(fn, "cannot describe page " + std::to_string(z));
    for (int y = 0; y < H; ++y) {
      fill(z, y, row.data());
      errno = 0;
      if (TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) < 0) ThrowPageWriteError(fn, z);
    }
    errno = 0;
    if (!TIFFWriteDirectory(t)) ThrowPageWriteError(fn, z);
  }
  tif.reset();
  if (!out.Commit()) detail::ThrowSystemError(fn, "cannot replace the file");
}

// Copies row y of `im` into `dst` as W samples: the part beyond a short
// row, or a missing row, is zero.
template <class Row, class Sample, class Convert>
void CopyRow(const std::vector<Row>& im, int y, int W, Sample* dst, Convert convert) {
  const std::size_t have =
      static_cast<std::size_t>(y) < im.size() ? std::min(im[y].size(), std::size_t(W)) : 0;
  for (std::size_t x = 0; x < have; ++x) dst[x] = convert(im[y][x]);
  std::fill(dst + have, dst + W, Sample{0});
}

// Page 0 of `fn` as an image of `convert`ed samples when its layout is
// `kind`; empty for another layout, no file or no page.
template <class Sample, class Value, class Convert>
std::vector<std::vector<Value>> ReadDeepPage(const std::string& fn, PageKind kind, Convert convert) {
  TiffFile file;
  if (!OpenExisting(fn, file) || file.pages == 0) return {};
  const PageInfo info = file.CurrentInfo(0);
  if (info.kind != kind) return {};
  std::vector<Sample> samples;
  errno = 0;
  if (!detail::ReadGreySamples(file.tif.get(), info, samples)) file.ThrowUndecodable(0);
  const std::size_t W = static_cast<std::size_t>(info.width);
  std::vector<std::vector<Value>> out(static_cast<std::size_t>(info.height), std::vector<Value>(W));
  for (std::size_t y = 0; y < out.size(); ++y) {
    std::transform(samples.begin() + y * W, samples.begin() + (y + 1) * W, out[y].begin(), convert);
  }
  return out;
}

}  // namespace

int TiffMPGetZ(const std::string& fn) {
  TiffFile file;
  return OpenExisting(fn, file) ? file.pages : 0;
}

bool TiffMPGetWHZ(const std::string& fn, int& W, int& H, int& Z) {
  TiffFile file;
  if (!OpenExisting(fn, file)) return false;
  if (file.pages == 0) {
    W = H = Z = 0;
    return true;
  }
  const PageInfo info = file.CurrentInfo(0);
  W = info.width;
  H = info.height;
  Z = file.pages;
  return true;
}

int TiffMPToV2UC(const std::string& fn, int& number, V2UC& IM, V2UC& IMR, V2UC& IMG, V2UC& IMB) {
  TiffFile file;
  if (!OpenExisting(fn, file) || file.pages == 0) return 0;
  const int page = std::clamp(number, 0, file.pages - 1);
  const PageInfo info = page == 0 ? file.CurrentInfo(0) : file.Page(page, false);
  const Bitmap bmp = file.Decode(info, page);
  number = page;
  BmpToV2UC(bmp, IM, IMR, IMG, IMB);
  return info.kind == PageKind::Grey16 ? -10 : file.pages;
}

V3UC TiffMPToV3UC(const std::string& fn) {
  TiffFile file;
  if (!OpenExisting(fn, file) || file.pages < 2) return {};
  V3UC volume;
  int W = 0, H = 0;
  const bool same_size = ReadPages(file, 0, file.pages, W, H, [&volume](const Bitmap& bmp) {
    int w = 0, h = 0;
    const std::vector<uint8_t> plane = BmpToUC(bmp, w, h);
    volume.push_back(UCToV2UC(plane, w, h));
  });
  return same_size ? volume : V3UC{};
}

std::vector<int> TiffMPToI(const std::string& fn, int& W, int& H, int& Z) {
  return ReadIntStack(fn, W, H, Z, 0, INT_MAX);
}

std::vector<int> TiffMPToI(const std::string& fn, int& W, int& H, int& Z, int nbimstart, int nbim) {
  return ReadIntStack(fn, W, H, Z, nbimstart, nbim);
}

bool V3UCToTiffMP(const V3UC& I, const std::string& fn) {
  const int W = GetW(I), H = GetH(I), Z = GetZ(I);
  if (W <= 0 || H <= 0 || Z <= 0) return false;
  WriteGreyPages<uint8_t>(fn, W, H, Z, [&I, W](int z, int y, uint8_t* row) {
    CopyRow(I[z], y, W, row, [](uint8_t v) { return v; });
  });
  return true;
}

V2I TiffToV2I(const std::string& fn) {
  return ReadDeepPage<uint16_t, int>(fn, PageKind::Grey16, [](uint16_t v) { return static_cast<int>(v); });
}

V2D TiffToV2D(const std::string& fn) {
  return ReadDeepPage<float, double>(fn, PageKind::GreyFloat, [](float v) {
    if (v < 0.0f) return 0.0;
    if (v > FLT_MAX) return static_cast<double>(FLT_MAX);
    return static_cast<double>(v);
  });
}

bool V2IToTiff16bits(const V2I& I, const std::string& fn) {
  const int W = GetW(I), H = GetH(I);
  if (W <= 0 || H <= 0) return false;
  WriteGreyPages<uint16_t>(fn, W, H, 1, [&I, W](int, int y, uint16_t* row) {
    CopyRow(I, y, W, row, [](int v) { return static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu); });
  });
  return true;
}

}  // namespace tavrel
