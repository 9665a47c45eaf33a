// Morphological gradient of byte images.
//
// Structuring elements, origins and the border rule are those of erosion.h:
// positions outside the image are ignored, and every pixel's own value takes
// part in both the dilation and the erosion.
#pragma once

#include "../containers/containers.h"

namespace tavrel {

// Morphological gradient by the disk of radius tv: Dilate(I) - Erode(I) with
// SEDisk(tv) and the centred origin, pixel by pixel; every value lies in
// 0 .. 255. SEDisk(1) is the five-pixel cross.
// Returns an image of I's size. A radius of 0 or less (an SE with no rows),
// like every SE with no member, gives zeros: erosion and dilation then both
// return the image. A ragged image (a row whose length differs from row 0)
// gives zeros in the shape of its rows, the difference of two copies of it.
// Cost: one erosion and one dilation (erosion.h) and one pass.
V2UC GradMorpho(const V2UC& I, int tv);

// Morphological gradient by the structuring element ElS with its centred
// origin (-1, -1): Dilate(I) - Erode(I). As above otherwise.
V2UC GradMorpho(const V2UC& I, const V2UC& ElS);

}  // namespace tavrel
