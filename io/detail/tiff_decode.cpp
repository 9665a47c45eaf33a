// TIFF page decoding over libtiff: signature probe, silenced opening, page
// classification, direct reading of grey and palette samples from strips or
// tiles, and libtiff's RGBA decoding for every other layout.
#include "tiff_decode.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <type_traits>

#include "limits.h"
#include "tiff_pages.h"

namespace tavrel::detail {

namespace {

// libtiff reports through process-wide handlers (used where it has no handle
// yet) and through per-handle ones; both are made silent.
int SilentHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

void SilenceGlobalHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFFSetErrorHandlerExt(nullptr);
    TIFFSetWarningHandlerExt(nullptr);
  });
}

struct OptionsDeleter {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};
using OptionsHandle = std::unique_ptr<TIFFOpenOptions, OptionsDeleter>;

OptionsHandle SilentOptions() {
  SilenceGlobalHandlers();
  OptionsHandle opts(TIFFOpenOptionsAlloc());
  if (opts) {
    TIFFOpenOptionsSetErrorHandlerExtR(opts.get(), SilentHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(opts.get(), SilentHandler, nullptr);
    // libtiff's own buffers (strip tables, one decoded strip) stay within what
    // a page of the largest accepted size needs.
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts.get(), static_cast<tmsize_t>(kMaxPixels * 4));
  }
  return opts;
}

// Largest expansion a codec can achieve, used to refuse pages whose
// compressed data cannot decode into the claimed pixels. Generous bounds:
// Deflate tops out near 1032:1, LZW near 2700:1, PackBits at 64:1; the fax
// codecs code a blank row in a few bits.
uint64_t MaxExpansion(uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE:
      return 1;
    case COMPRESSION_PACKBITS:
      return 64;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
      return uint64_t{1} << 16;
    default:
      return 4096;
  }
}

uint64_t TiffFileSize(TIFF* tif) {
  const TIFFSizeProc size_proc = TIFFGetSizeProc(tif);
  return size_proc ? static_cast<uint64_t>(size_proc(TIFFClientdata(tif))) : 0;
}

}  // namespace

uint64_t PageDataBytes(TIFF* tif) {
  const uint64_t file_size = TiffFileSize(tif);
  const uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  uint64_t held = 0;
  for (uint32_t i = 0; i < count && held <= file_size; ++i) {
    int err = 0;
    const uint64_t bytes = TIFFGetStrileByteCountWithErr(tif, i, &err);
    if (err || bytes > file_size) return UINT64_MAX;
    held += bytes;
  }
  return held;
}

namespace {

// Every strip (or tile) must lie inside the file, and together they must be
// able to hold the page's samples under the codec's largest expansion. This
// runs before any page-sized buffer is allocated.
bool StripsHoldPage(TIFF* tif, const PageInfo& info) {
  uint16_t bps = 1, spp = 1, compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  const uint64_t file_size = TiffFileSize(tif);
  const bool tiled = TIFFIsTiled(tif);
  const uint32_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  if (count == 0) return false;
  // Strips decode to the page's rows; tiles decode whole, also where they
  // reach past the page, so a page of tiles needs every tile's full size.
  uint64_t need = 0;
  if (tiled) {
    const uint64_t tile_bytes = static_cast<uint64_t>(TIFFTileSize64(tif));
    if (tile_bytes == 0 || tile_bytes > UINT64_MAX / count) return false;
    need = tile_bytes * count;
  } else {
    need = (static_cast<uint64_t>(info.width) * bps * spp + 7) / 8 * static_cast<uint64_t>(info.height);
  }
  uint64_t held = 0;
  for (uint32_t i = 0; i < count; ++i) {
    int err = 0;
    const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &err);
    if (err) return false;
    const uint64_t bytes = TIFFGetStrileByteCountWithErr(tif, i, &err);
    if (err || bytes > file_size || offset > file_size - bytes) return false;
    held += bytes;
  }
  const uint64_t ratio = MaxExpansion(compression);
  return held >= (need + ratio - 1) / ratio;
}

// One reader for every grey sample size: strips are decoded straight into the
// output rows; tiles go through one tile-sized scratch buffer, of which the
// part inside the page is copied.
template <class T>
bool ReadSamples(TIFF* tif, const PageInfo& info, std::vector<T>& out) {
  if (!StripsHoldPage(tif, info)) return false;
  const std::size_t W = static_cast<std::size_t>(info.width);
  const std::size_t H = static_cast<std::size_t>(info.height);
  out.assign(W * H, T{});
  if (TIFFIsTiled(tif)) {
    uint32_t tw = 0, th = 0;
    if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &th))
      return false;
    if (tw == 0 || th == 0 || static_cast<uint64_t>(tw) * th > static_cast<uint64_t>(kMaxPixels))
      return false;
    if (static_cast<uint64_t>(TIFFTileSize64(tif)) < static_cast<uint64_t>(tw) * th * sizeof(T)) return false;
    std::vector<T> tile(static_cast<std::size_t>(tw) * th);
    const tmsize_t tile_bytes = static_cast<tmsize_t>(tile.size() * sizeof(T));
    for (std::size_t ty = 0; ty < H; ty += th) {
      const std::size_t rows = std::min<std::size_t>(th, H - ty);
      for (std::size_t tx = 0; tx < W; tx += tw) {
        const uint32_t index =
            TIFFComputeTile(tif, static_cast<uint32_t>(tx), static_cast<uint32_t>(ty), 0, 0);
        if (TIFFReadEncodedTile(tif, index, tile.data(), tile_bytes) < 0) return false;
        const std::size_t cols = std::min<std::size_t>(tw, W - tx);
        for (std::size_t r = 0; r < rows; ++r) {
          std::memcpy(out.data() + (ty + r) * W + tx, tile.data() + r * tw, cols * sizeof(T));
        }
      }
    }
  } else {
    uint32_t rps = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
    if (rps == 0 || rps > H) rps = static_cast<uint32_t>(H);
    for (std::size_t y = 0; y < H; y += rps) {
      const std::size_t rows = std::min<std::size_t>(rps, H - y);
      const uint32_t strip = TIFFComputeStrip(tif, static_cast<uint32_t>(y), 0);
      const tmsize_t bytes = static_cast<tmsize_t>(rows * W * sizeof(T));
      if (TIFFReadEncodedStrip(tif, strip, out.data() + y * W, bytes) != bytes) return false;
    }
  }
  uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  if constexpr (std::is_integral_v<T>) {
    if (photometric == PHOTOMETRIC_MINISWHITE) {
      for (T& v : out) v = static_cast<T>(~v);
    }
  }
  return true;
}

// RGBA decoding, presented as straight-alpha Bgra32. libtiff delivers packed
// ABGR words with the colour premultiplied by alpha (it premultiplies
// unassociated alpha too), so partly transparent pixels are divided back.
TiffDecodeResult DecodeRgba(TIFF* tif, const PageInfo& info, Bitmap& bmp) {
  // Checked for undecodable layouts too: their zero planes are as large as
  // the page claims to be.
  if (!StripsHoldPage(tif, info)) return TiffDecodeResult::Failed;
  char message[1024];
  if (!TIFFRGBAImageOK(tif, message)) {
    // A layout that the converters do not know: a picture of the right size
    // that reads as zeros.
    bmp = Bitmap{info.width, info.height, PixelLayout::Other, {}};
    return TiffDecodeResult::Decoded;
  }
  const std::size_t pixels = static_cast<std::size_t>(info.width) * static_cast<std::size_t>(info.height);
  std::vector<uint32_t> raster(pixels);
  if (!TIFFReadRGBAImageOriented(tif, static_cast<uint32_t>(info.width), static_cast<uint32_t>(info.height),
                                 raster.data(), ORIENTATION_TOPLEFT, 1)) {
    return TiffDecodeResult::Failed;
  }
  Bitmap out{info.width, info.height, PixelLayout::Bgra32, std::vector<uint8_t>(pixels * 4)};
  uint8_t* p = out.data.data();
  for (std::size_t i = 0; i < pixels; ++i, p += 4) {
    const uint32_t v = raster[i];
    uint32_t r = TIFFGetR(v), g = TIFFGetG(v), b = TIFFGetB(v);
    const uint32_t a = TIFFGetA(v);
    if (a != 255 && a != 0) {
      r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
      g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
      b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
    }
    p[0] = static_cast<uint8_t>(b);
    p[1] = static_cast<uint8_t>(g);
    p[2] = static_cast<uint8_t>(r);
    p[3] = static_cast<uint8_t>(a);
  }
  bmp = std::move(out);
  return TiffDecodeResult::Decoded;
}

}  // namespace

TiffSignature ProbeTiffSignature(const std::string& path) {
  // Only regular files: opening a FIFO or a device could block or never end.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return TiffSignature::Unreadable;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return TiffSignature::Unreadable;
  unsigned char head[16] = {};
  const std::size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  if (got < 4) return TiffSignature::NotTiff;
  const bool little = head[0] == 'I' && head[1] == 'I';
  if (!little && !(head[0] == 'M' && head[1] == 'M')) return TiffSignature::NotTiff;
  const int version = little ? head[2] | head[3] << 8 : head[2] << 8 | head[3];
  if (version != 42 && version != 43) return TiffSignature::NotTiff;
  // The offset of the first directory: 4 bytes at 4 (classic), 8 bytes at 8
  // (BigTIFF). Zero means a TIFF without pages, which libtiff cannot open.
  const std::size_t at = version == 42 ? 4 : 8, size = version == 42 ? 4 : 8;
  if (got < at + size) return TiffSignature::Tiff;
  uint64_t first = 0;
  for (std::size_t i = 0; i < size; ++i) {
    first |= static_cast<uint64_t>(head[at + (little ? i : size - 1 - i)]) << (8 * i);
  }
  return first == 0 ? TiffSignature::Empty : TiffSignature::Tiff;
}

TiffHandle OpenTiff(const std::string& path, const char* mode) {
  OptionsHandle opts = SilentOptions();
  if (!opts) return nullptr;
  return TiffHandle(TIFFOpenExt(path.c_str(), mode, opts.get()));
}

bool PageTooLarge(TIFF* tif) {
  uint32_t w = 0, h = 0;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h)) return false;
  return w > 0 && h > 0 && PictureSizeRefused(w, h);
}

bool ReadPageInfo(TIFF* tif, PageInfo& info) {
  uint32_t w = 0, h = 0;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h)) return false;
  if (PictureSizeRefused(w, h)) {
    return false;
  }
  uint16_t photometric = 0, spp = 1, bps = 1, format = SAMPLEFORMAT_UINT;
  const bool has_photometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  const bool unsigned_int = format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_VOID;
  const bool grey =
      has_photometric && (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE);
  info.width = static_cast<int>(w);
  info.height = static_cast<int>(h);
  info.kind = PageKind::Other;
  if (spp != 1 || !has_photometric) return true;
  if (grey && bps == 8 && unsigned_int) info.kind = PageKind::Grey8;
  if (grey && bps == 16 && unsigned_int) info.kind = PageKind::Grey16;
  if (grey && bps == 32 && format == SAMPLEFORMAT_IEEEFP) info.kind = PageKind::GreyFloat;
  if (photometric == PHOTOMETRIC_PALETTE && bps == 8) info.kind = PageKind::Palette8;
  return true;
}

bool ReadGreySamples(TIFF* tif, const PageInfo& info, std::vector<uint8_t>& out) {
  return ReadSamples(tif, info, out);
}
bool ReadGreySamples(TIFF* tif, const PageInfo& info, std::vector<uint16_t>& out) {
  return ReadSamples(tif, info, out);
}
bool ReadGreySamples(TIFF* tif, const PageInfo& info, std::vector<float>& out) {
  return ReadSamples(tif, info, out);
}

TiffDecodeResult DecodeCurrentPage(TIFF* tif, const PageInfo& info, Bitmap& bmp) {
  switch (info.kind) {
    case PageKind::Grey8:
    case PageKind::Palette8: {
      Bitmap out{info.width, info.height, PixelLayout::Indexed8, {}};
      if (!ReadSamples(tif, info, out.data)) return TiffDecodeResult::Failed;
      bmp = std::move(out);
      return TiffDecodeResult::Decoded;
    }
    case PageKind::Grey16: {
      std::vector<uint16_t> samples;
      if (!ReadSamples(tif, info, samples)) return TiffDecodeResult::Failed;
      Bitmap out{info.width, info.height, PixelLayout::Indexed8, std::vector<uint8_t>(samples.size())};
      std::transform(samples.begin(), samples.end(), out.data.begin(),
                     [](uint16_t v) { return static_cast<uint8_t>(v >> 8); });
      bmp = std::move(out);
      return TiffDecodeResult::Decoded;
    }
    case PageKind::GreyFloat:
    case PageKind::Other:
      break;
  }
  return DecodeRgba(tif, info, bmp);
}

TiffDecodeResult DecodeTiffPage(const std::string& path, int page, Bitmap& bmp) {
  switch (ProbeTiffSignature(path)) {
    case TiffSignature::Unreadable:
      return TiffDecodeResult::Failed;
    case TiffSignature::NotTiff:
      return TiffDecodeResult::NotTiff;
    case TiffSignature::Empty:
      return TiffDecodeResult::NoPage;
    case TiffSignature::Tiff:
      break;
  }
  try {
    TiffHandle tif = OpenTiff(path, "rm");
    if (!tif) return TiffDecodeResult::Failed;
    if (page < 0 || static_cast<tdir_t>(page) >= TIFFNumberOfDirectories(tif.get())) {
      return TiffDecodeResult::NoPage;
    }
    if (page > 0 && !TIFFSetDirectory(tif.get(), static_cast<tdir_t>(page))) return TiffDecodeResult::Failed;
    PageInfo info;
    if (!ReadPageInfo(tif.get(), info)) {
      return PageTooLarge(tif.get()) ? TiffDecodeResult::TooLarge : TiffDecodeResult::Failed;
    }
    return DecodeCurrentPage(tif.get(), info, bmp);
  } catch (const std::bad_alloc&) {
    return TiffDecodeResult::OutOfMemory;
  }
}

}  // namespace tavrel::detail
