// The same math three ways, behind one interface on our types: our
// functions, GLM and Eigen. The peers read the same memory as ours:
//
// - GLM is column-major, so the sixteen floats of a row-major D3DXMATRIX M,
//   read as a glm::mat4, are the matrix M^T. A row vector times M is then
//   `G * v`, the product A x B is `Gb * Ga`, and the inverse of G is the
//   transpose of the inverse of M, which is what lands in memory.
// - Eigen reads them through a row-major Map, so the matrix is M itself and
//   a row vector times M is `v.transpose() * M`.
//
// Where a peer has no failure result (GLM's and Eigen's inverse, Eigen's
// line-plane intersection, both normalisations at zero length) it computes
// through and gives infinities or NaN; only ours and the GLM intersection
// report a failure.
#ifndef BENCH_MATH_PEERS_H
#define BENCH_MATH_PEERS_H

#include <cstring>

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <Eigen/LU>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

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
};

namespace glm_io {

inline glm::mat4 Load(const D3DXMATRIX* m) { return glm::make_mat4(&m->m[0][0]); }
inline glm::vec3 Load(const D3DXVECTOR3* v) { return glm::make_vec3(&v->x); }
inline void Store(D3DXMATRIX* out, const glm::mat4& g) { std::memcpy(&out->m[0][0], glm::value_ptr(g), sizeof(D3DXMATRIX)); }
inline void Store(D3DXVECTOR3* out, const glm::vec3& g) { std::memcpy(&out->x, glm::value_ptr(g), sizeof(D3DXVECTOR3)); }

}  // namespace glm_io

// GLM 0.9.9 in its default configuration.
struct Glm {
    static const char* Name() { return "GLM"; }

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
};

namespace eigen_io {

using RowMatrix4 = Eigen::Matrix<float, 4, 4, Eigen::RowMajor>;
using ConstMatrixMap = Eigen::Map<const RowMatrix4>;
using MatrixMap = Eigen::Map<RowMatrix4>;
using ConstVectorMap = Eigen::Map<const Eigen::RowVector3f>;
using VectorMap = Eigen::Map<Eigen::RowVector3f>;

inline ConstMatrixMap Map(const D3DXMATRIX* m) { return ConstMatrixMap(&m->m[0][0]); }
inline MatrixMap Map(D3DXMATRIX* m) { return MatrixMap(&m->m[0][0]); }
inline ConstVectorMap Map(const D3DXVECTOR3* v) { return ConstVectorMap(&v->x); }
inline VectorMap Map(D3DXVECTOR3* v) { return VectorMap(&v->x); }

}  // namespace eigen_io

// Eigen 3.4 with its default SSE2 vectorisation.
struct Eig {
    static const char* Name() { return "Eigen"; }

    static void TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
        const Eigen::RowVector4f h = eigen_io::Map(v).homogeneous() * eigen_io::Map(m);
        eigen_io::Map(out) = h.hnormalized();
    }
    static void TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
        eigen_io::Map(out).noalias() = eigen_io::Map(v) * eigen_io::Map(m).topLeftCorner<3, 3>();
    }
    static void Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) { eigen_io::Map(out) = eigen_io::Map(v).normalized(); }
    // Eigen has no interpolation of vectors: the expression, as its users
    // write it.
    static void Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s) {
        eigen_io::Map(out) = (eigen_io::Map(b) - eigen_io::Map(a)) * s + eigen_io::Map(a);
    }
    static void Multiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
        eigen_io::Map(out).noalias() = eigen_io::Map(a) * eigen_io::Map(b);
    }
    // Eigen assumes that a product aliases its destination and evaluates it
    // into a temporary first.
    static void MultiplyAliased(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
        eigen_io::Map(out) = eigen_io::Map(a) * eigen_io::Map(b);
    }
    static bool Inverse(D3DXMATRIX* out, const D3DXMATRIX* m) {
        eigen_io::Map(out) = eigen_io::Map(m).inverse();
        return true;
    }
    // The plane a x + b y + c z + d = 0 and the line start + t (end - start).
    static bool IntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* start, const D3DXVECTOR3* end) {
        const Eigen::Hyperplane<float, 3> plane(Eigen::Vector3f(p->a, p->b, p->c), p->d);
        const Eigen::Vector3f s(start->x, start->y, start->z);
        const Eigen::Vector3f e(end->x, end->y, end->z);
        const Eigen::ParametrizedLine<float, 3> line(s, e - s);
        eigen_io::Map(out) = line.intersectionPoint(plane).transpose();
        return true;
    }
    static void Project(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* view, const D3DXMATRIX* projection) {
        const eigen_io::RowMatrix4 m = eigen_io::Map(view) * eigen_io::Map(projection);
        const Eigen::RowVector4f h = eigen_io::Map(v).homogeneous() * m;
        eigen_io::Map(out) = h.hnormalized();
    }
    static bool Unproject(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* view,
                          const D3DXMATRIX* projection) {
        const eigen_io::RowMatrix4 m = (eigen_io::Map(view) * eigen_io::Map(projection)).inverse();
        const Eigen::RowVector4f h = eigen_io::Map(v).homogeneous() * m;
        eigen_io::Map(out) = h.hnormalized();
        return true;
    }
};

}  // namespace bench

#endif  // BENCH_MATH_PEERS_H
