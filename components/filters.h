// Whole-component filters on byte masks: each keeps or removes entire
// connected components by a global rule. Components are 8-connected, any
// non-zero pixel is object; geometry, numbering and the reading of ragged
// rows follow components/labelling.h. Results have the input's size (H rows
// of W); an image with no rows gives an image with no rows.
// Cost: one run labelling of the input plus one fill per run of the result.
#pragma once

#include "../containers/containers.h"

namespace tavrel {

// Removes the components that touch the image border.
// Result: 255 on every component none of whose pixels lies in the first or
// last row or column, 0 elsewhere (input object values are not carried
// over). An image of one or two rows or columns is all border: all 0.
V2UC BorderKill(const V2UC& T);

// Fills the holes of the objects of I.
// The regions are the 8-connected components of the pixels below 255; a
// region that reaches no border pixel is a hole. Result: 255 on the pixels
// of value 255 and on the holes, 0 on the regions that reach the border.
// Because the regions are 8-connected, two background regions meeting only
// at a corner are one region: a ring opened by a diagonal step is not
// filled. An image without pixels below 255 gives all 255. In a ragged image
// the pixels a short row lacks belong to no region (they are read as in the
// complement 255 - v, where they come out as 0) and give 255.
V2UC BoucheTrou(const V2UC& I);

// Keeps the component of largest area.
// Result: the input values on the largest component (they are not set to
// 255), 0 elsewhere. Among components of equal largest area the lowest label
// wins, that is the one whose first pixel comes first in raster order. An
// image without object pixels gives a copy of I.
V2UC OnlyTheBiggestCC(const V2UC& I);

}  // namespace tavrel
