// CalculateVector: the list of operation_list.h selects what runs a code.
#include <cstdint>

#include "operations/operands.h"
#include "operations/operations.h"
#include "operator/vector_operator.h"

namespace vop {
namespace {

using NamedGetter = D3DXVECTOR3 (Vop_VectorOperator::*)();

// Codes 0 to 5: the named getters, member pointers to virtual members, so
// that each call goes through the operator's virtual table.
constexpr NamedGetter kGetters[] = {
#define VOP_GETTER_ENTRY(code, name, getter, operands, missing) &Vop_VectorOperator::getter,
    VOP_GETTER_OPERATIONS(VOP_GETTER_ENTRY)
#undef VOP_GETTER_ENTRY
};
constexpr std::uint32_t kGetterCount = sizeof kGetters / sizeof kGetters[0];

// The codes after them.
constexpr OperationFunction kFunctions[] = {
#define VOP_FUNCTION_ENTRY(code, name, run, operands, missing) run,
    VOP_FUNCTION_OPERATIONS(VOP_FUNCTION_ENTRY)
#undef VOP_FUNCTION_ENTRY
};
static_assert(kGetterCount == 6, "codes 0 to 5 are the named getters");

// Every code above it selects no operation.
constexpr std::uint32_t kHighest = static_cast<std::uint32_t>(kHighestCode);

}  // namespace

// Code 18 names no operation: the channel keeps its stored value.
D3DXVECTOR3 RunNoOperation(Vop_VectorOperator& op) { return Unchanged(op); }

}  // namespace vop

// Every evaluation's result starts as (0, 0, 0): the named getters give it
// when an operand is missing, and the operation functions start from it.
D3DXVECTOR3 Vop_VectorOperator::CalculateVector() {
    // Compared unsigned, so every negative code is out of range too.
    const auto code = static_cast<std::uint32_t>(operationType);
    if (code > vop::kHighest) return vop::Unchanged(*this);
    if (code < vop::kGetterCount) return vop::Stored(*this, (this->*vop::kGetters[code])());
    return vop::kFunctions[code - vop::kGetterCount](*this);
}
