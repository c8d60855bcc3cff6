// The inverse of vector_math_inline.h and Eigen's, each compiled alone into
// a function of its own, for bench/mca_inverse.sh: llvm-mca estimates the
// throughput bound of each one's instructions.
#include <Eigen/Core>
#include <Eigen/LU>

#include "math/vector_math_inline.h"

using RowMatrix4 = Eigen::Matrix<float, 4, 4, Eigen::RowMajor>;

extern "C" __attribute__((flatten)) bool OursInverse(D3DXMATRIX* out, const D3DXMATRIX* m) {
    return vop::inlined::MatrixInverse(out, m) != nullptr;
}

extern "C" __attribute__((flatten)) bool EigenInverse(D3DXMATRIX* out, const D3DXMATRIX* m) {
    Eigen::Map<RowMatrix4>(&out->m[0][0]) = Eigen::Map<const RowMatrix4>(&m->m[0][0]).inverse();
    return true;
}
