// Matrix and object queries: codes 17, 20 to 25 and 29. (not built yet)
#include "operations/operands.h"
#include "operations/operations.h"

namespace vop {

Outcome RunTransformNormal(Vop_VectorOperator&, D3DXVECTOR3&) { return Outcome::Unchanged; }
Outcome RunMatrixTranslation(Vop_VectorOperator&, D3DXVECTOR3&) { return Outcome::Unchanged; }
Outcome RunMatrixXAxis(Vop_VectorOperator&, D3DXVECTOR3&) { return Outcome::Unchanged; }
Outcome RunMatrixYAxis(Vop_VectorOperator&, D3DXVECTOR3&) { return Outcome::Unchanged; }
Outcome RunMatrixZAxis(Vop_VectorOperator&, D3DXVECTOR3&) { return Outcome::Unchanged; }
Outcome RunObjectFirstVector(Vop_VectorOperator&, D3DXVECTOR3&) { return Outcome::Unchanged; }
Outcome RunObjectSecondVector(Vop_VectorOperator&, D3DXVECTOR3&) { return Outcome::Unchanged; }
Outcome RunMatrixScale(Vop_VectorOperator&, D3DXVECTOR3&) { return Outcome::Unchanged; }

}  // namespace vop
