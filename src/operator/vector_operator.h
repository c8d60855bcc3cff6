// The module's own view of Vop_VectorOperator: the class as hosts see it
// (vop/vector_operator.h, whose layout and virtual table are the module's
// contract) and the math its members compute with.
#ifndef VOP_OPERATOR_VECTOR_OPERATOR_H
#define VOP_OPERATOR_VECTOR_OPERATOR_H

#include "math/vector_math.h"
#include "vop/vector_operator.h"

#endif  // VOP_OPERATOR_VECTOR_OPERATOR_H
