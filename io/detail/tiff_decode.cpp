// TIFF page decoding over libtiff: signature probe, silenced opening, page
// classification, direct reading of grey, palette and colour samples from
// strips or tiles, and libtiff's RGBA decoding for every other layout.
#include "tiff_decode.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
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

// The decoded samples of one strip or tile: `cols` x `rows` pixels whose
// top-left pixel is (x0, y0) of the page. Sample k of the block's pixel
// (c, r) is at sample[k][r * rowStride + c * pixelStride].
template <class T>
struct SampleBlock {
  std::size_t x0 = 0, y0 = 0, cols = 0, rows = 0;
  const T* sample[kMaxDirectSamples] = {};
  std::size_t pixelStride = 1, rowStride = 0;
};

// One reader for every sample size and arrangement: strips or tiles, samples
// interleaved (contiguous) or one plane each (separate). Each strip or tile
// is decoded into a scratch buffer (one per plane for separate samples, all
// read for the same block before it is handed on) and passed to visit(block),
// in raster order of the blocks. False when the data cannot be decoded. The
// callers check StripsHoldPage before they allocate the page.
template <class T, class Visit>
bool ForEachBlock(TIFF* tif, const PageInfo& info, Visit&& visit) {
  const std::size_t W = static_cast<std::size_t>(info.width);
  const std::size_t H = static_cast<std::size_t>(info.height);
  const std::size_t spp = static_cast<std::size_t>(info.samples);
  if (spp == 0 || spp > kMaxDirectSamples) return false;
  // Contiguous: one buffer holding every sample of a pixel. Separate: one
  // buffer per sample plane.
  const std::size_t planes = info.separate ? spp : 1;
  const std::size_t perPixel = info.separate ? 1 : spp;
  std::vector<T> scratch[kMaxDirectSamples];
  SampleBlock<T> block;
  block.pixelStride = perPixel;
  if (TIFFIsTiled(tif)) {
    uint32_t tw = 0, th = 0;
    if (!TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw) || !TIFFGetField(tif, TIFFTAG_TILELENGTH, &th))
      return false;
    if (tw == 0 || th == 0 || static_cast<uint64_t>(tw) * th > static_cast<uint64_t>(kMaxPixels))
      return false;
    const std::size_t tileSamples = static_cast<std::size_t>(tw) * th * perPixel;
    if (static_cast<uint64_t>(TIFFTileSize64(tif)) < tileSamples * sizeof(T)) return false;
    for (std::size_t p = 0; p < planes; ++p) scratch[p].resize(tileSamples);
    const tmsize_t tileBytes = static_cast<tmsize_t>(tileSamples * sizeof(T));
    block.rowStride = static_cast<std::size_t>(tw) * perPixel;
    for (std::size_t ty = 0; ty < H; ty += th) {
      for (std::size_t tx = 0; tx < W; tx += tw) {
        for (std::size_t p = 0; p < planes; ++p) {
          const uint32_t index = TIFFComputeTile(tif, static_cast<uint32_t>(tx), static_cast<uint32_t>(ty), 0,
                                                 static_cast<uint16_t>(p));
          if (TIFFReadEncodedTile(tif, index, scratch[p].data(), tileBytes) < 0) return false;
        }
        block.x0 = tx;
        block.y0 = ty;
        block.cols = std::min<std::size_t>(tw, W - tx);
        block.rows = std::min<std::size_t>(th, H - ty);
        for (std::size_t k = 0; k < spp; ++k) {
          block.sample[k] = info.separate ? scratch[k].data() : scratch[0].data() + k;
        }
        visit(block);
      }
    }
    return true;
  }
  uint32_t rps = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
  if (rps == 0 || rps > H) rps = static_cast<uint32_t>(H);
  for (std::size_t p = 0; p < planes; ++p) scratch[p].resize(static_cast<std::size_t>(rps) * W * perPixel);
  block.rowStride = W * perPixel;
  block.cols = W;
  for (std::size_t y = 0; y < H; y += rps) {
    const std::size_t rows = std::min<std::size_t>(rps, H - y);
    const tmsize_t bytes = static_cast<tmsize_t>(rows * W * perPixel * sizeof(T));
    for (std::size_t p = 0; p < planes; ++p) {
      const uint32_t strip = TIFFComputeStrip(tif, static_cast<uint32_t>(y), static_cast<uint16_t>(p));
      if (TIFFReadEncodedStrip(tif, strip, scratch[p].data(), bytes) != bytes) return false;
    }
    block.y0 = y;
    block.rows = rows;
    for (std::size_t k = 0; k < spp; ++k) {
      block.sample[k] = info.separate ? scratch[k].data() : scratch[0].data() + k;
    }
    visit(block);
  }
  return true;
}

// The samples of a one-sample grey page, row-major; integer samples of a
// min-is-white page are inverted, so that 0 is black.
template <class T>
bool ReadSamples(TIFF* tif, const PageInfo& info, std::vector<T>& out) {
  if (info.samples != 1 || !StripsHoldPage(tif, info)) return false;
  const std::size_t W = static_cast<std::size_t>(info.width);
  out.assign(W * static_cast<std::size_t>(info.height), T{});
  const bool invert = info.minIsWhite;
  return ForEachBlock<T>(tif, info, [&](const SampleBlock<T>& b) {
    for (std::size_t r = 0; r < b.rows; ++r) {
      const T* src = b.sample[0] + r * b.rowStride;
      T* dst = out.data() + (b.y0 + r) * W + b.x0;
      std::memcpy(dst, src, b.cols * sizeof(T));
      if constexpr (std::is_integral_v<T>) {
        if (invert) {
          for (std::size_t c = 0; c < b.cols; ++c) dst[c] = static_cast<T>(~dst[c]);
        }
      }
    }
  });
}

// A colour page (RGB, or grey with an extra sample) straight from its
// samples: the first colour sample of each pixel becomes the third byte (red),
// the third the first byte (blue); 16-bit samples are taken by their high
// byte, as the PNG reader does. Straight alpha is kept as stored; associated
// (premultiplied) alpha is divided out at the samples' own precision, rounded
// to nearest; an extra sample of unspecified meaning is kept as the fourth
// byte without touching the colour.
template <class T>
bool ReadColour(TIFF* tif, const PageInfo& info, Bitmap& bmp) {
  constexpr uint32_t kMax = std::numeric_limits<T>::max();
  constexpr int kShift = 8 * static_cast<int>(sizeof(T)) - 8;
  const bool grey = info.colours == 1;
  const bool extra = info.samples > info.colours;
  const bool associated = info.alpha == AlphaKind::Associated;
  const bool invert = info.minIsWhite;
  if (!StripsHoldPage(tif, info)) return false;
  Bitmap out{info.width, info.height, extra ? PixelLayout::Bgra32 : PixelLayout::Bgr24, {}};
  out.data.resize(out.stride() * static_cast<std::size_t>(info.height));
  const std::size_t bpp = static_cast<std::size_t>(out.bytesPerPixel());
  const bool ok = ForEachBlock<T>(tif, info, [&](const SampleBlock<T>& b) {
    const std::size_t ps = b.pixelStride;
    const T* s0 = b.sample[0];
    const T* s1 = b.sample[grey ? 0 : 1];
    const T* s2 = b.sample[grey ? 0 : 2];
    const T* sa = extra ? b.sample[info.colours] : nullptr;
    for (std::size_t r = 0; r < b.rows; ++r) {
      uint8_t* dst = out.row(static_cast<int>(b.y0 + r)) + b.x0 * bpp;
      const std::size_t at = r * b.rowStride;
      for (std::size_t c = 0; c < b.cols; ++c, dst += bpp) {
        const std::size_t i = at + c * ps;
        uint32_t v[3] = {s0[i], s1[i], s2[i]};
        if (invert) v[0] = v[1] = v[2] = kMax - v[0];
        if (extra) {
          const uint32_t a = sa[i];
          if (associated && a != 0 && a != kMax) {
            for (uint32_t& x : v)
              x = std::min<uint32_t>(kMax, static_cast<uint32_t>((uint64_t{x} * kMax + a / 2) / a));
          }
          dst[3] = static_cast<uint8_t>(a >> kShift);
        }
        dst[0] = static_cast<uint8_t>(v[2] >> kShift);
        dst[1] = static_cast<uint8_t>(v[1] >> kShift);
        dst[2] = static_cast<uint8_t>(v[0] >> kShift);
      }
    }
  });
  if (!ok) return false;
  bmp = std::move(out);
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
  uint16_t photometric = 0, spp = 1, bps = 1, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
  const bool has_photometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bps);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  const bool unsigned_int = format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_VOID;
  const bool grey =
      has_photometric && (photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE);
  info = PageInfo{};
  info.width = static_cast<int>(w);
  info.height = static_cast<int>(h);
  info.samples = spp;
  info.bits = bps;
  info.separate = planar == PLANARCONFIG_SEPARATE && spp > 1;
  info.minIsWhite = has_photometric && photometric == PHOTOMETRIC_MINISWHITE;
  if (!has_photometric) return true;
  if (spp == 1) {
    if (grey && bps == 8 && unsigned_int) info.kind = PageKind::Grey8;
    if (grey && bps == 16 && unsigned_int) info.kind = PageKind::Grey16;
    if (grey && bps == 32 && format == SAMPLEFORMAT_IEEEFP) info.kind = PageKind::GreyFloat;
    if (photometric == PHOTOMETRIC_PALETTE && bps == 8) info.kind = PageKind::Palette8;
    return true;
  }
  // RGB with at most one extra sample, or grey with one: read from the
  // samples. Wider pixels stay with the RGBA decoding.
  const int colours = photometric == PHOTOMETRIC_RGB ? 3 : grey ? 1 : 0;
  if (colours == 0 || spp < colours || spp > colours + 1 || (bps != 8 && bps != 16) || !unsigned_int) {
    return true;
  }
  info.kind = PageKind::Colour;
  info.colours = colours;
  if (spp > colours) {
    uint16_t extras = 0;
    uint16_t* kinds = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &extras, &kinds) && extras >= 1 && kinds) {
      if (kinds[0] == EXTRASAMPLE_ASSOCALPHA) info.alpha = AlphaKind::Associated;
      if (kinds[0] == EXTRASAMPLE_UNASSALPHA) info.alpha = AlphaKind::Straight;
    }
  }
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
    case PageKind::Colour: {
      const bool read =
          info.bits == 16 ? ReadColour<uint16_t>(tif, info, bmp) : ReadColour<uint8_t>(tif, info, bmp);
      return read ? TiffDecodeResult::Decoded : TiffDecodeResult::Failed;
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
