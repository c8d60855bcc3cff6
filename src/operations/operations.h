// What runs the operation codes. CalculateVector looks a code up in the
// list of vop/operation_list.h (which also gives the enumeration
// VectorOperation and the ranges of codes): the named getters
// (kNamedGetterCodes) are the operator's own members, called through its
// virtual table; each code after them (kFunctionCodes) runs an operation
// function Run<Enumerator>; each group of operations lives in a file of its
// own.
#ifndef VOP_OPERATIONS_OPERATIONS_H
#define VOP_OPERATIONS_OPERATIONS_H

#include <cstdint>

#include "math/vector_math.h"
#include "vop/operation_list.h"

class Vop_VectorOperator;

namespace vop {

// How an evaluation ends.
enum class Outcome {
    Stored,     // the result becomes currentValue and is returned
    Zero,       // (0, 0, 0) is returned, currentValue is kept
    Unchanged,  // currentValue is returned as it is
};

// Each runs the operation of a code after the named getters on the
// operator and ends the evaluation: returns what CalculateVector
// returns, having stored the result in currentValue on the stored outcome
// (operands.h: Stored, Zero, Unchanged).
#define VOP_DECLARE(code, name, ...) D3DXVECTOR3 Run##name(Vop_VectorOperator& op);
VOP_FUNCTION_OPERATIONS(VOP_DECLARE)
#undef VOP_DECLARE

}  // namespace vop

#endif  // VOP_OPERATIONS_OPERATIONS_H
