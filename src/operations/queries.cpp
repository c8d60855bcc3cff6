// Matrix and object queries: codes 17, 20 to 25 and 29.
//
// Each looks up its operands, returns the channel's value unchanged without
// reading any of them if one is missing, and otherwise reads each operand
// once and stores the result.
#include <cmath>

#include "operations/operands.h"
#include "operations/operations.h"

namespace vop {
namespace {

// The first three elements of row `row` (0 to 3) of matrix operand 0; the
// fourth column is never read.
Outcome MatrixRow(Vop_VectorOperator& op, D3DXVECTOR3& result, int row) {
    Kel_MatrixChannel* const matrix = FindMatrixOperand(op);
    if (!AllFound(matrix)) return Outcome::Unchanged;
    const D3DXMATRIX m = matrix->GetMatrix();
    result.x = m.m[row][0];
    result.y = m.m[row][1];
    result.z = m.m[row][2];
    return Outcome::Stored;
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
Outcome RunTransformNormal(Vop_VectorOperator& op, D3DXVECTOR3& result) {
    Vop_VectorChannel* const vector = FindVectorOperand(op, 0);
    Kel_MatrixChannel* const matrix = FindMatrixOperand(op);
    if (!AllFound(vector, matrix)) return Outcome::Unchanged;
    const D3DXVECTOR3 v = vector->GetVector();
    const D3DXMATRIX m = matrix->GetMatrix();
    Vec3TransformNormal(&result, &v, &m);
    return Outcome::Stored;
}

// Row 4 is the translation, rows 1 to 3 the images of the x, y and z axes.
Outcome RunMatrixTranslation(Vop_VectorOperator& op, D3DXVECTOR3& result) { return MatrixRow(op, result, 3); }
Outcome RunMatrixXAxis(Vop_VectorOperator& op, D3DXVECTOR3& result) { return MatrixRow(op, result, 0); }
Outcome RunMatrixYAxis(Vop_VectorOperator& op, D3DXVECTOR3& result) { return MatrixRow(op, result, 1); }
Outcome RunMatrixZAxis(Vop_VectorOperator& op, D3DXVECTOR3& result) { return MatrixRow(op, result, 2); }

// The object's vectors are copied as they come; each code calls only its
// own getter.
Outcome RunObjectFirstVector(Vop_VectorOperator& op, D3DXVECTOR3& result) {
    Kel_ObjectChannel* const object = FindObjectOperand(op);
    if (!AllFound(object)) return Outcome::Unchanged;
    result = object->GetFirstVector();
    return Outcome::Stored;
}

Outcome RunObjectSecondVector(Vop_VectorOperator& op, D3DXVECTOR3& result) {
    Kel_ObjectChannel* const object = FindObjectOperand(op);
    if (!AllFound(object)) return Outcome::Unchanged;
    result = object->GetSecondVector();
    return Outcome::Stored;
}

// The lengths of rows 1 to 3: the matrix's scale along x, y and z, never
// negative.
Outcome RunMatrixScale(Vop_VectorOperator& op, D3DXVECTOR3& result) {
    Kel_MatrixChannel* const matrix = FindMatrixOperand(op);
    if (!AllFound(matrix)) return Outcome::Unchanged;
    const D3DXMATRIX m = matrix->GetMatrix();
    result.x = RowLength(m, 0);
    result.y = RowLength(m, 1);
    result.z = RowLength(m, 2);
    return Outcome::Stored;
}

}  // namespace vop
