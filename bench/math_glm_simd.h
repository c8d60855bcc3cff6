// GLM at its strongest behind the interface the math benchmarks call
// (math_ops.h): GLM_FORCE_INTRINSICS with its SSE2 code, and aligned types
// (GLM_FORCE_DEFAULT_ALIGNED_GENTYPES), on which alone that code runs. Its
// vectors of three are not vectorised, so points and directions go in a
// vec4 (w = 1 for a point, 0 for a direction), as its users who want the
// SSE2 code write them: the transforms are the 4 x 4 product (a direction's
// w of 0 takes row 4 out), the normalisation, the interpolation and the
// plane's dot products run on four lanes. The matrices are laid out as in
// math_glm.h (a D3DXMATRIX M read as a glm::mat4 is M^T).
//
// Only for a translation unit that configures GLM so before including any
// GLM header (math_glm_simd.cpp): with these macros GLM makes types of the
// same names as in its default configuration but other layouts, so the two
// configurations never meet in one translation unit, and nothing of GLM
// crosses from this one to another.
#ifndef BENCH_MATH_GLM_SIMD_H
#define BENCH_MATH_GLM_SIMD_H

#if !defined(GLM_FORCE_INTRINSICS) || !defined(GLM_FORCE_DEFAULT_ALIGNED_GENTYPES)
#error "math_glm_simd.h needs GLM_FORCE_INTRINSICS and GLM_FORCE_DEFAULT_ALIGNED_GENTYPES before any GLM header"
#endif

#include <cstring>

#include <glm/glm.hpp>

#include "math/vector_math.h"

static_assert(GLM_CONFIG_SIMD == GLM_ENABLE, "GLM runs its SSE2 code here");
static_assert(alignof(glm::mat4) == 16 && alignof(glm::vec4) == 16, "GLM's types are the aligned ones here");

namespace bench {

namespace glm_simd_io {

inline glm::mat4 Load(const D3DXMATRIX* m) {
    glm::mat4 g;
    std::memcpy(static_cast<void*>(&g), &m->m[0][0], sizeof g);
    return g;
}
inline glm::vec4 Point(const D3DXVECTOR3* v) { return glm::vec4(v->x, v->y, v->z, 1.0f); }
inline glm::vec4 Direction(const D3DXVECTOR3* v) { return glm::vec4(v->x, v->y, v->z, 0.0f); }
inline void Store(D3DXMATRIX* out, const glm::mat4& g) { std::memcpy(&out->m[0][0], static_cast<const void*>(&g), sizeof(D3DXMATRIX)); }
inline void Store(D3DXVECTOR3* out, const glm::vec4& g) { *out = D3DXVECTOR3{g.x, g.y, g.z}; }

}  // namespace glm_simd_io

struct GlmSimd {
    static const char* Name() { return "GLM SIMD"; }
    static constexpr bool kReportsParallelLine = true;

    static void TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
        const glm::vec4 h = glm_simd_io::Load(m) * glm_simd_io::Point(v);
        glm_simd_io::Store(out, h / h.w);
    }
    static void TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
        glm_simd_io::Store(out, glm_simd_io::Load(m) * glm_simd_io::Direction(v));
    }
    // Its normalize() here multiplies by the processor's estimate of the
    // reciprocal square root (_mm_rsqrt_ps, 12 bits: relative errors of
    // 2.6e-4 on these inputs), which is not the same function; the division
    // by the length, each step of it on four lanes, is.
    static void Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
        const glm::vec4 d = glm_simd_io::Direction(v);
        glm_simd_io::Store(out, d / glm::length(d));
    }
    static void Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s) {
        glm_simd_io::Store(out, glm::mix(glm_simd_io::Direction(a), glm_simd_io::Direction(b), s));
    }
    // Values, not references: out may be a or b.
    static void Multiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
        glm_simd_io::Store(out, glm_simd_io::Load(b) * glm_simd_io::Load(a));
    }
    static void MultiplyAliased(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) { Multiply(out, a, b); }
    static bool Inverse(D3DXMATRIX* out, const D3DXMATRIX* m) {
        glm_simd_io::Store(out, glm::inverse(glm_simd_io::Load(m)));
        return true;
    }
    // As in math_glm.h, on four lanes: the normal and the points with w = 0,
    // so that the dot products take no fourth term.
    static bool IntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* start, const D3DXVECTOR3* end) {
        const glm::vec4 n(p->a, p->b, p->c, 0.0f);
        const glm::vec4 s = glm_simd_io::Direction(start);
        const glm::vec4 direction = glm_simd_io::Direction(end) - s;
        const float den = glm::dot(n, direction);
        if (den == 0.0f) return false;
        const float t = -(glm::dot(n, s) + p->d) / den;
        glm_simd_io::Store(out, s + t * direction);
        return true;
    }
    static void Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* view, const D3DXMATRIX* projection) {
        const glm::mat4 m = glm_simd_io::Load(projection) * glm_simd_io::Load(view);
        const glm::vec4 h = m * glm_simd_io::Point(v);
        glm_simd_io::Store(out, h / h.w);
    }
    static bool Unproject(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* view,
                          const D3DXMATRIX* projection) {
        const glm::mat4 m = glm::inverse(glm_simd_io::Load(projection) * glm_simd_io::Load(view));
        const glm::vec4 h = m * glm_simd_io::Point(v);
        glm_simd_io::Store(out, h / h.w);
        return true;
    }

    // The value forms: the same expressions, the result returned.
    static D3DXVECTOR3 Normalized(const D3DXVECTOR3& v) {
        D3DXVECTOR3 out;
        Normalize(&out, &v);
        return out;
    }
    static D3DXVECTOR3 TransformedCoord(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
        D3DXVECTOR3 out;
        TransformCoord(&out, &v, &m);
        return out;
    }
    static D3DXVECTOR3 TransformedNormal(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
        D3DXVECTOR3 out;
        TransformNormal(&out, &v, &m);
        return out;
    }
};

}  // namespace bench

#endif  // BENCH_MATH_GLM_SIMD_H
