// Marker-controlled watershed by flooding (LPE), in two and three dimensions,
// and its hierarchical queue.
//
// A relief is flooded level by level from labelled markers; each marker label
// L grows a catchment basin, and where two basins meet the flooding draws a
// watershed line. The result is a byte image (volume) with 255 on the line
// pixels and 0 elsewhere; the marker argument is rewritten with the basin of
// every pixel, as each overload states.
//
// Relief: only the order of the values matters. Every value is replaced by its
// level number, its rank among the distinct values present (the smallest
// becomes 0), whatever its sign. Byte reliefs are widened, double reliefs
// truncated toward zero to ints (beyond the int range they saturate; NaN
// counts as 0).
//
// Markers: a value L from 1 to 1073741823 marks a pixel of marker L; several
// pixels, connected or not, may carry the same L. 0, negative values and
// values above 1073741823 (whose codes would not fit an int) count as
// unlabelled.
//
// Label codes, those of the flooding, which the int-marker overloads leave in
// their marker argument: 0 untouched, 2L - 1 queued for basin L, 2L settled
// in basin L, -1 conflict. After the call every pixel holds a settled code
// 2L (line pixels included); decoding (code + 1) / 2 gives L.
//
// Connectivity: 8 neighbours in two dimensions, 26 in three, visited in this
// order, which fixes every tie-break: row by row from y - 1 to y + 1 and x - 1
// to x + 1 within a row (in three dimensions plane by plane from z - 1 to
// z + 1 first), the pixel itself skipped. Border rule: only positions inside
// the image are neighbours.
//
// The flooding, in terms of its results:
// - The markers are pushed onto the stacks of their levels in raster order;
//   each stack is last-in first-out, so on a plateau the basin of the marker
//   served last floods depth first.
// - A pixel reached from a lower level waits at its own level. A pixel reached
//   from its own level or above (plateaus, hollows without a marker reached
//   over a pass) waits at the late level instead, served as soon as the
//   current relief level runs dry, before any higher relief level.
// - A pixel queued for another basin and reached at the same level (its own,
//   or the same late wave) becomes a line pixel at once and still floods its
//   own basin; one reached at a different level becomes a conflict pixel: it
//   is never expanded, becomes a line pixel and takes the basin of the last
//   neighbour, in the order above, that holds a basin code.
// - Consequences kept on purpose: a marker lying above the level at which a
//   neighbouring basin floods can be claimed by it (it becomes a line pixel
//   and changes basin); of two touching markers with different labels, one
//   pixel becomes a line pixel.
// - Pixels sealed off from every basin by a closed ring of conflict pixels
//   (which never expand) get a basin from a final breadth-first pass: it
//   starts from every pixel holding a basin code, in raster order, and each
//   pixel takes the basin of the neighbour it is first reached from, in the
//   order above. They do not become line pixels. Where no pixel is sealed off
//   this pass changes nothing.
//
// Examples on one row, markers 1 and 2 at the two ends (decoded markers):
//   relief [0 1 2 3 2 1 0]: line at x = 3, basins [1 1 1 2 2 2 2];
//   relief [0 1 1 0]: line at x = 2, basins [1 1 2 2];
//   relief [2 2 2 2 2]: line at x = 3, basins [1 1 1 2 2].
//
// Degenerate inputs: each overload states its size check and fallback. With
// no marker at all the result has no rows (planes) and the marker argument is
// left unchanged. Images whose padded size ((W + 2) (H + 2), or (W + 2) (H +
// 2) (Z + 2) for volumes) reaches 2^31 give the same empty result and leave the
// markers unchanged. The relief argument is never modified.
//
// Cost: O(N + R) for N pixels and R distinct relief values, plus the level
// numbering (a 256-entry table for bytes; for ints and doubles a table over
// the value range when it is at most the pixel count, else a sort). Working
// memory besides the inputs and outputs: 9 bytes per pixel when the labels
// stay below 16384 and R below 32766 (a label code and a level of 2 bytes
// each, a line flag, one queue slot), 13 bytes per pixel otherwise (4-byte
// codes and levels), on buffers padded by one pixel on every side; plus 8
// bytes per distinct relief value and 4 per conflict pixel.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "../containers/containers.h"

namespace tavrel {

// Hierarchical queue of the flooding: levels 0 .. levels - 1, each a
// last-in first-out stack of positions (flat indices into the padded working
// images of the flooding).
// - Relief levels 0 .. R - 1 (R = counts.size()): level l receives at most
//   counts[l] positions over the queue's life.
// - The late level `late` (R <= late < levels) shares their space: it holds
//   positions while the relief levels below the lowest non-empty one (which a
//   flooding has emptied for good) leave room for them.
// - Every other level from R up is a stack of its own, without limit.
// The flooding never meets these limits: a pixel is queued once at its own
// relief level or at the late level, and it waits at the late level only
// once the flood has reached its relief level. Push refuses (and returns
// false) rather than overwrite a position when a limit would be passed, or
// when the level does not exist.
// Memory: 4 bytes per counted position and 8 per relief level. The
// constructor throws std::length_error when the counts add up to 2^32 - 1 or
// more (positions are 32-bit).
class FAH {
 public:
  // An empty queue without levels.
  FAH() = default;
  // A queue of `levels` levels, of which the first counts.size() are relief
  // levels with the given counts and `late` is the late level (-1: none).
  FAH(std::vector<uint32_t> counts, int late, int levels);
  // A copy of `other`: the same levels holding the same positions.
  FAH(const FAH& other);
  FAH& operator=(const FAH& other);
  FAH(FAH&&) noexcept = default;
  FAH& operator=(FAH&&) noexcept = default;

  // The number of levels.
  int Levels() const { return levels_; }

  // True when the stack of `level` holds no position (and for a level that
  // does not exist).
  bool Empty(int level) const {
    if (level >= 0 && level < relief_) return top_[level] == bound_[level + 1];
    if (IsLate(level)) return lateTop_ == 0;
    if (level >= relief_ && level < levels_) return other_[level - relief_].empty();
    return true;
  }

  // Pushes p onto the stack of `level`; false when refused (see above).
  bool Push(int level, uint32_t p) {
    if (level >= 0 && level < relief_) {
      const uint32_t t = top_[level];
      if (t == bound_[level] || t <= lateTop_) return false;
      slots_[--top_[level]] = p;
      if (level < low_) low_ = level;
      return true;
    }
    if (IsLate(level)) {
      if (lateTop_ >= top_[low_]) return false;
      slots_[lateTop_++] = p;
      return true;
    }
    if (level >= relief_ && level < levels_) {
      other_[level - relief_].push_back(p);
      return true;
    }
    return false;
  }

  // Pushes p onto relief level `level` when `raise` holds, else onto the late
  // level, under the same limits as Push, without a branch on `raise` (the
  // flooding's choice for every pixel it claims). False when refused, or when
  // `level` is not a relief level or the queue has no late level.
  [[gnu::always_inline]] bool PushRaisedOrLate(int level, bool raise, uint32_t p) {
    if (static_cast<unsigned>(level) >= static_cast<unsigned>(relief_) || late_ < 0) return false;
    const uint32_t t = top_[level], late = lateTop_;
    const bool room = raise ? (t > bound_[level]) & (t > late) : late < top_[low_];
    if (!room) return false;
    slots_[raise ? t - 1 : late] = p;
    top_[level] = t - raise;
    lateTop_ = late + !raise;
    low_ = raise & (level < low_) ? level : low_;
    return true;
  }

  // The position `depth` places below the top of the stack of `level` (0:
  // the top), without taking it; kNone when the stack holds no such position.
  uint32_t Peek(int level, uint32_t depth) const {
    if (level >= 0 && level < relief_)
      return bound_[level + 1] - top_[level] > depth ? slots_[top_[level] + depth] : kNone;
    if (IsLate(level)) return lateTop_ > depth ? slots_[lateTop_ - 1 - depth] : kNone;
    if (level >= relief_ && level < levels_) {
      const std::vector<uint32_t>& stack = other_[level - relief_];
      return stack.size() > depth ? stack[stack.size() - 1 - depth] : kNone;
    }
    return kNone;
  }

  // What Peek and Pop give when there is no position.
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  // Serves `level` until it is empty: takes the position p at the top of its
  // stack and calls visit(p, ahead), where ahead is what Peek(level, depth)
  // gives once p is taken, then again. visit may push onto any level,
  // `level` included; the positions it pushes there are served in turn.
  // The same as Pop and Peek in a loop, without their choice of the kind of
  // level at every call (the flooding serves every pixel so). Nothing
  // happens for a level that does not exist.
  template <class Visit>
  void Serve(int level, uint32_t depth, Visit&& visit) {
    if (level >= 0 && level < relief_) {
      const uint32_t end = bound_[level + 1];
      for (uint32_t t; (t = top_[level]) != end;) {
        const uint32_t p = slots_[t];
        top_[level] = ++t;
        if (t == end && level == low_)
          while (low_ < relief_ && top_[low_] == bound_[low_ + 1]) ++low_;
        visit(p, end - t > depth ? slots_[t + depth] : kNone);
      }
    } else if (IsLate(level)) {
      while (lateTop_ != 0) {
        const uint32_t p = slots_[--lateTop_];
        visit(p, lateTop_ > depth ? slots_[lateTop_ - 1 - depth] : kNone);
      }
    } else if (level >= relief_ && level < levels_) {
      std::vector<uint32_t>& stack = other_[level - relief_];
      while (!stack.empty()) {
        const uint32_t p = stack.back();
        stack.pop_back();
        visit(p, stack.size() > depth ? stack[stack.size() - 1 - depth] : kNone);
      }
    }
  }

  // Takes the position at the top of the stack of `level`; kNone when it is
  // empty.
  uint32_t Pop(int level) {
    if (Empty(level)) return kNone;
    if (level < relief_) {
      const uint32_t p = slots_[top_[level]++];
      if (level == low_)
        while (low_ < relief_ && top_[low_] == bound_[low_ + 1]) ++low_;
      return p;
    }
    if (IsLate(level)) return slots_[--lateTop_];
    std::vector<uint32_t>& stack = other_[level - relief_];
    const uint32_t p = stack.back();
    stack.pop_back();
    return p;
  }

 private:
  // Whether `level` is the late level (a queue without one has late_ = -1).
  bool IsLate(int level) const { return level == late_ && late_ >= 0; }

  // Relief stacks grow down from bound_[l + 1], the late stack up from 0;
  // allocated without a first fill, a slot is read only once written.
  std::unique_ptr<uint32_t[]> slots_;
  std::vector<uint32_t> bound_;  // relief level l owns the slots bound_[l] .. bound_[l + 1] - 1
  // Lowest occupied slot of relief level l (bound_[l + 1] when empty); one
  // more entry, top_[R], holds the number of slots, so that top_[low_] bounds
  // the late stack whether a relief level is non-empty or not.
  std::vector<uint32_t> top_;
  std::vector<std::vector<uint32_t>> other_;  // levels R .. levels - 1 (the late one unused)
  uint32_t lateTop_ = 0;
  int relief_ = 0, late_ = -1, levels_ = 0;
  int low_ = 0;  // lowest non-empty relief level, relief_ when none
};

// The lowest level l with N <= l < Nmax whose stack in FAH is not empty, or -1
// when there is none (in particular when N >= Nmax). Levels beyond the queue's
// are empty. Cost: one test per level scanned.
int ProchaineF(const FAH& FAH, int N, int Nmax);

// Two-dimensional watershed of an int relief from int markers.
// Expects G and label of the same size. Returns the W x H line image.
// Markers after the call: the label codes (settled codes 2L).
// Fallbacks: an image with no rows, markers unchanged, when W or H is 0,
// when the sizes differ or either image is ragged, or without any marker.
V2UC LPE(V2I G, V2I& label);

// Byte relief, byte markers. Markers after the call: each pixel := (code + 1)
// / 2, the basin label (a basin labelled 255 comes back as 255).
// Fallback: a copy of label when the heights or the widths differ or either
// image is ragged; as the int core otherwise.
V2UC LPE(const V2UC& G, V2UC& label);

// Int relief, byte markers. Markers after the call: each pixel := ((code + 1)
// / 2) mod 255, so a basin labelled 255 comes back as 0.
// Fallback: a copy of label when the heights or the widths differ or either
// image is ragged; as the int core otherwise.
V2UC LPE(const V2I& G, V2UC& label);

// Byte relief, int markers. Markers after the call: the label codes.
// Fallback: an image with no rows, markers unchanged, when the heights or the
// widths differ or either image is ragged; as the int core otherwise.
V2UC LPE(const V2UC& G, V2I& label);

// Double relief (truncated toward zero, see above), int markers. Markers
// after the call: the label codes. Fallbacks as for the byte relief.
V2UC LPE(const V2D& G, V2I& label);

// Three-dimensional watershed of an int relief from int markers (26
// neighbours). Returns the W x H x Z line volume. Markers after the call: the
// label codes.
// Fallbacks: a volume with no planes, markers unchanged, when W, H or Z is
// 0, when the widths, heights or numbers of planes differ or either volume is
// ragged, or without any marker.
V3UC LPE(V3I G, V3I& label);

// Byte relief, byte markers, in three dimensions. Markers after the call:
// each voxel := (code + 1) / 2.
// Fallback: a copy of label when the numbers of planes, the heights or the
// widths differ or either volume is ragged; as the int core otherwise.
V3UC LPE(const V3UC& G, V3UC& label);

// Double relief (truncated toward zero), byte markers, in three dimensions.
// Markers after the call: each voxel := (code + 1) / 2.
// Fallback: a volume with no planes, markers unchanged, when the sizes differ
// or either volume is ragged; as the int core otherwise.
V3UC LPE(const V3D& G, V3UC& label);

}  // namespace tavrel
