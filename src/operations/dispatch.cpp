// CalculateVector: one table of thirty entries selects the operation.
#include <cstdint>

#include "operations/operations.h"
#include "operator/vector_operator.h"

namespace vop {
namespace {

constexpr OperationFunction kOperations[kOperationCount] = {
#define VOP_ENTRY(code, name, run, operands, missing) run,
    VOP_OPERATIONS(VOP_ENTRY)
#undef VOP_ENTRY
};

}  // namespace

// Code 18 names no operation: the channel keeps its stored value.
Outcome RunNoOperation(Vop_VectorOperator&, D3DXVECTOR3&) { return Outcome::Unchanged; }

}  // namespace vop

D3DXVECTOR3 Vop_VectorOperator::CalculateVector() {
    D3DXVECTOR3 result = {0.0f, 0.0f, 0.0f};
    // Compared unsigned, so every negative code is out of range too.
    const auto code = static_cast<std::uint32_t>(operationType);
    if (code > 29U) return currentValue;
    switch (vop::kOperations[code](*this, result)) {
        case vop::Outcome::Stored:
            currentValue = result;
            return currentValue;
        case vop::Outcome::Zero:
            return D3DXVECTOR3{0.0f, 0.0f, 0.0f};
        case vop::Outcome::Unchanged:
            break;
    }
    return currentValue;
}
