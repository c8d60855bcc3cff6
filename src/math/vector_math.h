// Vector, matrix and plane math of the vector operator.
//
// Conventions:
// - Points and directions are row vectors on the left: p' = p * M.
// - D3DXMATRIX is row-major; element _rc is row r, column c, counted from 1.
//   Rows 1 to 3 are the images of the x, y and z axes, row 4 (_41, _42, _43)
//   is the translation, column 4 (_14, _24, _34, _44) gives the homogeneous w.
//   Transforming by A * B is transforming by A, then by B.
// - A plane (a, b, c, d) holds the points p with a*p.x + b*p.y + c*p.z + d = 0.
// - All arithmetic is float32 in the order each function documents; the
//   module is built with -ffp-contract=off (and SSE2 on 32-bit x86) so that
//   every platform produces the same bits.
// - The one tolerance is epsilon, bit pattern 0x3727C5AC (the float32
//   nearest to 1e-5), with inclusive bounds. The length threshold of
//   Vec3Normalize is 0x2EDBE6FE (epsilon squared in float32).
// - Functions take inputs by pointer, write the output and return it. Every
//   function accepts its output aliased with any input. The two that can
//   fail (MatrixInverse, PlaneIntersectLine) return null and leave the
//   output untouched.
// - vector_math_inline.h has every function as an inline form, with the
//   same bits, for callers who want it inlined.
#ifndef VOP_MATH_VECTOR_MATH_H
#define VOP_MATH_VECTOR_MATH_H

#include <cstddef>

#include "kel/d3dx_types.h"

namespace vop {

// True when a - b lies in [-epsilon, epsilon]; false for a NaN or infinite
// difference.
bool WithinEpsilon(float a, float b);

// (v.x*v.x + v.y*v.y) + v.z*v.z
float Vec3LengthSq(const D3DXVECTOR3* v);

// v scaled by 1/s: one division, three multiplications. v is unchanged.
D3DXVECTOR3 Vec3Divide(const D3DXVECTOR3* v, float s);

// v scaled in place by 1/s; returns v.
D3DXVECTOR3* Vec3DivideInPlace(D3DXVECTOR3* v, float s);

// out.c = (b.c - a.c)*s + a.c for x, y, z in turn; s is not clamped.
D3DXVECTOR3* Vec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s);

// v scaled to unit length; a copy of v when its squared length is within
// epsilon of 1, zero when it is at or below the length threshold (or NaN).
D3DXVECTOR3* Vec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v);

// (v, 1) * m, divided by w unless w is within epsilon of 1.
D3DXVECTOR3* Vec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);

// v * the upper-left 3x3 block of m.
D3DXVECTOR3* Vec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m);

// out = a * b, each element (a_i3*b_3j + a_i1*b_1j) + (a_i2*b_2j + a_i4*b_4j).
// out may be a, b or both; only the last case copies an operand.
D3DXMATRIX* MatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);

// out = inverse of m by cofactors, or null (out untouched) when the
// determinant overflowed or the float32
// reciprocal of the determinant is not finite.
D3DXMATRIX* MatrixInverse(D3DXMATRIX* out, const D3DXMATRIX* m);

// ((p.c*v.z + p.b*v.y) + p.a*v.x) + p.d
float PlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v);

// The point where the unbounded line through start and end meets p, or null
// (out untouched) when the line is parallel or its parameter is not finite.
D3DXVECTOR3* PlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* start,
                                const D3DXVECTOR3* end);

}  // namespace vop

#endif  // VOP_MATH_VECTOR_MATH_H
