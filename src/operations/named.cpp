// Codes 0 to 5: the operator's named getters. CalculateVector calls them
// through the virtual table and stores whatever they return.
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

// TODO(operations): the six getters compute from their operands.
D3DXVECTOR3 Vop_VectorOperator::GetTransformVector() { return D3DXVECTOR3{0.0f, 0.0f, 0.0f}; }
D3DXVECTOR3 Vop_VectorOperator::GetAddVectors() { return D3DXVECTOR3{0.0f, 0.0f, 0.0f}; }
D3DXVECTOR3 Vop_VectorOperator::GetCrossProduct() { return D3DXVECTOR3{0.0f, 0.0f, 0.0f}; }
D3DXVECTOR3 Vop_VectorOperator::GetVectorNormalize() { return D3DXVECTOR3{0.0f, 0.0f, 0.0f}; }
D3DXVECTOR3 Vop_VectorOperator::GetVectorMultiply() { return D3DXVECTOR3{0.0f, 0.0f, 0.0f}; }
D3DXVECTOR3 Vop_VectorOperator::GetVectorValueMultiply() { return D3DXVECTOR3{0.0f, 0.0f, 0.0f}; }
