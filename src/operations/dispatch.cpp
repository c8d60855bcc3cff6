// CalculateVector: a switch over the list of vop/operation_list.h selects
// what runs a code.
#include <cstdint>

#include "operations/operands.h"
#include "operations/operations.h"
#include "operator/vector_operator.h"

namespace vop {

// Code 18 names no operation: the channel keeps its stored value. So does
// every code the list does not hold.
D3DXVECTOR3 RunNoOperation(Vop_VectorOperator& op) { return Unchanged(op); }

}  // namespace vop

// One switch over the codes of the list: the named getters' codes
// (kNamedGetterCodes) call Get<Enumerator> through the virtual table (a
// class derived from the operator may replace them) and store what they
// give, the others run Run<Enumerator>, which ends the evaluation; a code the list does not hold (compared
// unsigned, so a negative one too) ends as code 18 does. Every evaluation's
// result starts as (0, 0, 0): the named getters give it when an operand is
// missing, and the operation functions start from it.
D3DXVECTOR3 Vop_VectorOperator::CalculateVector() {
    switch (static_cast<std::uint32_t>(operationType)) {
#define VOP_GETTER_CASE(code, name, ...) \
    case code:                           \
        return vop::Stored(*this, Get##name());
        VOP_GETTER_OPERATIONS(VOP_GETTER_CASE)
#undef VOP_GETTER_CASE
#define VOP_FUNCTION_CASE(code, name, ...) \
    case code:                             \
        return vop::Run##name(*this);
        VOP_FUNCTION_OPERATIONS(VOP_FUNCTION_CASE)
#undef VOP_FUNCTION_CASE
        default:
            return vop::RunNoOperation(*this);
    }
}
