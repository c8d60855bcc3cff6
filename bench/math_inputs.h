// The inputs of the math benchmarks, drawn from the fixed generator: 3D
// points and directions, affine and projective matrices, 4D rotations,
// cameras (a look-at view and a perspective projection) and planes with
// lines. About one input in sixteen takes a failure path: a singular
// matrix, a line parallel to its plane, a vector too short to normalise.
#ifndef BENCH_MATH_INPUTS_H
#define BENCH_MATH_INPUTS_H

#include <cstdint>

#include "math/vector_math.h"
#include "pcg.h"

namespace bench {

D3DXMATRIX Identity();

// A rotation (from a random unit quaternion), a scale in [0.5, 2) per axis
// and a translation in [-4, 4) per axis; column 4 is (0, 0, 0, 1).
D3DXMATRIX RandomAffine(Pcg32& rng);
// An affine matrix with a column 4 that gives w in about [0.7, 3.3] for
// points in [-2, 2)^3.
D3DXMATRIX RandomProjective(Pcg32& rng);
// A 4D rotation: no element is zero, every row and column has unit length,
// so repeated products in place neither grow nor shrink.
D3DXMATRIX RandomOrthonormal(Pcg32& rng);
// Sixteen elements uniform in [-2, 2).
D3DXMATRIX RandomGeneral(Pcg32& rng);
// A matrix whose float32 determinant has no finite reciprocal: a zero row,
// a zero column, or 1e-10 on the diagonal (determinant about 1e-40).
D3DXMATRIX RandomSingular(Pcg32& rng);

D3DXVECTOR3 RandomPoint(Pcg32& rng, float extent);
// A unit direction, uniform on the sphere.
D3DXVECTOR3 RandomDirection(Pcg32& rng);

struct Camera {
    D3DXMATRIX view;
    D3DXMATRIX projection;
    D3DXVECTOR3 eye;
    D3DXVECTOR3 at;
};
// A left-handed look-at view and perspective projection (row vectors):
// field of view in [pi/6, pi/2), aspect in [1, 2), near in [0.5, 2), far in
// [20, 100).
Camera RandomCamera(Pcg32& rng);
// The same with a projection whose depth column is zero: View x Projection
// has no inverse.
Camera RandomSingularCamera(Pcg32& rng);

// v as a function returns it, and value stored by a function it is passed
// to: out of line in a translation unit of their own, so that no loop
// inlines them (the value forms' benchmarks, math_ops.h).
D3DXVECTOR3 Fetched(const D3DXVECTOR3& v);
void Delivered(D3DXVECTOR3* out, D3DXVECTOR3 value);

// True on about one draw in sixteen.
inline bool OneInSixteen(Pcg32& rng) { return rng.Below(16u) == 0u; }

}  // namespace bench

#endif  // BENCH_MATH_INPUTS_H
