// Matrix and object queries: codes 17, 20 to 25 and 29.
//
// Each looks up its operands, returns the channel's value unchanged without
// reading any of them if one is missing, and otherwise reads each operand
// once and stores the result.
#include <cmath>

#include "math/vector_math_inline.h"
#include "operations/operands.h"
#include "operations/operations.h"

namespace vop {
namespace {

// The first three elements of row `row` (0 to 3) of matrix operand 0; the
// fourth column is never read.
VOP_STEP D3DXVECTOR3 MatrixRow(Vop_VectorOperator& op, int row) {
    Kel_MatrixChannel* const matrix = FindMatrixOperand(op);
    if (!AllFound(matrix)) return Unchanged(op);
    const D3DXMATRIX m = matrix->GetMatrix();
    return Stored(op, D3DXVECTOR3{m.m[row][0], m.m[row][1], m.m[row][2]});
}

// Length of the first three elements of a row, summed third, second, first.
float RowLength(const D3DXMATRIX& m, int row) {
    const float a = m.m[row][0];
    const float b = m.m[row][1];
    const float c = m.m[row][2];
    return std::sqrt((c * c + b * b) + a * a);
}

}  // namespace

// Vector operand 0 as a direction through the upper-left 3x3 block of
// matrix operand 0: the translation takes no part. The vector is read first.
D3DXVECTOR3 RunTransformNormal(Vop_VectorOperator& op) {
    Vop_VectorChannel* const vector = FindVectorOperand(op, 0);
    Kel_MatrixChannel* const matrix = FindMatrixOperand(op);
    if (!AllFound(vector, matrix)) return Unchanged(op);
    const D3DXVECTOR3 v = vector->GetVector();
    const D3DXMATRIX m = matrix->GetMatrix();
    return Stored(op, inlined::Vec3TransformedNormal(v, m));
}

// Row 4 is the translation, rows 1 to 3 the images of the x, y and z axes.
D3DXVECTOR3 RunMatrixTranslation(Vop_VectorOperator& op) { return MatrixRow(op, 3); }
D3DXVECTOR3 RunMatrixXAxis(Vop_VectorOperator& op) { return MatrixRow(op, 0); }
D3DXVECTOR3 RunMatrixYAxis(Vop_VectorOperator& op) { return MatrixRow(op, 1); }
D3DXVECTOR3 RunMatrixZAxis(Vop_VectorOperator& op) { return MatrixRow(op, 2); }

// The object's vectors are copied as they come; each code calls only its
// own getter.
D3DXVECTOR3 RunObjectFirstVector(Vop_VectorOperator& op) {
    Kel_ObjectChannel* const object = FindObjectOperand(op);
    if (!AllFound(object)) return Unchanged(op);
    return Stored(op, object->GetFirstVector());
}

D3DXVECTOR3 RunObjectSecondVector(Vop_VectorOperator& op) {
    Kel_ObjectChannel* const object = FindObjectOperand(op);
    if (!AllFound(object)) return Unchanged(op);
    return Stored(op, object->GetSecondVector());
}

// The lengths of rows 1 to 3: the matrix's scale along x, y and z, never
// negative.
D3DXVECTOR3 RunMatrixScale(Vop_VectorOperator& op) {
    Kel_MatrixChannel* const matrix = FindMatrixOperand(op);
    if (!AllFound(matrix)) return Unchanged(op);
    const D3DXMATRIX m = matrix->GetMatrix();
    return Stored(op, D3DXVECTOR3{RowLength(m, 0), RowLength(m, 1), RowLength(m, 2)});
}

}  // namespace vop
