// The operator's named getters, the codes of vop::kNamedGetterCodes.
// CalculateVector calls them through the virtual table and stores whatever
// they return, so a missing operand resets the channel's value to (0, 0, 0).
//
// Every getter looks up all of its operands first, then gives (0, 0, 0)
// without reading any of them if one is missing, and otherwise reads each
// operand exactly once. The getters read and write no field of the operator.
#include "math/vector_math_inline.h"
#include "operations/operands.h"
#include "operations/operations.h"

// Vector operand 0 taken as a point through matrix operand 0, with the
// division by w. The matrix is read before the vector.
D3DXVECTOR3 Vop_VectorOperator::GetTransformVector() {
    Vop_VectorChannel* const vector = vop::FindVectorOperand(*this, 0);
    Kel_MatrixChannel* const matrix = vop::FindMatrixOperand(*this);
    if (!vop::AllFound(vector, matrix)) return vop::Zero();
    const D3DXMATRIX m = matrix->GetMatrix();
    return vop::inlined::Vec3TransformedCoord(vector->GetVector(), m);
}

D3DXVECTOR3 Vop_VectorOperator::GetAddVectors() {
    D3DXVECTOR3 a;
    D3DXVECTOR3 b;
    if (!vop::ReadTwoVectors(*this, &a, &b)) return vop::Zero();
    return D3DXVECTOR3{a.x + b.x, a.y + b.y, a.z + b.z};
}

// Operand 0 x operand 1.
D3DXVECTOR3 Vop_VectorOperator::GetCrossProduct() {
    D3DXVECTOR3 a;
    D3DXVECTOR3 b;
    if (!vop::ReadTwoVectors(*this, &a, &b)) return vop::Zero();
    return D3DXVECTOR3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A missing operand is normalised as (0, 0, 0), which gives (0, 0, 0), the
// getter's outcome without it: one way out, which keeps the result in the
// registers it is returned in. The operand is read only when found.
D3DXVECTOR3 Vop_VectorOperator::GetVectorNormalize() {
    Vop_VectorChannel* const vector = vop::FindVectorOperand(*this, 0);
    const D3DXVECTOR3 v = vop::AllFound(vector) ? vector->GetVector() : vop::Zero();
    return vop::inlined::Vec3Normalized(v);
}

// Component by component.
D3DXVECTOR3 Vop_VectorOperator::GetVectorMultiply() {
    D3DXVECTOR3 a;
    D3DXVECTOR3 b;
    if (!vop::ReadTwoVectors(*this, &a, &b)) return vop::Zero();
    return D3DXVECTOR3{a.x * b.x, a.y * b.y, a.z * b.z};
}

// Vector operand 0 scaled by float operand 0, which is read once.
D3DXVECTOR3 Vop_VectorOperator::GetVectorValueMultiply() {
    Vop_VectorChannel* const vector = vop::FindVectorOperand(*this, 0);
    Kel_FloatChannel* const scale = vop::FindFloatOperand(*this);
    if (!vop::AllFound(vector, scale)) return vop::Zero();
    const D3DXVECTOR3 a = vector->GetVector();
    const float s = scale->GetFloat();
    return D3DXVECTOR3{a.x * s, a.y * s, a.z * s};
}
