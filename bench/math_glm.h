// GLM behind the interface the math benchmarks call (math_ops.h), in its
// default configuration: scalar code on packed types. GLM is column-major,
// so the sixteen floats of a row-major D3DXMATRIX M, read as a glm::mat4,
// are the matrix M^T: a row vector times M is then `G * v`, the product
// A x B is `Gb * Ga`, and the inverse of G is the transpose of the inverse
// of M, which is what lands in memory. Its inverse and normalisation have
// no failure result: they compute through and give infinities or NaN; its
// line-plane intersection, written here, reports a parallel line.
//
// Not to be included where GLM is configured otherwise (math_glm_simd.h):
// the two configurations make other types of the same names.
#ifndef BENCH_MATH_GLM_H
#define BENCH_MATH_GLM_H

#include <cstring>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "math/vector_math.h"

#if GLM_CONFIG_SIMD == GLM_ENABLE
#error "math_glm.h is GLM in its default, scalar configuration"
#endif

namespace bench {

namespace glm_io {

inline glm::mat4 Load(const D3DXMATRIX* m) { return glm::make_mat4(&m->m[0][0]); }
inline glm::vec3 Load(const D3DXVECTOR3* v) { return glm::make_vec3(&v->x); }
inline void Store(D3DXMATRIX* out, const glm::mat4& g) { std::memcpy(&out->m[0][0], glm::value_ptr(g), sizeof(D3DXMATRIX)); }
inline void Store(D3DXVECTOR3* out, const glm::vec3& g) { std::memcpy(&out->x, glm::value_ptr(g), sizeof(D3DXVECTOR3)); }

}  // namespace glm_io

// GLM 0.9.9 in its default configuration.
struct Glm {
    static const char* Name() { return "GLM"; }
    static constexpr bool kReportsParallelLine = true;

    static void TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
        const glm::vec4 h = glm_io::Load(m) * glm::vec4(glm_io::Load(v), 1.0f);
        glm_io::Store(out, glm::vec3(h) / h.w);
    }
    static void TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
        glm_io::Store(out, glm::mat3(glm_io::Load(m)) * glm_io::Load(v));
    }
    static void Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) { glm_io::Store(out, glm::normalize(glm_io::Load(v))); }
    static void Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s) {
        glm_io::Store(out, glm::mix(glm_io::Load(a), glm_io::Load(b), s));
    }
    // Values, not references: out may be a or b.
    static void Multiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
        glm_io::Store(out, glm_io::Load(b) * glm_io::Load(a));
    }
    static void MultiplyAliased(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) { Multiply(out, a, b); }
    static bool Inverse(D3DXMATRIX* out, const D3DXMATRIX* m) {
        glm_io::Store(out, glm::inverse(glm_io::Load(m)));
        return true;
    }
    // GLM offers only a ray test that wants a point on the plane and
    // rejects t <= 0, so the line is written with its vector functions,
    // failing, as that test does, when the line is parallel.
    static bool IntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* start, const D3DXVECTOR3* end) {
        const glm::vec3 n(p->a, p->b, p->c);
        const glm::vec3 s = glm_io::Load(start);
        const glm::vec3 direction = glm_io::Load(end) - s;
        const float den = glm::dot(n, direction);
        if (den == 0.0f) return false;
        const float t = -(glm::dot(n, s) + p->d) / den;
        glm_io::Store(out, s + t * direction);
        return true;
    }
    static void Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* view, const D3DXMATRIX* projection) {
        const glm::mat4 m = glm_io::Load(projection) * glm_io::Load(view);
        const glm::vec4 h = m * glm::vec4(glm_io::Load(v), 1.0f);
        glm_io::Store(out, glm::vec3(h) / h.w);
    }
    static bool Unproject(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* view,
                          const D3DXMATRIX* projection) {
        const glm::mat4 m = glm::inverse(glm_io::Load(projection) * glm_io::Load(view));
        const glm::vec4 h = m * glm::vec4(glm_io::Load(v), 1.0f);
        glm_io::Store(out, glm::vec3(h) / h.w);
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

#endif  // BENCH_MATH_GLM_H
