// The operation codes, in one list. Each entry gives the code, the
// enumerator, what runs it (for codes 0 to 5 the operator's named getter,
// for the others an operation function), the operands it reads (in lookup
// order) and what an evaluation gives when an operand is missing. The list
// comes in two ranges: the named getters, codes 0 to 5, which the dispatch
// calls through the virtual table, and the operation functions, codes 6 to
// 29; VOP_OPERATIONS is both, in code order.
//
// Operands: "v0" is the child linked under (VectorChannelGuid, 0), "v1"
// under (VectorChannelGuid, 1), "f0" under (FloatChannelGuid, 0), "m0" under
// (MatrixChannelGuid, 0), "o0" under (ObjectChannelGuid, 0); "m0?" is
// optional. "time", "device" and "cursor" are the operator's own channels.
//
// When missing: "stores zero" (the value becomes (0, 0, 0)), "zero" ((0, 0, 0)
// returned, value kept), "unchanged" (value returned as it is).
#ifndef VOP_OPERATIONS_OPERATION_LIST_H
#define VOP_OPERATIONS_OPERATION_LIST_H

// X(code, Enumerator, NamedGetter, "operands", "when missing")
#define VOP_GETTER_OPERATIONS(X)                                                            \
    X(0, TransformVector, GetTransformVector, "v0 m0", "stores zero")                       \
    X(1, AddVectors, GetAddVectors, "v0 v1", "stores zero")                                 \
    X(2, CrossProduct, GetCrossProduct, "v0 v1", "stores zero")                             \
    X(3, VectorNormalize, GetVectorNormalize, "v0", "stores zero")                          \
    X(4, VectorMultiply, GetVectorMultiply, "v0 v1", "stores zero")                         \
    X(5, VectorValueMultiply, GetVectorValueMultiply, "v0 f0", "stores zero")

// X(code, Enumerator, RunFunction, "operands", "when missing")
#define VOP_FUNCTION_OPERATIONS(X)                                                          \
    X(6, VectorDivide, RunVectorDivide, "v0 v1", "zero")                                    \
    X(7, VectorValueDivide, RunVectorValueDivide, "v0 f0", "zero")                          \
    X(8, SubtractVectors, RunSubtractVectors, "v0 v1", "zero")                              \
    X(9, VectorValueSubtract, RunVectorValueSubtract, "v0 f0", "zero")                      \
    X(10, VectorValueAdd, RunVectorValueAdd, "v0 f0", "zero")                               \
    X(11, VectorSmooth, RunVectorSmooth, "v0 f0", "zero")                                   \
    X(12, VectorVelocity, RunVectorVelocity, "v0 time", "zero")                             \
    X(13, InterpolateVectors, RunInterpolateVectors, "v0 v1 f0", "zero")                    \
    X(14, VectorNormalizeValueMultiply, RunVectorNormalizeValueMultiply, "v0 f0", "zero")   \
    X(15, ProjectVector, RunProjectVector, "v0 device", "unchanged")                        \
    X(16, UnprojectVector, RunUnprojectVector, "v0 device", "unchanged")                    \
    X(17, TransformNormal, RunTransformNormal, "v0 m0", "unchanged")                        \
    X(18, NoOperation, RunNoOperation, "", "unchanged")                                     \
    X(19, CursorPlanePick, RunCursorPlanePick, "device cursor m0?", "zero")                 \
    X(20, MatrixTranslation, RunMatrixTranslation, "m0", "unchanged")                       \
    X(21, MatrixXAxis, RunMatrixXAxis, "m0", "unchanged")                                   \
    X(22, MatrixYAxis, RunMatrixYAxis, "m0", "unchanged")                                   \
    X(23, MatrixZAxis, RunMatrixZAxis, "m0", "unchanged")                                   \
    X(24, ObjectFirstVector, RunObjectFirstVector, "o0", "unchanged")                       \
    X(25, ObjectSecondVector, RunObjectSecondVector, "o0", "unchanged")                     \
    X(26, VectorTimeSmooth, RunVectorTimeSmooth, "v0 f0 time", "zero")                      \
    X(27, ProjectVectorToScreen, RunProjectVectorToScreen, "v0 device", "unchanged")        \
    X(28, VectorAccumulate, RunVectorAccumulate, "v0", "unchanged")                         \
    X(29, MatrixScale, RunMatrixScale, "m0", "unchanged")

#define VOP_OPERATIONS(X) VOP_GETTER_OPERATIONS(X) VOP_FUNCTION_OPERATIONS(X)

#endif  // VOP_OPERATIONS_OPERATION_LIST_H
