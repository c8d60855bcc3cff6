// The operation codes and the functions that run them. CalculateVector
// looks a code up in one table of thirty entries built from
// operation_list.h; each group of operations lives in a file of its own.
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

// Runs one operation on the operator. result starts at (0, 0, 0) and holds
// the value to store on the Stored outcome.
using OperationFunction = Outcome (*)(Vop_VectorOperator& op, D3DXVECTOR3& result);

#define VOP_DECLARE(code, name, run, operands, missing) Outcome run(Vop_VectorOperator& op, D3DXVECTOR3& result);
VOP_OPERATIONS(VOP_DECLARE)
#undef VOP_DECLARE

}  // namespace vop

#endif  // VOP_OPERATIONS_OPERATIONS_H
