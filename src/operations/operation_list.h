// The operation codes, in one list. Each entry gives the code, the
// enumerator, what runs it (for codes 0 to 5 the operator's named getter,
// for the others an operation function), the operands it reads and what an
// evaluation gives when one of them is missing. The list comes in two
// ranges: the named getters, codes 0 to 5, which the dispatch calls through
// the virtual table, and the operation functions, codes 6 on;
// VOP_OPERATIONS is both, in code order.
//
// Everything else about the codes is derived from the list here: the
// enumeration VectorOperation, the table kOperationList that hosts and tools
// read (names, operands, outcomes), the number of codes and the highest one.
#ifndef VOP_OPERATIONS_OPERATION_LIST_H
#define VOP_OPERATIONS_OPERATION_LIST_H

#include <cstdint>

namespace vop {

// What an operation reads, one flag for each operand link and for each of
// the operator's own channels. The flags run in the order in which every
// operation looks its operands up (and in which hosts list them): lowest
// bit first.
using Operands = std::uint32_t;
constexpr Operands kNoOperands = 0;
constexpr Operands kV0 = 1U << 0;          // vector operand 0: (VectorChannelGuid, 0)
constexpr Operands kV1 = 1U << 1;          // vector operand 1: (VectorChannelGuid, 1)
constexpr Operands kF0 = 1U << 2;          // float operand 0: (FloatChannelGuid, 0)
constexpr Operands kM0 = 1U << 3;          // matrix operand 0: (MatrixChannelGuid, 0)
constexpr Operands kO0 = 1U << 4;          // object operand 0: (ObjectChannelGuid, 0)
constexpr Operands kTime = 1U << 5;        // the operator's own time channel
constexpr Operands kDevice = 1U << 6;      // the host's device channel
constexpr Operands kCursor = 1U << 7;      // the host's cursor channel
constexpr Operands kM0Optional = 1U << 8;  // matrix operand 0, read only when linked
constexpr Operands kKnownOperands = (kM0Optional << 1) - 1;

// What an evaluation gives when an operand it needs is missing.
enum class WhenMissing : std::uint8_t {
    StoresZero,  // the value becomes (0, 0, 0), which is returned
    Zero,        // (0, 0, 0) is returned, the value is kept
    Unchanged,   // the value is returned as it is
};

}  // namespace vop

// X(code, Enumerator, NamedGetter, operands, when missing)
#define VOP_GETTER_OPERATIONS(X)                                                         \
    X(0, TransformVector, GetTransformVector, kV0 | kM0, StoresZero)                     \
    X(1, AddVectors, GetAddVectors, kV0 | kV1, StoresZero)                               \
    X(2, CrossProduct, GetCrossProduct, kV0 | kV1, StoresZero)                           \
    X(3, VectorNormalize, GetVectorNormalize, kV0, StoresZero)                           \
    X(4, VectorMultiply, GetVectorMultiply, kV0 | kV1, StoresZero)                       \
    X(5, VectorValueMultiply, GetVectorValueMultiply, kV0 | kF0, StoresZero)

// X(code, Enumerator, RunFunction, operands, when missing)
#define VOP_FUNCTION_OPERATIONS(X)                                                              \
    X(6, VectorDivide, RunVectorDivide, kV0 | kV1, Zero)                                        \
    X(7, VectorValueDivide, RunVectorValueDivide, kV0 | kF0, Zero)                              \
    X(8, SubtractVectors, RunSubtractVectors, kV0 | kV1, Zero)                                  \
    X(9, VectorValueSubtract, RunVectorValueSubtract, kV0 | kF0, Zero)                          \
    X(10, VectorValueAdd, RunVectorValueAdd, kV0 | kF0, Zero)                                   \
    X(11, VectorSmooth, RunVectorSmooth, kV0 | kF0, Zero)                                       \
    X(12, VectorVelocity, RunVectorVelocity, kV0 | kTime, Zero)                                 \
    X(13, InterpolateVectors, RunInterpolateVectors, kV0 | kV1 | kF0, Zero)                     \
    X(14, VectorNormalizeValueMultiply, RunVectorNormalizeValueMultiply, kV0 | kF0, Zero)       \
    X(15, ProjectVector, RunProjectVector, kV0 | kDevice, Unchanged)                            \
    X(16, UnprojectVector, RunUnprojectVector, kV0 | kDevice, Unchanged)                        \
    X(17, TransformNormal, RunTransformNormal, kV0 | kM0, Unchanged)                            \
    X(18, NoOperation, RunNoOperation, kNoOperands, Unchanged)                                  \
    X(19, CursorPlanePick, RunCursorPlanePick, kDevice | kCursor | kM0Optional, Zero)           \
    X(20, MatrixTranslation, RunMatrixTranslation, kM0, Unchanged)                              \
    X(21, MatrixXAxis, RunMatrixXAxis, kM0, Unchanged)                                          \
    X(22, MatrixYAxis, RunMatrixYAxis, kM0, Unchanged)                                          \
    X(23, MatrixZAxis, RunMatrixZAxis, kM0, Unchanged)                                          \
    X(24, ObjectFirstVector, RunObjectFirstVector, kO0, Unchanged)                              \
    X(25, ObjectSecondVector, RunObjectSecondVector, kO0, Unchanged)                            \
    X(26, VectorTimeSmooth, RunVectorTimeSmooth, kV0 | kF0 | kTime, Zero)                       \
    X(27, ProjectVectorToScreen, RunProjectVectorToScreen, kV0 | kDevice, Unchanged)            \
    X(28, VectorAccumulate, RunVectorAccumulate, kV0, Unchanged)                                \
    X(29, MatrixScale, RunMatrixScale, kM0, Unchanged)

#define VOP_OPERATIONS(X) VOP_GETTER_OPERATIONS(X) VOP_FUNCTION_OPERATIONS(X)

namespace vop {

enum VectorOperation : std::int32_t {
#define VOP_ENUMERATOR(code, name, run, operands, missing) name = code,
    VOP_OPERATIONS(VOP_ENUMERATOR)
#undef VOP_ENUMERATOR
};

// One code as the list gives it.
struct OperationEntry {
    std::int32_t code;
    const char* name;  // the enumerator: "AddVectors"
    Operands operands;
    WhenMissing missing;
};

// Entry i is code i (checked below).
inline constexpr OperationEntry kOperationList[] = {
#define VOP_LIST_ENTRY(code, name, run, operands, missing) {code, #name, operands, WhenMissing::missing},
    VOP_OPERATIONS(VOP_LIST_ENTRY)
#undef VOP_LIST_ENTRY
};

constexpr std::int32_t kOperationCount = static_cast<std::int32_t>(sizeof kOperationList / sizeof kOperationList[0]);
// Every code above it, and every negative one, selects no operation.
constexpr std::int32_t kHighestCode = kOperationCount - 1;

namespace list_checks {
constexpr bool WellFormed() {
    for (std::int32_t i = 0; i < kOperationCount; ++i) {
        const OperationEntry& entry = kOperationList[i];
        if (entry.code != i) return false;
        if ((entry.operands & ~kKnownOperands) != 0) return false;
        // Matrix operand 0 is needed or optional, never both.
        if ((entry.operands & kM0) != 0 && (entry.operands & kM0Optional) != 0) return false;
    }
    return true;
}
static_assert(WellFormed(), "the operation list holds codes 0, 1, 2, ... in order, each with operands it can name");
}  // namespace list_checks

}  // namespace vop

#endif  // VOP_OPERATIONS_OPERATION_LIST_H
