// Operand arithmetic: codes 6 to 10, 13, 14 and 28.
//
// Each operation looks up all of its operands, then ends without reading any
// of them if one is missing: codes 6 to 10, 13 and 14 with the zero outcome,
// code 28 with the unchanged one. Otherwise it reads the operands in its
// documented order and the result is stored. Components run x, y, z.
#include "math/vector_math_inline.h"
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

D3DXVECTOR3 RunVectorDivide(Vop_VectorOperator& op) {
    D3DXVECTOR3 a;
    D3DXVECTOR3 b;
    if (!ReadTwoVectors(op, &a, &b)) return Zero();
    return Stored(op, D3DXVECTOR3{DivideUnlessZero(a.x, b.x), DivideUnlessZero(a.y, b.y), DivideUnlessZero(a.z, b.z)});
}

// One reciprocal and three products. s = 0 is not guarded: the reciprocal
// is an infinity.
D3DXVECTOR3 RunVectorValueDivide(Vop_VectorOperator& op) {
    Vop_VectorChannel* const vector = FindVectorOperand(op, 0);
    Kel_FloatChannel* const divisor = FindFloatOperand(op);
    if (!AllFound(vector, divisor)) return Zero();
    const D3DXVECTOR3 a = vector->GetVector();
    const float r = 1.0f / divisor->GetFloat();
    return Stored(op, D3DXVECTOR3{r * a.x, r * a.y, r * a.z});
}

D3DXVECTOR3 RunSubtractVectors(Vop_VectorOperator& op) {
    D3DXVECTOR3 a;
    D3DXVECTOR3 b;
    if (!ReadTwoVectors(op, &a, &b)) return Zero();
    return Stored(op, D3DXVECTOR3{a.x - b.x, a.y - b.y, a.z - b.z});
}

// The float operand is read afresh for each component.
D3DXVECTOR3 RunVectorValueSubtract(Vop_VectorOperator& op) {
    Vop_VectorChannel* const vector = FindVectorOperand(op, 0);
    Kel_FloatChannel* const value = FindFloatOperand(op);
    if (!AllFound(vector, value)) return Zero();
    const D3DXVECTOR3 a = vector->GetVector();
    const float x = a.x - value->GetFloat();
    const float y = a.y - value->GetFloat();
    const float z = a.z - value->GetFloat();
    return Stored(op, D3DXVECTOR3{x, y, z});
}

// The float operand is read afresh for each component.
D3DXVECTOR3 RunVectorValueAdd(Vop_VectorOperator& op) {
    Vop_VectorChannel* const vector = FindVectorOperand(op, 0);
    Kel_FloatChannel* const value = FindFloatOperand(op);
    if (!AllFound(vector, value)) return Zero();
    const D3DXVECTOR3 a = vector->GetVector();
    const float x = value->GetFloat() + a.x;
    const float y = value->GetFloat() + a.y;
    const float z = value->GetFloat() + a.z;
    return Stored(op, D3DXVECTOR3{x, y, z});
}

// (b - a) * s + a; s is not clamped, so values outside [0, 1] extrapolate.
D3DXVECTOR3 RunInterpolateVectors(Vop_VectorOperator& op) {
    Vop_VectorChannel* const first = FindVectorOperand(op, 0);
    Vop_VectorChannel* const second = FindVectorOperand(op, 1);
    Kel_FloatChannel* const factor = FindFloatOperand(op);
    if (!AllFound(first, second, factor)) return Zero();
    const D3DXVECTOR3 a = first->GetVector();
    const D3DXVECTOR3 b = second->GetVector();
    const float s = factor->GetFloat();
    D3DXVECTOR3 result;
    inlined::Vec3Lerp(&result, &a, &b, s);
    return Stored(op, result);
}

// The direction of vector operand 0 with the length |s|; the vector is
// normalised before the float operand is read.
D3DXVECTOR3 RunVectorNormalizeValueMultiply(Vop_VectorOperator& op) {
    Vop_VectorChannel* const vector = FindVectorOperand(op, 0);
    Kel_FloatChannel* const length = FindFloatOperand(op);
    if (!AllFound(vector, length)) return Zero();
    const D3DXVECTOR3 n = inlined::Vec3Normalized(vector->GetVector());
    const float s = length->GetFloat();
    return Stored(op, D3DXVECTOR3{s * n.x, s * n.y, s * n.z});
}

// A running sum kept in currentValue: each evaluation adds the operand once.
D3DXVECTOR3 RunVectorAccumulate(Vop_VectorOperator& op) {
    Vop_VectorChannel* const vector = FindVectorOperand(op, 0);
    if (!AllFound(vector)) return Unchanged(op);
    const D3DXVECTOR3 a = vector->GetVector();
    return Stored(op, D3DXVECTOR3{a.x + op.currentValue.x, a.y + op.currentValue.y, a.z + op.currentValue.z});
}

}  // namespace vop
