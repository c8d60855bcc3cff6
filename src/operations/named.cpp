// Codes 0 to 5: the operator's named getters. CalculateVector calls them
// through the virtual table and stores whatever they return, so a missing
// operand resets the channel's value to (0, 0, 0).
//
// Every getter looks up all of its operands first, then gives (0, 0, 0)
// without reading any of them if one is missing, and otherwise reads each
// operand exactly once. The getters read and write no field of the operator.
#include "operations/operands.h"
#include "operations/operations.h"

namespace vop {

Outcome RunTransformVector(Vop_VectorOperator& op, D3DXVECTOR3& result) {
    result = op.GetTransformVector();
    return Outcome::Stored;
}
Outcome RunAddVectors(Vop_VectorOperator& op, D3DXVECTOR3& result) {
    result = op.GetAddVectors();
    return Outcome::Stored;
}
Outcome RunCrossProduct(Vop_VectorOperator& op, D3DXVECTOR3& result) {
    result = op.GetCrossProduct();
    return Outcome::Stored;
}
Outcome RunVectorNormalize(Vop_VectorOperator& op, D3DXVECTOR3& result) {
    result = op.GetVectorNormalize();
    return Outcome::Stored;
}
Outcome RunVectorMultiply(Vop_VectorOperator& op, D3DXVECTOR3& result) {
    result = op.GetVectorMultiply();
    return Outcome::Stored;
}
Outcome RunVectorValueMultiply(Vop_VectorOperator& op, D3DXVECTOR3& result) {
    result = op.GetVectorValueMultiply();
    return Outcome::Stored;
}

}  // namespace vop

// Vector operand 0 taken as a point through matrix operand 0, with the
// division by w. The matrix is read before the vector.
D3DXVECTOR3 Vop_VectorOperator::GetTransformVector() {
    Vop_VectorChannel* const vector = vop::FindVectorOperand(*this, 0);
    Kel_MatrixChannel* const matrix = vop::FindMatrixOperand(*this);
    D3DXVECTOR3 result = {0.0f, 0.0f, 0.0f};
    if (!vop::AllFound(vector, matrix)) return result;
    const D3DXMATRIX m = matrix->GetMatrix();
    result = vector->GetVector();
    vop::Vec3TransformCoord(&result, &result, &m);
    return result;
}

D3DXVECTOR3 Vop_VectorOperator::GetAddVectors() {
    D3DXVECTOR3 result = {0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 a;
    D3DXVECTOR3 b;
    if (!vop::ReadTwoVectors(*this, &a, &b)) return result;
    result.x = a.x + b.x;
    result.y = a.y + b.y;
    result.z = a.z + b.z;
    return result;
}

// Operand 0 x operand 1.
D3DXVECTOR3 Vop_VectorOperator::GetCrossProduct() {
    D3DXVECTOR3 result = {0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 a;
    D3DXVECTOR3 b;
    if (!vop::ReadTwoVectors(*this, &a, &b)) return result;
    result.x = a.y * b.z - a.z * b.y;
    result.y = a.z * b.x - a.x * b.z;
    result.z = a.x * b.y - a.y * b.x;
    return result;
}

D3DXVECTOR3 Vop_VectorOperator::GetVectorNormalize() {
    Vop_VectorChannel* const vector = vop::FindVectorOperand(*this, 0);
    D3DXVECTOR3 result = {0.0f, 0.0f, 0.0f};
    if (!vop::AllFound(vector)) return result;
    const D3DXVECTOR3 a = vector->GetVector();
    vop::Vec3Normalize(&result, &a);
    return result;
}

// Component by component.
D3DXVECTOR3 Vop_VectorOperator::GetVectorMultiply() {
    D3DXVECTOR3 result = {0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 a;
    D3DXVECTOR3 b;
    if (!vop::ReadTwoVectors(*this, &a, &b)) return result;
    result.x = a.x * b.x;
    result.y = a.y * b.y;
    result.z = a.z * b.z;
    return result;
}

// Vector operand 0 scaled by float operand 0, which is read once.
D3DXVECTOR3 Vop_VectorOperator::GetVectorValueMultiply() {
    Vop_VectorChannel* const vector = vop::FindVectorOperand(*this, 0);
    Kel_FloatChannel* const scale = vop::FindFloatOperand(*this);
    D3DXVECTOR3 result = {0.0f, 0.0f, 0.0f};
    if (!vop::AllFound(vector, scale)) return result;
    const D3DXVECTOR3 a = vector->GetVector();
    const float s = scale->GetFloat();
    result.x = a.x * s;
    result.y = a.y * s;
    result.z = a.z * s;
    return result;
}
