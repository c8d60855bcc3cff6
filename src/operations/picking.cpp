// Picking under the cursor: code 19. (not built yet)
#include "operations/operands.h"
#include "operations/operations.h"

namespace vop {

Outcome RunCursorPlanePick(Vop_VectorOperator&, D3DXVECTOR3&) { return Outcome::Unchanged; }

}  // namespace vop
