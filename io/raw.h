// Raw volumes and picture lists: the two plain forms in which volumes are
// exchanged.
//
// A raw file has no header, padding or trailer: only the values, plane after
// plane (z from 0), row after row (y from 0), column after column (x from 0);
// the value of (x, y, z) stands at element index (z x H + y) x W + x. Bytes
// take 1 byte, unsigned integers 4 bytes little-endian, doubles 8 bytes
// IEEE 754 binary64 little-endian, whatever the host. The size is carried in
// the file name: base name, "-W-H-Z", ".raw" (scan-256-256-100.raw). The
// element type is not stored: it is the file length divided by W x H x Z.
//
// Folder arguments are paths whose folder is the part before the last "/": a
// folder is given as the path of a file inside it or as the folder's path
// followed by "/" (a folder path without a trailing "/" designates its parent
// folder). A path without "/" designates the current folder.
//
// Writers create a temporary file beside the target and rename it over the
// target once it is complete: a failed write leaves an existing file intact.
// They read W from row 0 of plane 0, H from the rows of plane 0 and Z from
// the planes; a shorter row or plane is written as zeros beyond its end, a
// longer one is cut.
#pragma once

#include <string>

#include "../containers/containers.h"

namespace tavrel {

// Bytes per value of the raw file `fnIN` holding W x H x Z values: its length
// divided by W x H x Z (integer division, lengths of any size).
// Returns 0 when no file exists, when `W`, `H` or `Z` is not above 0, or when
// the file is shorter than W x H x Z bytes; at most 2147483647.
// Cost: one query of the file's length.
int RawType(const std::string& fnIN, int W, int H, int Z);

// RawType with W, H and Z read from the name of `fnIN` (name-W-H-Z.raw; each
// field read as a number, its sign dropped). 0 when the name, without folder
// and last extension, does not end in three "-"-separated fields, or when a
// field is not a number.
int RawType(const std::string& fnIN);

// The byte volume of W x H x Z values stored in `fnIN`. Empty unless the file
// exists and RawType(fnIN, W, H, Z) is 1 (bytes beyond the volume are not
// read), and when the file cannot be read in full; never a partial volume.
// Cost: one sequential read of W x H x Z bytes.
V3UC RawToV3UC(const std::string& fnIN, int W, int H, int Z);

// The byte volume with W, H and Z read from the name of `fnIN` (as RawType).
V3UC RawToV3UC(const std::string& fnIN);

// The unsigned-integer volume of W x H x Z little-endian values stored in
// `fnIN`. Empty unless the file exists and RawType(fnIN, W, H, Z) is 4, and
// when the file cannot be read in full.
// Cost: one sequential read of 4 x W x H x Z bytes.
V3UI RawToV3UI(const std::string& fnIN, int W, int H, int Z);

// The unsigned-integer volume with W, H and Z read from the name of `fnIN`.
V3UI RawToV3UI(const std::string& fnIN);

// Writes the volume `IM` as a raw file. When `indicWHZ` is true the file is
// the folder of `fnOUT` + "/" + the name of `fnOUT` without extension +
// "-W-H-Z.raw"; otherwise `fnOUT` itself. Returns true; false (nothing
// written) for a volume without planes, rows or columns.
// Throws FileError when the file cannot be written.
// Cost: one sequential write, in chunks of about 1 MiB.
bool V3UCToRaw(const V3UC& IM, const std::string& fnOUT, bool indicWHZ);
bool V3UIToRaw(const V3UI& IM, const std::string& fnOUT, bool indicWHZ);
bool V3DToRaw(const V3D& IM, const std::string& fnOUT, bool indicWHZ);

// Writes each plane z of `I` as a grey 24-bit BMP (io/bmp.h, the plane in all
// three components) named `BaseName` + z in at least four digits + ".bmp"
// (slice0007.bmp; an index of five digits keeps all five) in the folder of
// `_dir`. Returns true once every plane is written; false (nothing written)
// for a volume without planes, rows or columns; false when a plane cannot be
// written (the folder is missing, a folder holds the plane's name, the disk
// is full): the planes written before it stay, no later plane is written.
// Cost: one BMP write per plane.
bool V3UCToBmpList(const V3UC& I, const std::string& _dir, const std::string& BaseName);

// The byte volume made of the pictures in the folder of `_dir`: the entries
// whose extension is exactly ".bmp", ".tif" or ".TIF" (case-sensitive;
// sub-folders skipped), in the order of their names, each read as the mean of
// its colour components (BmpToV2UC with `chan` 3; the index of a palette
// picture). Plane k is the k-th picture. Empty when there is no such picture,
// when their sizes differ, or on any error (listing or reading); never throws.
// Cost: one folder listing and one decoding per picture.
V3UC BmpListToV3UC(const std::string& _dir);

}  // namespace tavrel
