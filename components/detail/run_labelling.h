// Run-based connected-component labelling shared by the labelling, the
// component filters and the per-component measures.
//
// A run is a maximal horizontal stretch of foreground pixels of one row. The
// scan labels runs rather than pixels, so every operation of the folder labels
// its input once and then takes its per-component tables from the runs: an
// area is a sum of run lengths, a bounding box a min/max over run ends, and a
// painted output is one fill per run.
#pragma once

#include <cstdint>
#include <vector>

#include "../../containers/containers.h"
#include "../../containers/detail/rows.h"

namespace tavrel::detail {

// The pixels [start, end) of one row, all in the component `label` (1..N).
struct Run {
  int start;
  int end;
  int label;
};

enum class Connectivity { Eight, Four };

// Which byte values are foreground: non-zero (masks), or below 255 (the
// complement of an image, without forming it).
enum class Foreground { NonZero, Below255 };

// The runs of an image and their final labels.
struct RunLabelling {
  int W = 0;                  // length of row 0
  int H = 0;                  // number of rows
  int count = 0;              // N, the number of components
  std::vector<Run> runs;      // row by row, left to right within a row
  std::vector<int> rowStart;  // runs of row y: [rowStart[y], rowStart[y + 1]); H + 1 entries

  const Run* RowBegin(int y) const { return runs.data() + rowStart[y]; }
  const Run* RowEnd(int y) const { return runs.data() + rowStart[y + 1]; }
};

// Labels the foreground of T: components in `conn`, labels 1..N in raster
// order of each component's first pixel. Width and height come from row 0
// and the number of rows; pixels missing from a short row are background and
// pixels beyond W in a long row are ignored. The container form is the rows
// form over T's rows.
RunLabelling LabelRuns(const V2UC& T, Connectivity conn, Foreground fg = Foreground::NonZero);
RunLabelling LabelRuns(const ConstRows<uint8_t>& T, Connectivity conn, Foreground fg = Foreground::NonZero);

// The label image of the foreground of T (non-zero pixels) in `conn`,
// labels as in LabelRuns; N is written to `count`. Holds only two rows of
// runs besides the result and the label table. The rows form writes it into
// out (W x H like T, opened row by row); the container form (LabelCC,
// LabelCC4C) is the rows form over T's rows and a new image.
V2I LabelImage(const V2UC& T, Connectivity conn, int& count);
void LabelImage(const ConstRows<uint8_t>& T, Connectivity conn, int& count, Rows<int>& out);

// Per-label table of N + 1 flags (entry 0 for the background, always 0): 1
// for a component with a pixel in the first or last row or column.
VUC TouchesBorder(const RunLabelling& L);

// Per-component areas: entry k - 1 is the pixel count of component k.
VI Areas(const RunLabelling& L);

// An H x W byte image: `background` outside the runs, table[label] on the
// runs; new, or written into out (W x H like L, opened row by row).
V2UC PaintRuns(const RunLabelling& L, const VUC& table, uint8_t background);
void PaintRuns(const RunLabelling& L, const VUC& table, uint8_t background, Rows<uint8_t>& out);

// An H x W byte image: the values of T on the runs whose label has a non-zero
// keep[label] (N + 1 entries), 0 elsewhere. Pixels of a run that a short row
// of T lacks are 0.
V2UC CopyKeptRuns(const V2UC& T, const RunLabelling& L, const VUC& keep);

// The label image of L: H rows of W, each run filled with its label.
V2I LabelImageOf(const RunLabelling& L);

// I itself when every row is W long (W the length of row 0), else a copy in
// `storage` with every row cut or completed with 0 to W pixels.
const V2UC& Rectangular(const V2UC& I, V2UC& storage);

// A mask made rectangular (see Rectangular) and its run labelling.
struct RectangularLabelling {
  V2UC storage;
  const V2UC& R;  // the mask itself, or its rectangular copy in storage
  const RunLabelling L;
  RectangularLabelling(const V2UC& I, Connectivity conn)
      : R(Rectangular(I, storage)), L(LabelRuns(R, conn)) {}
};

// Bounding box of a component: smallest and largest column and row.
struct Extent {
  int x1, y1, x2, y2;
};

// Per-component bounding boxes: entry k - 1 for component k.
std::vector<Extent> Extents(const RunLabelling& L);

// Smallest and largest value of T over each component (N entries each); T is
// read as 0 where it lacks a pixel of a run.
void GreyRanges(const V2UC& T, const RunLabelling& L, VI& imin, VI& imax);

// The runs of each component, in raster order: the runs of component k are
// L.runs[index[i]], in row row[i], for i in [first[k - 1], first[k]). One
// counting sort.
struct RunsByComponent {
  std::vector<int> first;  // N + 1 entries
  std::vector<int> index;  // one entry per run
  std::vector<int> row;    // the row of each entry of index
  explicit RunsByComponent(const RunLabelling& L);
};

}  // namespace tavrel::detail
