// Ours behind the interface the math benchmarks call (math_ops.h): the
// functions of vector_math.h out of line, as users call them, and the same
// functions inline from vector_math_inline.h, with the value forms that
// the module's operations use.
#ifndef BENCH_MATH_OURS_H
#define BENCH_MATH_OURS_H

#include "math/vector_math.h"
#include "math/vector_math_inline.h"

namespace bench {

// Our functions, as users call them: out of line, from the static library.
struct Ours {
    static const char* Name() { return "ours"; }

    static void TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
        vop::Vec3TransformCoord(out, v, m);
    }
    static void TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
        vop::Vec3TransformNormal(out, v, m);
    }
    static void Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) { vop::Vec3Normalize(out, v); }
    static void Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s) { vop::Vec3Lerp(out, a, b, s); }
    static void Multiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) { vop::MatrixMultiply(out, a, b); }
    static void MultiplyAliased(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
        vop::MatrixMultiply(out, a, b);
    }
    static bool Inverse(D3DXMATRIX* out, const D3DXMATRIX* m) { return vop::MatrixInverse(out, m) != nullptr; }
    static bool IntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* start, const D3DXVECTOR3* end) {
        return vop::PlaneIntersectLine(out, p, start, end) != nullptr;
    }
    // v through View x Projection with the division by w, as the projection
    // operation does it.
    static void Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* view, const D3DXMATRIX* projection) {
        D3DXMATRIX m;
        vop::MatrixMultiply(&m, view, projection);
        vop::Vec3TransformCoord(out, v, &m);
    }
    // v through the inverse of View x Projection (inverted in place, as the
    // unprojection operation does), with the division by w.
    static bool Unproject(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* view,
                          const D3DXMATRIX* projection) {
        D3DXMATRIX m;
        vop::MatrixMultiply(&m, view, projection);
        if (vop::MatrixInverse(&m, &m) == nullptr) return false;
        vop::Vec3TransformCoord(out, v, &m);
        return true;
    }
};

// Our inline forms (vector_math_inline.h), as a caller who wants them
// inlined uses them: the same functions, the same bits, no call.
struct OursInline {
    static const char* Name() { return "inline"; }

    static void TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
        vop::inlined::Vec3TransformCoord(out, v, m);
    }
    static void TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
        vop::inlined::Vec3TransformNormal(out, v, m);
    }
    static void Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) { vop::inlined::Vec3Normalize(out, v); }
    static void Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s) {
        vop::inlined::Vec3Lerp(out, a, b, s);
    }
    static void Multiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
        vop::inlined::MatrixMultiply(out, a, b);
    }
    static void MultiplyAliased(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
        vop::inlined::MatrixMultiply(out, a, b);
    }
    static bool Inverse(D3DXMATRIX* out, const D3DXMATRIX* m) { return vop::inlined::MatrixInverse(out, m) != nullptr; }
    static bool IntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* start, const D3DXVECTOR3* end) {
        return vop::inlined::PlaneIntersectLine(out, p, start, end) != nullptr;
    }
    static void Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* view, const D3DXMATRIX* projection) {
        D3DXMATRIX m;
        vop::inlined::MatrixMultiply(&m, view, projection);
        vop::inlined::Vec3TransformCoord(out, v, &m);
    }
    static bool Unproject(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* view,
                          const D3DXMATRIX* projection) {
        D3DXMATRIX m;
        vop::inlined::MatrixMultiply(&m, view, projection);
        if (vop::inlined::MatrixInverse(&m, &m) == nullptr) return false;
        vop::inlined::Vec3TransformCoord(out, v, &m);
        return true;
    }

    // The value forms the module's operations use, inline only.
    static D3DXVECTOR3 Normalized(const D3DXVECTOR3& v) { return vop::inlined::Vec3Normalized(v); }
    static D3DXVECTOR3 TransformedCoord(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
        return vop::inlined::Vec3TransformedCoord(v, m);
    }
    static D3DXVECTOR3 TransformedNormal(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
        return vop::inlined::Vec3TransformedNormal(v, m);
    }
};

}  // namespace bench

#endif  // BENCH_MATH_OURS_H
