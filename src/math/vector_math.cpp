// The math of vector_math.h out of line: each function is its inline form
// (vector_math_inline.h) compiled here once.
#include "math/vector_math.h"

#include "math/vector_math_inline.h"

namespace vop {

// Gives callers linkable, stateless versions of the math; pointers pass through unchanged, so the
// inlined form selected when this is compiled, SSE2 or scalar, decides aliasing and null results.
bool WithinEpsilon(float a, float b) { return inlined::WithinEpsilon(a, b); }

float Vec3LengthSq(const D3DXVECTOR3* v) { return inlined::Vec3LengthSq(v); }

D3DXVECTOR3 Vec3Divide(const D3DXVECTOR3* v, float s) { return inlined::Vec3Divide(v, s); }

D3DXVECTOR3* Vec3DivideInPlace(D3DXVECTOR3* v, float s) { return inlined::Vec3DivideInPlace(v, s); }

// Rounding can lose b even at s = 1: a.x = 1e8 and b.x = 1 give 0.
D3DXVECTOR3* Vec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s) {
    return inlined::Vec3Lerp(out, a, b, s);
}

D3DXVECTOR3* Vec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) { return inlined::Vec3Normalize(out, v); }

D3DXVECTOR3* Vec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    return inlined::Vec3TransformCoord(out, v, m);
}

D3DXVECTOR3* Vec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    return inlined::Vec3TransformNormal(out, v, m);
}

D3DXMATRIX* MatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    return inlined::MatrixMultiply(out, a, b);
}

// A matrix that scales one axis by 0 has determinant 0, so callers must test for null.
D3DXMATRIX* MatrixInverse(D3DXMATRIX* out, const D3DXMATRIX* m) { return inlined::MatrixInverse(out, m); }

// This is a distance only for a unit normal: plane (0, 2, 0, -4) and y = 3 give 2, not 1.
float PlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v) { return inlined::PlaneDotCoord(p, v); }

// The hit may lie outside the segment: plane y = 0, start y = 2 and end y = 1 give t = 2.
D3DXVECTOR3* PlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* start,
                                const D3DXVECTOR3* end) {
    return inlined::PlaneIntersectLine(out, p, start, end);
}

}  // namespace vop
