// View and projection: codes 15, 16 and 27. (not built yet)
#include "operations/operands.h"
#include "operations/operations.h"

namespace vop {

Outcome RunProjectVector(Vop_VectorOperator&, D3DXVECTOR3&) { return Outcome::Unchanged; }
Outcome RunUnprojectVector(Vop_VectorOperator&, D3DXVECTOR3&) { return Outcome::Unchanged; }
Outcome RunProjectVectorToScreen(Vop_VectorOperator&, D3DXVECTOR3&) { return Outcome::Unchanged; }

}  // namespace vop
