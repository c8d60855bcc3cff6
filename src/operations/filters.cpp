// Stateful filters: codes 11, 12 and 26. (not built yet)
#include "operations/operands.h"
#include "operations/operations.h"

namespace vop {

Outcome RunVectorSmooth(Vop_VectorOperator&, D3DXVECTOR3&) { return Outcome::Unchanged; }
Outcome RunVectorVelocity(Vop_VectorOperator&, D3DXVECTOR3&) { return Outcome::Unchanged; }
Outcome RunVectorTimeSmooth(Vop_VectorOperator&, D3DXVECTOR3&) { return Outcome::Unchanged; }

}  // namespace vop
