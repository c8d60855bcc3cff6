// Operand arithmetic: codes 6 to 10, 13, 14 and 28.
//
// Each operation looks up all of its operands, then ends without reading any
// of them if one is missing: codes 6 to 10, 13 and 14 with the zero outcome,
// code 28 with the unchanged one. Otherwise it reads the operands in its
// documented order and the result is stored. Components run x, y, z.
#include "operations/operands.h"
#include "operations/operations.h"

namespace vop {
namespace {

// A divisor that is zero (of either sign) or NaN leaves the dividend as it
// is; every other divisor, however small, divides.
float DivideUnlessZero(float dividend, float divisor) {
    if (divisor < 0.0f || divisor > 0.0f) return dividend / divisor;
    return dividend;
}

}  // namespace

Outcome RunVectorDivide(Vop_VectorOperator& op, D3DXVECTOR3& result) {
    D3DXVECTOR3 a;
    D3DXVECTOR3 b;
    if (!ReadTwoVectors(op, &a, &b)) return Outcome::Zero;
    result.x = DivideUnlessZero(a.x, b.x);
    result.y = DivideUnlessZero(a.y, b.y);
    result.z = DivideUnlessZero(a.z, b.z);
    return Outcome::Stored;
}

// One reciprocal and three products. s = 0 is not guarded: the reciprocal
// is an infinity.
Outcome RunVectorValueDivide(Vop_VectorOperator& op, D3DXVECTOR3& result) {
    Vop_VectorChannel* const vector = FindVectorOperand(op, 0);
    Kel_FloatChannel* const divisor = FindFloatOperand(op);
    if (!AllFound(vector, divisor)) return Outcome::Zero;
    const D3DXVECTOR3 a = vector->GetVector();
    const float r = 1.0f / divisor->GetFloat();
    result.x = r * a.x;
    result.y = r * a.y;
    result.z = r * a.z;
    return Outcome::Stored;
}

Outcome RunSubtractVectors(Vop_VectorOperator& op, D3DXVECTOR3& result) {
    D3DXVECTOR3 a;
    D3DXVECTOR3 b;
    if (!ReadTwoVectors(op, &a, &b)) return Outcome::Zero;
    result.x = a.x - b.x;
    result.y = a.y - b.y;
    result.z = a.z - b.z;
    return Outcome::Stored;
}

// The float operand is read afresh for each component.
Outcome RunVectorValueSubtract(Vop_VectorOperator& op, D3DXVECTOR3& result) {
    Vop_VectorChannel* const vector = FindVectorOperand(op, 0);
    Kel_FloatChannel* const value = FindFloatOperand(op);
    if (!AllFound(vector, value)) return Outcome::Zero;
    const D3DXVECTOR3 a = vector->GetVector();
    result.x = a.x - value->GetFloat();
    result.y = a.y - value->GetFloat();
    result.z = a.z - value->GetFloat();
    return Outcome::Stored;
}

// The float operand is read afresh for each component.
Outcome RunVectorValueAdd(Vop_VectorOperator& op, D3DXVECTOR3& result) {
    Vop_VectorChannel* const vector = FindVectorOperand(op, 0);
    Kel_FloatChannel* const value = FindFloatOperand(op);
    if (!AllFound(vector, value)) return Outcome::Zero;
    const D3DXVECTOR3 a = vector->GetVector();
    result.x = value->GetFloat() + a.x;
    result.y = value->GetFloat() + a.y;
    result.z = value->GetFloat() + a.z;
    return Outcome::Stored;
}

// (b - a) * s + a; s is not clamped, so values outside [0, 1] extrapolate.
Outcome RunInterpolateVectors(Vop_VectorOperator& op, D3DXVECTOR3& result) {
    Vop_VectorChannel* const first = FindVectorOperand(op, 0);
    Vop_VectorChannel* const second = FindVectorOperand(op, 1);
    Kel_FloatChannel* const factor = FindFloatOperand(op);
    if (!AllFound(first, second, factor)) return Outcome::Zero;
    const D3DXVECTOR3 a = first->GetVector();
    const D3DXVECTOR3 b = second->GetVector();
    const float s = factor->GetFloat();
    Vec3Lerp(&result, &a, &b, s);
    return Outcome::Stored;
}

// The direction of vector operand 0 with the length |s|; the vector is
// normalised before the float operand is read.
Outcome RunVectorNormalizeValueMultiply(Vop_VectorOperator& op, D3DXVECTOR3& result) {
    Vop_VectorChannel* const vector = FindVectorOperand(op, 0);
    Kel_FloatChannel* const length = FindFloatOperand(op);
    if (!AllFound(vector, length)) return Outcome::Zero;
    const D3DXVECTOR3 a = vector->GetVector();
    D3DXVECTOR3 n = {0.0f, 0.0f, 0.0f};
    Vec3Normalize(&n, &a);
    const float s = length->GetFloat();
    result.x = s * n.x;
    result.y = s * n.y;
    result.z = s * n.z;
    return Outcome::Stored;
}

// A running sum kept in currentValue: each evaluation adds the operand once.
Outcome RunVectorAccumulate(Vop_VectorOperator& op, D3DXVECTOR3& result) {
    Vop_VectorChannel* const vector = FindVectorOperand(op, 0);
    if (!AllFound(vector)) return Outcome::Unchanged;
    const D3DXVECTOR3 a = vector->GetVector();
    result.x = a.x + op.currentValue.x;
    result.y = a.y + op.currentValue.y;
    result.z = a.z + op.currentValue.z;
    return Outcome::Stored;
}

}  // namespace vop
