// Internal to io: reading a picture file with the reason of a failure, for
// callers that must tell a picture beyond the size cap or a lack of memory
// from a file that is no picture (the program's input stage). The public
// readers of bmp.h give the same pictures and fold every failure into their
// own result.
#pragma once

#include <string>

#include "../../containers/containers.h"
#include "../bitmap.h"
#include "decode_status.h"

namespace tavrel::detail {

// Decodes the picture file at `path` as the readers of bmp.h do (the first
// page of a TIFF, else BMP or PNG by signature) into `bmp`.
// Returns kDecoded; kUndecodable when the path is empty or no readable
// regular file, when no decoder accepts it, for a TIFF without pages or whose
// first page cannot be decoded; kTooLarge for a picture beyond the size cap;
// kOutOfMemory when memory runs out. `bmp` is set only with kDecoded.
// Never throws.
DecodeStatus DecodePictureFile(const std::string& path, Bitmap& bmp);

// One plane of the picture file `fnIN`, as BmpToV2UC(fnIN, chan) gives it,
// with the reason of a failure (as DecodePictureFile; kOutOfMemory also when
// the plane cannot be allocated). On kDecoded, `plane` holds the image and
// `layout` the pixel layout of the decoded picture (PixelLayout::Other: a
// layout that is not converted, so the plane is all zeros); otherwise both
// are left as they were. Never throws.
DecodeStatus ReadPicturePlane(const std::string& fnIN, int chan, V2UC& plane, PixelLayout& layout);

}  // namespace tavrel::detail
