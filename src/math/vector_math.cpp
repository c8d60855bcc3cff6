// Vector, matrix and plane math of the vector operator.
//
// Every function reads its inputs into locals, computes, then writes its
// output, so that the output may be any of the inputs and the compiler can
// keep the values in registers. The order of every float32 operation is part
// of the contract and is written out term by term; the build uses
// -ffp-contract=off so that no multiply-add is fused.
#include "math/vector_math.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

static_assert(std::numeric_limits<float>::is_iec559, "float must be IEEE 754 binary32");
static_assert(sizeof(float) == sizeof(std::uint32_t), "float must be 32 bits");

namespace vop {
namespace {

// The float32 whose bit pattern is bits. Folds to a constant at -O1 and up.
inline float FloatFromBits(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// epsilon: the float32 nearest to 1e-5.
inline float Epsilon() { return FloatFromBits(0x3727C5ACu); }

// -epsilon, the exact negation of epsilon.
inline float NegativeEpsilon() { return FloatFromBits(0xB727C5ACu); }

// Squared-length threshold of Vec3Normalize: epsilon * epsilon in float32,
// 9.9999994e-11.
inline float LengthSqThreshold() { return FloatFromBits(0x2EDBE6FEu); }

// Element (r, c) of m, both counted from 1; all matrix access goes through
// the m[4][4] member of the union.
inline float At(const D3DXMATRIX* m, int r, int c) { return m->m[r - 1][c - 1]; }

}  // namespace

bool WithinEpsilon(float a, float b) {
    const float d = a - b;
    // Both bounds inclusive; every comparison with NaN is false, so a NaN d
    // fails, and an infinite d fails the bound on its side.
    return NegativeEpsilon() <= d && d <= Epsilon();
}

float Vec3LengthSq(const D3DXVECTOR3* v) {
    const float x = v->x;
    const float y = v->y;
    const float z = v->z;
    return (x * x + y * y) + z * z;  // x and y first, then z
}

D3DXVECTOR3 Vec3Divide(const D3DXVECTOR3* v, float s) {
    const float x = v->x;
    const float y = v->y;
    const float z = v->z;
    const float r = 1.0f / s;  // one division; s = 0 gives an infinite r
    return D3DXVECTOR3{x * r, y * r, z * r};
}

D3DXVECTOR3* Vec3DivideInPlace(D3DXVECTOR3* v, float s) {
    *v = Vec3Divide(v, s);
    return v;
}

D3DXVECTOR3* Vec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s) {
    const float ax = a->x;
    const float ay = a->y;
    const float az = a->z;
    const float bx = b->x;
    const float by = b->y;
    const float bz = b->z;
    // (b - a) * s + a, not a*(1 - s) + b*s: s = 1 need not give b exactly.
    out->x = (bx - ax) * s + ax;
    out->y = (by - ay) * s + ay;
    out->z = (bz - az) * s + az;
    return out;
}

D3DXVECTOR3* Vec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    const D3DXVECTOR3 in = *v;
    const float q = Vec3LengthSq(&in);
    if (WithinEpsilon(q, 1.0f)) {
        // Already unit length within tolerance: a plain copy, no rescaling,
        // and no write at all when out is v.
        if (out != v) {
            *out = in;
        }
        return out;
    }
    // Written as !(q > threshold) so that a NaN q also gives zero.
    if (!(q > LengthSqThreshold())) {
        *out = D3DXVECTOR3{0.0f, 0.0f, 0.0f};
        return out;
    }
    // An overflowed q (+inf) gives len = +inf and 1/len = 0, so the result is
    // zero (or NaN for an infinite component), not a unit vector.
    const float len = std::sqrt(q);
    *out = Vec3Divide(&in, len);  // v times the float32 reciprocal of len
    return out;
}

D3DXVECTOR3* Vec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    const float x = v->x;
    const float y = v->y;
    const float z = v->z;
    // Each sum runs x, y, z, then the row-4 term.
    D3DXVECTOR3 p{((x * At(m, 1, 1) + y * At(m, 2, 1)) + z * At(m, 3, 1)) + At(m, 4, 1),
                  ((x * At(m, 1, 2) + y * At(m, 2, 2)) + z * At(m, 3, 2)) + At(m, 4, 2),
                  ((x * At(m, 1, 3) + y * At(m, 2, 3)) + z * At(m, 3, 3)) + At(m, 4, 3)};
    const float w = ((x * At(m, 1, 4) + y * At(m, 2, 4)) + z * At(m, 3, 4)) + At(m, 4, 4);
    // No divide when w is within epsilon of 1. w = 0 is not special: 1/w is
    // infinite, nonzero components become infinities and zeros NaN.
    if (!WithinEpsilon(w, 1.0f)) {
        Vec3DivideInPlace(&p, w);
    }
    *out = p;
    return out;
}

D3DXVECTOR3* Vec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    const float x = v->x;
    const float y = v->y;
    const float z = v->z;
    // Upper-left 3x3 only; row 4 and column 4 are never read.
    const D3DXVECTOR3 n{(x * At(m, 1, 1) + y * At(m, 2, 1)) + z * At(m, 3, 1),
                        (x * At(m, 1, 2) + y * At(m, 2, 2)) + z * At(m, 3, 2),
                        (x * At(m, 1, 3) + y * At(m, 2, 3)) + z * At(m, 3, 3)};
    *out = n;
    return out;
}

namespace {

// One element of a product: (a3*b3 + a1*b1) + (a2*b2 + a4*b4), the terms of
// k = 3 and 1 summed first, then those of k = 2 and 4, then the two sums.
inline float ProductElement(float a1, float a2, float a3, float a4, float b1, float b2, float b3,
                            float b4) {
    return (a3 * b3 + a1 * b1) + (a2 * b2 + a4 * b4);
}

// out = a * b row by row: row i of a is read, then row i of out is
// computed and written. out may be a (writing row i overwrites only the row
// of a already read) but not b.
void MultiplyByRows(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    for (int i = 0; i < 4; ++i) {
        const float a1 = a->m[i][0];
        const float a2 = a->m[i][1];
        const float a3 = a->m[i][2];
        const float a4 = a->m[i][3];
        float row[4];
        for (int j = 0; j < 4; ++j) {
            row[j] = ProductElement(a1, a2, a3, a4, b->m[0][j], b->m[1][j], b->m[2][j],
                                    b->m[3][j]);
        }
        for (int j = 0; j < 4; ++j) {
            out->m[i][j] = row[j];
        }
    }
}

// out = a * b column by column: column j of b is read, then column j of out
// is computed and written. For out the same matrix as b (writing column j
// overwrites only the column of b already read); out must not be a.
void MultiplyByColumns(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    for (int j = 0; j < 4; ++j) {
        const float b1 = b->m[0][j];
        const float b2 = b->m[1][j];
        const float b3 = b->m[2][j];
        const float b4 = b->m[3][j];
        float col[4];
        for (int i = 0; i < 4; ++i) {
            col[i] = ProductElement(a->m[i][0], a->m[i][1], a->m[i][2], a->m[i][3], b1, b2, b3,
                                    b4);
        }
        for (int i = 0; i < 4; ++i) {
            out->m[i][j] = col[i];
        }
    }
}

}  // namespace

D3DXMATRIX* MatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    if (out == b) {
        if (out == a) {
            // out, a and b all one matrix: b is copied so that it survives the
            // row-by-row writes; the only case that copies an operand.
            const D3DXMATRIX copy = *b;
            MultiplyByRows(out, a, &copy);
        } else {
            MultiplyByColumns(out, a, b);
        }
    } else {
        MultiplyByRows(out, a, b);
    }
    return out;
}

D3DXMATRIX* MatrixInverse(D3DXMATRIX* out, const D3DXMATRIX* m) {
    // All of m is read before anything is written, so out may be m.
    const float m11 = At(m, 1, 1), m12 = At(m, 1, 2), m13 = At(m, 1, 3), m14 = At(m, 1, 4);
    const float m21 = At(m, 2, 1), m22 = At(m, 2, 2), m23 = At(m, 2, 3), m24 = At(m, 2, 4);
    const float m31 = At(m, 3, 1), m32 = At(m, 3, 2), m33 = At(m, 3, 3), m34 = At(m, 3, 4);
    const float m41 = At(m, 4, 1), m42 = At(m, 4, 2), m43 = At(m, 4, 3), m44 = At(m, 4, 4);

    // 2x2 minors of columns 3 and 4 (P) and of columns 1 and 2 (Q), rows a < b:
    // P_ab = _a3*_b4 - _b3*_a4, Q_ab = _a1*_b2 - _b1*_a2.
    const float p12 = m13 * m24 - m23 * m14;
    const float p13 = m13 * m34 - m33 * m14;
    const float p14 = m13 * m44 - m43 * m14;
    const float p23 = m23 * m34 - m33 * m24;
    const float p24 = m23 * m44 - m43 * m24;
    const float p34 = m33 * m44 - m43 * m34;
    const float q12 = m11 * m22 - m21 * m12;
    const float q13 = m11 * m32 - m31 * m12;
    const float q14 = m11 * m42 - m41 * m12;
    const float q23 = m21 * m32 - m31 * m22;
    const float q24 = m21 * m42 - m41 * m22;
    const float q34 = m31 * m42 - m41 * m32;

    // Cofactor sums: nij becomes element _ij of the inverse. Each is
    // (first - second) followed by the third term, in the order written.
    const float n11 = (p34 * m22 - p24 * m32) + p23 * m42;
    const float n12 = (p14 * m32 - p13 * m42) - p34 * m12;
    const float n13 = (p24 * m12 - p14 * m22) + p12 * m42;
    const float n14 = (p13 * m22 - p12 * m32) - p23 * m12;
    const float n21 = (p24 * m31 - p23 * m41) - p34 * m21;
    const float n22 = (p34 * m11 - p14 * m31) + p13 * m41;
    const float n23 = (p14 * m21 - p12 * m41) - p24 * m11;
    const float n24 = (p23 * m11 - p13 * m21) + p12 * m31;
    const float n31 = (q34 * m24 - q24 * m34) + q23 * m44;
    const float n32 = (q14 * m34 - q13 * m44) - q34 * m14;
    const float n33 = (q24 * m14 - q14 * m24) + q12 * m44;
    const float n34 = (q13 * m24 - q12 * m34) - q23 * m14;
    const float n41 = (q24 * m33 - q23 * m43) - q34 * m23;
    const float n42 = (q34 * m13 - q14 * m33) + q13 * m43;
    const float n43 = (q14 * m23 - q12 * m43) - q24 * m13;
    const float n44 = (q23 * m13 - q13 * m23) + q12 * m33;

    // Expansion along column 1 of m, from row 4 up to row 1.
    const float det = ((n14 * m41 + n13 * m31) + n12 * m21) + n11 * m11;
    const float r = 1.0f / det;

    // Fails when r is infinite or NaN: det zero, NaN, or so small that its
    // reciprocal overflows. It also fails when det itself overflowed: its
    // reciprocal would be 0 and the "inverse" all zeros or NaN.
    if (!std::isfinite(r) || !std::isfinite(det)) {
        return nullptr;
    }

    // One reciprocal, sixteen multiplications.
    out->m[0][0] = n11 * r;
    out->m[0][1] = n12 * r;
    out->m[0][2] = n13 * r;
    out->m[0][3] = n14 * r;
    out->m[1][0] = n21 * r;
    out->m[1][1] = n22 * r;
    out->m[1][2] = n23 * r;
    out->m[1][3] = n24 * r;
    out->m[2][0] = n31 * r;
    out->m[2][1] = n32 * r;
    out->m[2][2] = n33 * r;
    out->m[2][3] = n34 * r;
    out->m[3][0] = n41 * r;
    out->m[3][1] = n42 * r;
    out->m[3][2] = n43 * r;
    out->m[3][3] = n44 * r;
    return out;
}

float PlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v) {
    // Reversed order: the c term first, then b, then a, then d.
    return ((p->c * v->z + p->b * v->y) + p->a * v->x) + p->d;
}

D3DXVECTOR3* PlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* start,
                                const D3DXVECTOR3* end) {
    const D3DXPLANE plane = *p;
    const D3DXVECTOR3 s = *start;
    const D3DXVECTOR3 e = *end;
    // Normal dot each point, y and z terms first, then x: an order of its
    // own, distinct from PlaneDotCoord's.
    const float ns = (s.y * plane.b + s.z * plane.c) + plane.a * s.x;
    const float ne = (e.y * plane.b + e.z * plane.c) + plane.a * e.x;
    const float den = ns - ne;
    // Parallel line: +0 and -0 both compare equal; a NaN den does not and
    // is caught by the finiteness test of t.
    if (den == 0.0f) {
        return nullptr;
    }
    const float t = PlaneDotCoord(&plane, &s) / den;
    if (!std::isfinite(t)) {
        return nullptr;
    }
    // t is not clamped: the line is unbounded on both sides.
    return Vec3Lerp(out, &s, &e, t);
}

}  // namespace vop
