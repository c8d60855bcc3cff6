// Operand arithmetic: codes 6 to 10, 13, 14 and 28. (not built yet)
#include "operations/operands.h"
#include "operations/operations.h"

namespace vop {

Outcome RunVectorDivide(Vop_VectorOperator&, D3DXVECTOR3&) { return Outcome::Unchanged; }
Outcome RunVectorValueDivide(Vop_VectorOperator&, D3DXVECTOR3&) { return Outcome::Unchanged; }
Outcome RunSubtractVectors(Vop_VectorOperator&, D3DXVECTOR3&) { return Outcome::Unchanged; }
Outcome RunVectorValueSubtract(Vop_VectorOperator&, D3DXVECTOR3&) { return Outcome::Unchanged; }
Outcome RunVectorValueAdd(Vop_VectorOperator&, D3DXVECTOR3&) { return Outcome::Unchanged; }
Outcome RunInterpolateVectors(Vop_VectorOperator&, D3DXVECTOR3&) { return Outcome::Unchanged; }
Outcome RunVectorNormalizeValueMultiply(Vop_VectorOperator&, D3DXVECTOR3&) { return Outcome::Unchanged; }
Outcome RunVectorAccumulate(Vop_VectorOperator&, D3DXVECTOR3&) { return Outcome::Unchanged; }

}  // namespace vop
