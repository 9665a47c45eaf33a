// Two-phase volumes: complement, phase count and fraction, elementary
// dilations, two-point covariances and three-point probabilities.
//
// A volume is indexed [z][y][x]; W is the length of row 0 of plane 0, H the
// number of rows of plane 0 and Z the number of planes. A voxel belongs to the
// phase when it is non-zero; the value plays no further role, except in the
// dilations, which take maxima of the values. Voxels that a short row or
// plane lacks count as outside the phase (0); voxels beyond W or H are
// ignored. Results have the sizes W x H x Z. Statistics are VD lists indexed
// by the distance d in voxels from d = 0; all halvings are integer divisions.
// Counts are 64-bit, so volumes of more than 2^31 voxels give exact counts
// and fractions.
//
// Border rule of the dilations: only voxels inside the volume are neighbours.
// Cost: the statistics cost one pass over the volume per distance, on a copy
// packed to one bit per voxel (64 voxels of a row per word and popcount), so
// a full covariance is about n x W x H x Z / 64 word operations; the packed
// copy takes W x H x Z / 8 bytes. The other operations are one pass.
#pragma once

#include "../containers/containers.h"

namespace tavrel {

// Complement of the phase: 255 where I is 0, 0 elsewhere.
V3UC Complementaire(const V3UC& I);

// Number of phase voxels; beyond 2147483647 voxels it saturates at
// 2147483647 (Vv and the statistics count in 64 bits and stay exact).
int Volume(const V3UC& I);

// Volume fraction: number of phase voxels / (W x H x Z); 0.0 for a volume
// without voxels.
double Vv(const V3UC& I);

// Dilation by the voxel and its 6 face neighbours: the maximum of I over
// (x, y, z), (x +- 1, y, z), (x, y +- 1, z) and (x, y, z +- 1) inside the
// volume.
V3UC DilateV6(const V3UC& I);

// Dilation by the 3 x 3 x 3 cube: the maximum of I over (x + i, y + j,
// z + k), i, j, k in {-1, 0, 1}, inside the volume.
V3UC DilateV27(const V3UC& I);

// Two-point covariance along x, y or z. Entry d (d = 0 .. n - 1, n = W / 2,
// H / 2 or Z / 2) is the fraction of the placements of the pair (x, y, z),
// (x + d, y, z) (resp. (x, y + d, z), (x, y, z + d)) inside the volume that
// have both voxels in the phase; the placements number Z H (W - d) (resp.
// Z W (H - d), H W (Z - d)). Entry 0 is Vv. n = 0 gives an empty list.
VD CovW(const V3UC& I);
VD CovH(const V3UC& I);
VD CovZ(const V3UC& I);

// Three-point probability on right-angled isosceles triangles with legs of
// length d in a coordinate plane: entry d is the fraction of the placements
// inside the volume that have all three voxels in the phase.
//   Prob3xOy: (x, y, z), (x + d, y, z), (x, y + d, z); Z (H - d) (W - d)
//             placements; n = min(W / 2, H / 2) entries.
//   Prob3xOz: (x, y, z), (x + d, y, z), (x, y, z + d); (Z - d) H (W - d)
//             placements; n = min(W / 2, Z / 2).
//   Prob3yOz: (x, y, z), (x, y + d, z), (x, y, z + d); (Z - d) (H - d) W
//             placements; n = min(H / 2, Z / 2).
VD Prob3xOy(const V3UC& I);
VD Prob3xOz(const V3UC& I);
VD Prob3yOz(const V3UC& I);

}  // namespace tavrel
