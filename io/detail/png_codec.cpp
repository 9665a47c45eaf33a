// PNG decoding over libpng's classic interface, which keeps palette indices
// (the simplified png_image API only gives colours), and PNG writing.
//
// libpng reports errors by longjmp to the last setjmp. The functions that
// call setjmp therefore hold no object with a destructor and touch no local
// modified after setjmp once the jump has come back; the output buffer and
// the file being written belong to their callers.
#include "png_codec.h"

#include <png.h>

#include <csetjmp>
#include <new>
#include <vector>

#include "bmp_codec.h"
#include "byte_source.h"
#include "limits.h"
#include "replace_file.h"

namespace tavrel::detail {

namespace {

// Deflate expands at most about 1032 : 1; a picture whose rows need more
// than this many bytes per byte of file cannot be complete.
constexpr uint64_t kMaxInflateRatio = 1100;

// libpng reads the stream in order, through this cursor.
struct SourceReader {
  const ByteSource* src;
  std::size_t pos;
};

void ReadFromSource(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<SourceReader*>(png_get_io_ptr(png));
  if (!r->src->Read(r->pos, n, out)) png_error(png, "truncated");
  r->pos += n;
}

[[noreturn]] void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

// What the header leads to, fixed before the pixels are read.
struct Frame {
  int width = 0;
  int height = 0;
  PixelLayout layout = PixelLayout::Other;
};

// Reads the header, sets the transformations to one of our layouts, checks
// the size and sizes `pixels`; then reads the rows into it. Only plain data
// lives in this frame (see the note on longjmp above).
DecodeStatus ReadPng(png_structp png, png_infop info, Frame& frame, std::vector<uint8_t>& pixels,
                     std::vector<png_bytep>& rows, std::size_t fileSize) {
  if (setjmp(png_jmpbuf(png))) return DecodeStatus::kUndecodable;
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  const int colourType = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  const int channels = png_get_channels(png, info);
  if (PictureSizeRefused(w, h)) return DecodeStatus::kTooLarge;
  const uint64_t rawRowBytes = (static_cast<uint64_t>(w) * channels * depth + 7) / 8 + 1;
  if (rawRowBytes * h > kMaxInflateRatio * fileSize + 4096) return DecodeStatus::kUndecodable;

  if (depth == 16) png_set_strip_16(png);  // keeps the high byte
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
      if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
      frame.layout = PixelLayout::Indexed8;
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      png_set_strip_alpha(png);
      frame.layout = PixelLayout::Indexed8;
      break;
    case PNG_COLOR_TYPE_PALETTE:
      if (depth < 8) png_set_packing(png);  // indices, unscaled
      frame.layout = PixelLayout::Indexed8;
      break;
    case PNG_COLOR_TYPE_RGB:
      png_set_bgr(png);
      frame.layout = PixelLayout::Bgr24;
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      png_set_bgr(png);
      frame.layout = PixelLayout::Bgra32;
      break;
    default:
      return DecodeStatus::kUndecodable;
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  frame.width = static_cast<int>(w);
  frame.height = static_cast<int>(h);
  const std::size_t stride = static_cast<std::size_t>(w) * Bitmap::BytesPerPixel(frame.layout);
  if (png_get_rowbytes(png, info) != stride) return DecodeStatus::kUndecodable;

  pixels.resize(stride * h);
  rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = pixels.data() + stride * y;
  png_read_image(png, rows.data());
  return DecodeStatus::kDecoded;
}

// libpng writes the stream in order, through the file being replaced.
void WriteToFile(png_structp png, png_bytep data, png_size_t n) {
  auto* file = static_cast<FileReplacement*>(png_get_io_ptr(png));
  if (!file->Write(data, n)) png_error(png, "write failed");
}
void FlushFile(png_structp) {}

// Header, rows and end of an RGB picture. Plain data only in this frame.
bool WriteRgbRows(png_structp png, png_infop info, int W, int H, const uint8_t* rgb, std::size_t stride) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_IHDR(png, info, static_cast<png_uint_32>(W), static_cast<png_uint_32>(H), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, 3780, 3780, PNG_RESOLUTION_METER);  // 96 dots per inch
  // Speed over the last few per cent of size: libpng's defaults (level 6,
  // every filter tried on every row) write a false-colour view about four
  // times slower than level 3 with the Sub filter alone, whose files are no
  // larger on such smooth pictures.
  png_set_compression_level(png, 3);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_write_info(png, info);
  for (int y = 0; y < H; ++y) png_write_row(png, rgb + static_cast<std::size_t>(y) * stride);
  png_write_end(png, info);
  return true;
}

}  // namespace

bool IsPng(const uint8_t* data, std::size_t size) { return size >= 8 && png_sig_cmp(data, 0, 8) == 0; }

DecodeStatus DecodePng(const uint8_t* data, std::size_t size, Bitmap& bmp) {
  return DecodePng(MemorySource(data, size), bmp);
}

DecodeStatus DecodePng(const ByteSource& src, Bitmap& bmp) {
  uint8_t signature[8];
  if (!src.Read(0, sizeof signature, signature) || !IsPng(signature, sizeof signature)) {
    return DecodeStatus::kUndecodable;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (png == nullptr) return DecodeStatus::kOutOfMemory;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return DecodeStatus::kOutOfMemory;
  }
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  SourceReader reader{&src, 0};
  png_set_read_fn(png, &reader, ReadFromSource);

  Frame frame;
  std::vector<uint8_t> pixels;
  std::vector<png_bytep> rows;
  DecodeStatus status = DecodeStatus::kUndecodable;
  try {
    status = ReadPng(png, info, frame, pixels, rows, src.size());
  } catch (const std::bad_alloc&) {
    status = DecodeStatus::kOutOfMemory;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  if (status != DecodeStatus::kDecoded) return status;
  bmp.width = frame.width;
  bmp.height = frame.height;
  bmp.layout = frame.layout;
  bmp.data = std::move(pixels);
  return status;
}

bool WritePngRgb(const std::string& path, int W, int H, const uint8_t* rgb, std::size_t stride) {
  if (W <= 0 || H <= 0 || int64_t{W} * H > kMaxPixels || rgb == nullptr) return false;
  FileReplacement file(path);
  if (!file.ok()) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_set_write_fn(png, &file, WriteToFile, FlushFile);
  const bool good = WriteRgbRows(png, info, W, H, rgb, stride);
  png_destroy_write_struct(&png, &info);
  return good && file.Commit();
}

}  // namespace tavrel::detail
