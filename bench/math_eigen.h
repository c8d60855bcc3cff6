// Eigen behind the interface the math benchmarks call (math_ops.h), with
// its default SSE2 vectorisation. Eigen reads the sixteen floats through a
// row-major Map, so the matrix is M itself and a row vector times M is
// `v * M`. Its inverse, normalisation and line-plane intersection have no
// failure result: they compute through and give infinities or NaN.
#ifndef BENCH_MATH_EIGEN_H
#define BENCH_MATH_EIGEN_H

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <Eigen/LU>

#include "math/vector_math.h"

namespace bench {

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

#endif  // BENCH_MATH_EIGEN_H
