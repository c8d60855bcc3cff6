// The operation codes and what runs them. CalculateVector looks a code up
// in the list of operation_list.h: codes 0 to 5 call the operator's named
// getters through its virtual table, codes 6 to 29 an operation function;
// each group of operations lives in a file of its own.
#ifndef VOP_OPERATIONS_OPERATIONS_H
#define VOP_OPERATIONS_OPERATIONS_H

#include <cstdint>

#include "math/vector_math.h"
#include "operations/operation_list.h"

class Vop_VectorOperator;

namespace vop {

enum VectorOperation : std::int32_t {
#define VOP_ENUMERATOR(code, name, run, operands, missing) name = code,
    VOP_OPERATIONS(VOP_ENUMERATOR)
#undef VOP_ENUMERATOR
};

constexpr std::int32_t kOperationCount = 30;

// How an evaluation ends.
enum class Outcome {
    Stored,     // the result becomes currentValue and is returned
    Zero,       // (0, 0, 0) is returned, currentValue is kept
    Unchanged,  // currentValue is returned as it is
};

// Runs the operation of one of the codes 6 to 29 on the operator and ends
// the evaluation: returns what CalculateVector returns, having stored the
// result in currentValue on the stored outcome (operands.h: Stored, Zero,
// Unchanged).
using OperationFunction = D3DXVECTOR3 (*)(Vop_VectorOperator& op);

#define VOP_DECLARE(code, name, run, operands, missing) D3DXVECTOR3 run(Vop_VectorOperator& op);
VOP_FUNCTION_OPERATIONS(VOP_DECLARE)
#undef VOP_DECLARE

}  // namespace vop

#endif  // VOP_OPERATIONS_OPERATIONS_H
