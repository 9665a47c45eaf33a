// Outline lengths and contour chains of the objects of byte masks, and
// Euclidean distances inside components.
//
// Solid object: every outline operation first reduces its input to the
// largest 8-connected component (OnlyTheBiggestCC) with its holes filled
// (BoucheTrou), components/filters.h. BoucheTrou counts every pixel below 255
// as background, so these operations expect binary 0/255 input: pixels of
// the largest component below 255 stay in the solid object only where
// pixels of 255 enclose them, and a component of value 1 throughout leaves
// it empty. Pixels that a short row lacks are background.
//
// Outline: the pixels of the solid object that an erosion by the 3 x 3 cross
// (Erode with SEDisk(1), morphology/erosion.h) removes, that is the object
// pixels with a background pixel among their four edge neighbours inside
// the image. Positions beyond the image are neither object nor background:
// an object pixel on the image edge is an outline pixel only through its
// neighbours inside.
//
// Step weights, chosen by `correction`:
//   straight step a:       1.0         (correction: 0.948)
//   diagonal step b:       sqrt(2.0)   (correction: 1.34)
//   half straight step c:  0.5         (correction: 0.474; Perimetre only)
//
// Walk directions, searched in this order from index 0: (dx, dy) = (1, -1),
// (1, 0), (1, 1), (0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1): up-right,
// right, down-right, down, down-left, left, up-left, up (y grows downwards:
// clockwise on the screen). A walk starts at the first outline pixel in
// raster order, which it leaves unmarked, steps to the first outline
// neighbour not yet visited, marks it, and ends at the first search that
// finds none.
//
// Point lists are V2I with one row {x, y} per point.
#pragma once

#include "../containers/containers.h"

namespace tavrel {

// Walked outline length of the largest object of I.
// The walk searches its neighbours always from direction 0 (it does not
// turn with the outline) and adds b for a diagonal step, a for a straight
// one, and a once more for the final search that finds nothing. A closed
// outline thus gives the length of its chain plus a (a 3 x 3 square 9.0, a
// 5 x 5 square 17.0); a one-pixel-thin line is walked from its first pixel
// to its far end, so a horizontal or vertical line of n pixels gives n * a;
// a single pixel a. A walk that runs into a dead end before the outline is complete
// stops there.
// Returns 0.0 without an outline pixel.
// Cost: a labelling, a hole filling, one pass for the outline and the walk.
double PerimetreFreeman(const V2UC& I, bool correction);

// Outline length of the largest object of I from local configurations.
// Sum over the outline pixels of a value looked up from the code of their
// outline neighbours inside the image (up-left 1, up 2, up-right 4, left 8,
// right 16, down-left 32, down 64, down-right 128): half the step length to
// each neighbour, summed, for the codes of one or two neighbours and for
// three edge neighbours (1.5 a) or two edge neighbours at a right angle with
// the corner opposite their corner (a + b/2); every other code, the isolated
// pixel (code 0) and codes of four or more neighbours included, gives 0. A
// 3 x 3 square gives 4.0, a horizontal line of n pixels (n - 1) * a; along
// the side of a larger rectangle the pixel next to each corner counts 0, so
// an l x l square gives 4 l - 12.
// Returns 0.0 without an outline pixel.
double Perimetre(const V2UC& I, bool correction);

// PerimetreFreeman of every component of I (8-connected, label order).
// Component k is measured alone: its pixels, and no other component's,
// are copied into a cut-out of its bounding box framed by one pixel of 0,
// whose solid object is then walked. A component whose bounding box spans
// 3 columns or rows or fewer (dh <= 2 or dv <= 2 in DiamFerretCC) gets 0.0.
// Returns N entries; empty without object pixels.
// Cost: one labelling of I, then per component the cost of PerimetreFreeman
// on its cut-out: the sum of the bounding-box areas.
VD PerimetreFreemanCC(const V2UC& I, bool correction);

// Perimetre of every component of I, measured as in PerimetreFreemanCC.
VD PerimetreCC(const V2UC& I, bool correction);

// The walked outline of the largest object of I as a point list.
// This walk turns with the outline: after a step in direction d the next
// search begins at direction (d + 5) mod 8 and runs over eight directions;
// the first search begins at 0. The list starts with the start pixel, holds
// every pixel stepped onto, and ends with the last pixel once more (the
// final search). A closed outline begins with the start pixel and ends with
// it twice; an isolated pixel gives that pixel twice. `correction` has no
// effect.
// Returns the single point (-1, -1) without an outline pixel.
V2I PerimetreFreemanListePoints(const V2UC& I, bool correction);

// The walked outline of a one-pixel-thin object as a point list in input
// coordinates: out along the object and back.
// The image is enlarged twice in each direction (every pixel a 2 x 2 block,
// so that a thin line becomes two pixels thick), walked with
// PerimetreFreemanListePoints, and every second point of the walk (the
// first, the third, ...) is halved and kept unless it equals the point kept
// before it. A horizontal line of 3 pixels from (2, 2) gives (2, 2), (3, 2),
// (4, 2), (3, 2), (2, 2).
// Returns no rows without an outline pixel, and for an image too large to
// enlarge (twice its width or height beyond the int range).
V2I PerimetreFreemanFilaireListePoints(const V2UC& _I, bool correction);

// Euclidean distance to the seeds inside every component.
// For every component whose bounding box spans more than 3 columns and 3
// rows (dh > 2 and dv > 2 in DiamFerretCC): the distance of Distance
// (distance/euclidean.h) computed in the component's bounding box from the
// non-zero pixels of Start that lie on the component, written at the
// component's pixels. Only the component's own pixels count: seeds on other
// components inside the box, and those components, play no part. The
// distance runs through the whole box, background included (Distance has
// no support). A component without any seed gets the far value (dh + 1) *
// (dv + 1) at every pixel.
// Returns a V2D of I's size, 0.0 on the background and on the components of
// narrower boxes; all 0.0 when Start does not have I's size (row 0 W long,
// H rows). Pixels that a short row of Start lacks are not seeds.
// Cost: one labelling, and per component a propagation over its box.
V2D DistanceCC(const V2UC& I, const V2UC& Start);

}  // namespace tavrel
