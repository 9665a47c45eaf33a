// Structuring elements, and grey-level erosion and dilation of byte images.
//
// Structuring element (SE): a V2UC of h rows of w pixels (w is the length of
// row 0); a pixel is a member when it is non-zero (the makers below write 255
// for members, 0 elsewhere). Only membership matters: erosion and dilation
// are flat. An SE is used with an origin (xc, yc) in SE coordinates, given at
// each call; -1 for either coordinate means the centre along that axis
// (w / 2, h / 2 in integer arithmetic), any other value is taken literally
// and may lie outside the SE. The member at SE column i, row j stands for the
// offset (dx, dy) = (i - xc, j - yc) from the pixel being computed. SE rows
// shorter than row 0 count their missing pixels as non-members.
//
// Border rule of erosion and dilation: positions outside the image are
// ignored (they neither lower nor raise a result), and the pixel's own value
// always takes part, whether or not the SE holds its origin. Connectivity is
// the SE's: there is no other neighbourhood.
#pragma once

#include "../containers/containers.h"

namespace tavrel {

// Disk of radius r: (2r+1) x (2r+1), members where (i - r)^2 + (j - r)^2 <= r^2
// (in double arithmetic). SEDisk(1) is the five-member cross, SEDisk(2) has 13
// members. r <= 0, or a side 2r+1 beyond the int range, gives an SE with no
// rows. Cost: O(r^2).
V2UC SEDisk(int r);

// Horizontal segment of half-length l: (2l+1) x 1, all members. l <= 0 gives
// an SE with no rows.
V2UC SESegment(int l);

// Vertical segment of half-length l: 1 x (2l+1), all members. l <= 0 gives an
// SE with no rows.
V2UC SESegmentVertical(int l);

// Square of half-size l: (2l+1) x (2l+1), all members. l <= 0 gives an SE with
// no rows.
V2UC SECarre(int l);

// Grey-level erosion by a flat SE.
// Result: R(x, y) = min of I(x, y) and of I(x + dx, y + dy) over every SE
// member (dx, dy) whose position lies inside the image (border rule above).
// Expects a rectangular image; any size, SE and origin (an SE larger than the
// image, an off-centre origin or one outside the SE are all handled).
// Returns an image of I's size, never above I.
// Fallbacks: a copy of I for an SE with no rows or no member, an image with
// no pixels, or a ragged image (a row whose length differs from row 0).
// Cost: O(W H (n_runs + n_lengths + log L)) for an SE of n_runs horizontal
// runs, n_lengths distinct run lengths and longest run L (running extrema per
// run length, then one lookup per run): it grows with the SE's height, not its
// area. A rectangle of h rows costs O(W H (h + log L)); an SE of a few members
// (SEDisk(1)) one fused pass. Scratch: about n_lengths x SE height rows.
V2UC Erode(const V2UC& I, const V2UC& SE, int xcSE, int ycSE);

// Grey-level dilation by a flat SE: as Erode with the maximum for the
// minimum, over the same offsets (the SE is not mirrored). Never below I.
V2UC Dilate(const V2UC& I, const V2UC& SE, int xcSE, int ycSE);

}  // namespace tavrel
