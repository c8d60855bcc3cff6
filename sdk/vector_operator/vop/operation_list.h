// The operation codes of Vop_VectorOperator::operationType, in one list.
// Each row holds every fact about its code that the module, a host or a
// tool uses:
//
//   code, Enumerator  the value and its name in VectorOperation
//   operands          what it reads (Operands flags), in lookup order
//   optional          those of them it does without (see OptionalOperand)
//   missing           what an evaluation gives when one of the others is
//                     missing (WhenMissing)
//   space             the space its result is in (ResultSpace)
//   state             whether its result builds on earlier evaluations
//   note              what it computes, in words, for users
//   formula           the float32 arithmetic, in the order it is done
//   example           the scene of the project's examples/ that shows it
//
// The list comes in two ranges, in code order: the named getters
// (kNamedGetterCodes), which the module's dispatch calls through the
// operator's virtual table (slots 18 to 23, Get<Enumerator>), and the
// operation functions (kFunctionCodes). VOP_OPERATIONS is both.
//
// Everything else about the codes derives from the list: the enumeration
// VectorOperation, the table kOperationList (entry i is code i), the ranges,
// the highest code and the named questions below. Nothing else restates
// which code reads what.
//
// Notation of the formulas: v0, v1 the vector operands, f0 the float
// operand, m0 the matrix operand, c each of x, y, z in turn (the
// components are computed x, y, z); m._rc is row r, column c of a matrix,
// counted from 1; "value" is the operator's currentValue; ε is the float32
// nearest to 1e-5 (0x3727C5AC) and a test |d| ≤ ε is inclusive. Every
// parenthesis is an operation of its own, in float32, nothing fused.
// "through M as code 0" means the point transform of code 0 with M for m0.
#ifndef VOP_PUBLIC_OPERATION_LIST_H
#define VOP_PUBLIC_OPERATION_LIST_H

#include <cstdint>

namespace vop {

// What an operation reads, one flag for each operand link and for each of
// the operator's own channels. The flags run in the order in which every
// operation looks its operands up (and in which hosts list them): lowest
// bit first.
using Operands = std::uint32_t;
constexpr Operands kNoOperands = 0;
constexpr Operands kV0 = 1U << 0;      // vector operand 0: (VectorChannelGuid, 0)
constexpr Operands kV1 = 1U << 1;      // vector operand 1: (VectorChannelGuid, 1)
constexpr Operands kF0 = 1U << 2;      // float operand 0: (FloatChannelGuid, 0)
constexpr Operands kO0 = 1U << 3;      // object operand 0: (ObjectChannelGuid, 0)
constexpr Operands kTime = 1U << 4;    // the operator's own time channel (null when the host made none)
constexpr Operands kDevice = 1U << 5;  // the host's device channel, and a device from it
constexpr Operands kCursor = 1U << 6;  // the host's cursor channel, and a point from it
// Matrix operand 0, (MatrixChannelGuid, 0): last, as code 19 looks it up
// after the camera and the cursor (codes 0 and 17 after vector operand 0).
constexpr Operands kM0 = 1U << 7;
constexpr Operands kKnownOperands = (kM0 << 1) - 1;

// What an evaluation gives when an operand it needs is missing.
enum class WhenMissing : std::uint8_t {
    StoresZero,  // the value becomes (0, 0, 0), which is returned
    Zero,        // (0, 0, 0) is returned, the value is kept
    Unchanged,   // the value is returned as it is
};

// What an evaluation does without an optional operand: it goes on, and
// stores its result, computed without it.
//   kTime  the time step takes no part: code 12 gives the change undivided,
//          code 26 smooths as code 11 does.
//   kM0    code 19 picks in the plane z = 0 of the world instead of that
//          of m0's frame.
constexpr Operands kOptionalOperands = kTime | kM0;

// The space a code's result is in.
enum class ResultSpace : std::uint8_t {
    Operands,  // as its operands give it (a point, a direction, a scale, a sum)
    World,     // world coordinates, whatever frame its operands are in
    Device,    // normalised device coordinates: x, y from -1 to 1 across the view, z the depth, 0 near, 1 far
    Screen,    // the coordinates of the device channel's screen matrix: pixels, y down, when the host builds
               // it from its viewport (docs/host-sdk.md); z as the matrix takes the depth
};

// Whether a code's result builds on earlier evaluations of the operator.
enum class State : std::uint8_t {
    None,  // each evaluation starts afresh from the operands
    Kept,  // it builds on the value (and the filters' state) that earlier evaluations left
};

}  // namespace vop

// X(code, Enumerator, operands, optional, missing, space, state, note, formula, example)
#define VOP_GETTER_OPERATIONS(X)                                                                                       \
    X(0, TransformVector, kV0 | kM0, kNoOperands, StoresZero, Operands, None,                                        \
      "v0 as a point through the matrix m0: (v0, 1) · m0, divided by its w",                                          \
      "m0 read, then v0; p.c = ((v0.x·m._1c + v0.y·m._2c) + v0.z·m._3c) + m._4c and "                                  \
      "w = ((v0.x·m._14 + v0.y·m._24) + v0.z·m._34) + m._44; p when |w − 1| ≤ ε, else p.c·(1/w): "                     \
      "one division 1/w, then three products",                                                                       \
      "named.toml")                                                                                                   \
    X(1, AddVectors, kV0 | kV1, kNoOperands, StoresZero, Operands, None, "the sum v0 + v1", "v0.c + v1.c",           \
      "named.toml")                                                                                                   \
    X(2, CrossProduct, kV0 | kV1, kNoOperands, StoresZero, Operands, None, "the cross product v0 × v1",             \
      "(v0.y·v1.z − v0.z·v1.y, v0.z·v1.x − v0.x·v1.z, v0.x·v1.y − v0.y·v1.x)", "named.toml")                          \
    X(3, VectorNormalize, kV0, kNoOperands, StoresZero, Operands, None,                                               \
      "v0 scaled to length 1; (0, 0, 0) stays (0, 0, 0)",                                                             \
      "q = (v0.x·v0.x + v0.y·v0.y) + v0.z·v0.z; (0, 0, 0) when q is not above ε·ε (0x2EDBE6FE; NaN included), v0 "    \
      "as it is when |q − 1| ≤ ε, else v0.c·(1/√q): one square root, one division, three products",                   \
      "named.toml")                                                                                                   \
    X(4, VectorMultiply, kV0 | kV1, kNoOperands, StoresZero, Operands, None,                                          \
      "the product component by component: (v0.x·v1.x, v0.y·v1.y, v0.z·v1.z)", "v0.c·v1.c", "named.toml")            \
    X(5, VectorValueMultiply, kV0 | kF0, kNoOperands, StoresZero, Operands, None, "v0 times the number f0",          \
      "v0 read, then f0 once; v0.c·f0", "named.toml")

#define VOP_FUNCTION_OPERATIONS(X)                                                                                     \
    X(6, VectorDivide, kV0 | kV1, kNoOperands, Zero, Operands, None,                                                  \
      "the quotient component by component, v0 / v1; a component whose divisor is 0 keeps v0's",                      \
      "v0.c / v1.c where v1.c < 0 or v1.c > 0; v0.c where v1.c is ±0 or NaN", "arithmetic.toml")                      \
    X(7, VectorValueDivide, kV0 | kF0, kNoOperands, Zero, Operands, None,                                             \
      "v0 times 1 / f0; f0 = 0 gives infinities (NaN where v0 is 0)", "r = 1/f0, then r·v0.c", "arithmetic.toml")     \
    X(8, SubtractVectors, kV0 | kV1, kNoOperands, Zero, Operands, None, "the difference v0 - v1", "v0.c − v1.c",     \
      "arithmetic.toml")                                                                                              \
    X(9, VectorValueSubtract, kV0 | kF0, kNoOperands, Zero, Operands, None,                                           \
      "f0 subtracted from each component of v0 (f0 read once per component)",                                         \
      "v0.c − f0, f0 read afresh for each c", "arithmetic.toml")                                                      \
    X(10, VectorValueAdd, kV0 | kF0, kNoOperands, Zero, Operands, None,                                               \
      "f0 added to each component of v0 (f0 read once per component)", "f0 + v0.c, f0 read afresh for each c",        \
      "arithmetic.toml")                                                                                              \
    X(11, VectorSmooth, kV0 | kF0, kNoOperands, Zero, Operands, Kept,                                                 \
      "moves its value the fraction f0 of the way toward v0 at each evaluation; the first one jumps to v0",          \
      "v0 read; the operator's first filter evaluation sets value = v0; then f0 read and "                             \
      "(v0.c − value.c)·f0 + value.c, value read again after f0",                                                           \
      "filters.toml")                                                                                                 \
    X(12, VectorVelocity, kV0 | kTime, kTime, Zero, Operands, Kept,                                                   \
      "the change of v0 since the last evaluation, divided by time step × 0.04 when the step is above 0; "            \
      "(0, 0, 0) at the first",                                                                                       \
      "v0 read; the operator's first filter evaluation sets p = v0; d.c = v0.c − p.c; when the time channel "          \
      "exists and its t > 0 (t read for the test and again for each c): d.c / (t·0.04); then p = v0",                 \
      "filters.toml")                                                                                                 \
    X(13, InterpolateVectors, kV0 | kV1 | kF0, kNoOperands, Zero, Operands, None,                                     \
      "the point the fraction f0 of the way from v0 to v1: (v1 - v0) · f0 + v0, not held to 0..1",                    \
      "v0, v1, f0 read in this order; (v1.c − v0.c)·f0 + v0.c", "interpolation.toml")                                \
    X(14, VectorNormalizeValueMultiply, kV0 | kF0, kNoOperands, Zero, Operands, None,                                 \
      "v0's direction at the length f0", "n = v0 normalised as by code 3, then f0 read; f0·n.c",                      \
      "interpolation.toml")                                                                                           \
    X(15, ProjectVector, kV0 | kDevice, kNoOperands, Unchanged, Device, None,                                         \
      "the world point v0 in device coordinates through the camera's view and projection: x and y from -1 to 1 "     \
      "across the view, z the depth from 0 (near) to 1 (far)",                                                        \
      "v0 read, then the device's projection P and view V; M = V × P, each element "                                   \
      "(V._i3·P._3j + V._i1·P._1j) + (V._i2·P._2j + V._i4·P._4j); v0 through M as code 0",                             \
      "projection.toml")                                                                                              \
    X(16, UnprojectVector, kV0 | kDevice, kNoOperands, Unchanged, World, None,                                        \
      "the device coordinates v0 back to a world point",                                                              \
      "v0 read, then P and V; M = V × P as code 15, then its inverse by cofactors: n_ij the cofactor sums, "          \
      "det = ((n_14·M._41 + n_13·M._31) + n_12·M._21) + n_11·M._11, r = 1/det, each element n_ij·r (no inverse "      \
      "when det or r is not finite: the value kept); v0 through the inverse as code 0",                               \
      "projection.toml")                                                                                              \
    X(17, TransformNormal, kV0 | kM0, kNoOperands, Unchanged, Operands, None,                                         \
      "v0 as a direction through m0: turned and scaled, not moved",                                                   \
      "v0 read, then m0; (v0.x·m._1c + v0.y·m._2c) + v0.z·m._3c; row 4 and column 4 take no part",                    \
      "matrix.toml")                                                                                                  \
    X(18, NoOperation, kNoOperands, kNoOperands, Unchanged, Operands, None,                                           \
      "nothing: the operator keeps its value", "none", "")                                                            \
    X(19, CursorPlanePick, kDevice | kCursor | kM0, kM0, Zero, World, None,                                           \
      "the point of the plane z = 0 under the cursor, seen by the camera, in world coordinates; with m0 the "         \
      "plane z = 0 of m0's frame, the point still in world coordinates; it keeps its value while the cursor's "       \
      "state is 1",                                                                                                   \
      "client point (x, y) by ScreenToClient; W, H the viewport's size; nx = (2·x)/W − 1, yd = (2·y)/H − 1. "          \
      "A(q, X) = (((q.x·X._11 + q.z·X._31) + q.y·X._21) + X._41, ((q.z·X._32 + q.y·X._22) + q.x·X._12) + X._42, "      \
      "((q.z·X._33 + q.y·X._23) + q.x·X._13) + X._43). Perspective P (a |P._14|, |P._24| or |P._34| not below "        \
      "0.001): start s = row 4 of V⁻¹, end e = A((nx/P._11, −(yd/P._22), 1), V⁻¹); orthographic: "                     \
      "s = A(A((nx, −yd, 0), P⁻¹), V⁻¹), e.c = V⁻¹._3c·1000 + s.c. With m0: e, then s, through m0⁻¹ as code 0. "      \
      "n(p) = (p.y·0 + p.z·1) + 0·p.x, t = (n(s) + 0)/(n(s) − n(e)), the point (e.c − s.c)·t + s.c, "                  \
      "(0, 0, 0) when n(s) − n(e) = 0 or t is not finite; with m0 that point through m0 as code 0. No line "          \
      "(W or H 0, P._11 or P._22 0 for a perspective P, no inverse of V, of an orthographic P or of m0): "          \
      "(0, 0, 0), the value kept",                                                                                   \
      "picking.toml")                                                                                                 \
    X(20, MatrixTranslation, kM0, kNoOperands, Unchanged, Operands, None,                                             \
      "row 4 of m0, its translation: where it puts the origin", "(m._41, m._42, m._43)", "matrix.toml")               \
    X(21, MatrixXAxis, kM0, kNoOperands, Unchanged, Operands, None, "row 1 of m0: where it takes the x axis",         \
      "(m._11, m._12, m._13)", "matrix.toml")                                                                         \
    X(22, MatrixYAxis, kM0, kNoOperands, Unchanged, Operands, None, "row 2 of m0: where it takes the y axis",         \
      "(m._21, m._22, m._23)", "matrix.toml")                                                                         \
    X(23, MatrixZAxis, kM0, kNoOperands, Unchanged, Operands, None, "row 3 of m0: where it takes the z axis",         \
      "(m._31, m._32, m._33)", "matrix.toml")                                                                         \
    X(24, ObjectFirstVector, kO0, kNoOperands, Unchanged, Operands, None, "the first vector of the object o0",       \
      "o0's GetFirstVector as it comes", "object.toml")                                                               \
    X(25, ObjectSecondVector, kO0, kNoOperands, Unchanged, Operands, None, "the second vector of the object o0",     \
      "o0's GetSecondVector as it comes", "object.toml")                                                              \
    X(26, VectorTimeSmooth, kV0 | kF0 | kTime, kTime, Zero, Operands, Kept,                                           \
      "as code 11, with each step also times the time step: value + (v0 - value) · step · f0",                       \
      "v0 read; the operator's first filter evaluation sets value = v0; d.c = v0.c − value.c; when the time "         \
      "channel exists, t read once and d.c·t; then f0 read and d.c·f0 + value.c, value read again after f0",                \
      "filters.toml")                                                                                                 \
    X(27, ProjectVectorToScreen, kV0 | kDevice, kNoOperands, Unchanged, Screen, None,                                 \
      "the world point v0 through the camera's view and projection, then the device channel's screen matrix: "       \
      "screen coordinates (the viewport's pixels, y down, when the host builds the matrix from it), z the depth",    \
      "v0 read, then P and V, then the screen matrix S (GetScreenMatrix); v0 through V, the result through P, "       \
      "that through S, each as code 0 with its own division by w; the viewport is not read",                          \
      "projection.toml")                                                                                              \
    X(28, VectorAccumulate, kV0, kNoOperands, Unchanged, Operands, Kept,                                              \
      "a running sum: v0 added to its value at each evaluation", "v0.c + value.c", "accumulate.toml")                 \
    X(29, MatrixScale, kM0, kNoOperands, Unchanged, Operands, None,                                                   \
      "the lengths of rows 1 to 3 of m0: its scale along x, y and z",                                                 \
      "√((m._r3·m._r3 + m._r2·m._r2) + m._r1·m._r1) for the rows r = 1, 2, 3", "matrix.toml")

#define VOP_OPERATIONS(X) VOP_GETTER_OPERATIONS(X) VOP_FUNCTION_OPERATIONS(X)

namespace vop {

enum VectorOperation : std::int32_t {
#define VOP_ENUMERATOR(code, name, ...) name = code,
    VOP_OPERATIONS(VOP_ENUMERATOR)
#undef VOP_ENUMERATOR
};

// One code as the list gives it.
struct OperationEntry {
    std::int32_t code;
    const char* name;      // the enumerator: "AddVectors"
    Operands operands;     // what it reads, optional ones included
    Operands optional;     // those of them it does without
    WhenMissing missing;   // without one of the others
    ResultSpace space;
    State state;
    const char* note;      // what it computes, in words
    const char* formula;   // its float32 arithmetic in order
    const char* example;   // a scene of examples/, or ""
};

// Entry i is code i (checked below).
inline constexpr OperationEntry kOperationList[] = {
#define VOP_LIST_ENTRY(code, name, operands, optional, missing, space, state, note, formula, example) \
    {code,  #name, operands, optional, WhenMissing::missing, ResultSpace::space, State::state,         \
     note,  formula, example},
    VOP_OPERATIONS(VOP_LIST_ENTRY)
#undef VOP_LIST_ENTRY
};

// A run of codes, both ends included.
struct CodeRange {
    std::int32_t first;
    std::int32_t last;

    constexpr bool Holds(std::int32_t code) const { return code >= first && code <= last; }
};

namespace list_counts {
#define VOP_COUNT_ONE(...) +1
constexpr std::int32_t kGetters = 0 VOP_GETTER_OPERATIONS(VOP_COUNT_ONE);
constexpr std::int32_t kAll = 0 VOP_OPERATIONS(VOP_COUNT_ONE);
#undef VOP_COUNT_ONE
}  // namespace list_counts

constexpr std::int32_t kOperationCount = list_counts::kAll;
// Every code above it, and every negative one, selects no operation.
constexpr std::int32_t kHighestCode = kOperationCount - 1;
// The codes of the list.
constexpr CodeRange kAllCodes{0, kHighestCode};
// The codes whose operation is a named getter of the operator (its virtual
// table's GetTransformVector to GetVectorValueMultiply), and those after
// them, which the module runs by functions of its own.
constexpr CodeRange kNamedGetterCodes{0, list_counts::kGetters - 1};
constexpr CodeRange kFunctionCodes{list_counts::kGetters, kHighestCode};

// The entry of a code, or null for a code the list does not hold.
constexpr const OperationEntry* FindOperation(std::int32_t code) {
    return kAllCodes.Holds(code) ? &kOperationList[code] : nullptr;
}
// Whether an evaluation of the code reads the host's device channel (the
// camera).
constexpr bool NeedsDevice(const OperationEntry& entry) { return (entry.operands & kDevice) != 0; }
// Whether it reads the host's cursor channel.
constexpr bool NeedsCursor(const OperationEntry& entry) { return (entry.operands & kCursor) != 0; }
// Whether its result builds on earlier evaluations.
constexpr bool KeepsState(const OperationEntry& entry) { return entry.state == State::Kept; }
// Whether its result is a place on the screen (device or screen
// coordinates) rather than a point of the world.
constexpr bool GivesScreenPlace(const OperationEntry& entry) {
    return entry.space == ResultSpace::Device || entry.space == ResultSpace::Screen;
}
// Whether an operand it reads is one it does without.
constexpr bool IsOptional(const OperationEntry& entry, Operands operand) {
    return (entry.optional & operand) != 0;
}
// Whether it reads an operand and cannot do without it.
constexpr bool Needs(const OperationEntry& entry, Operands operand) {
    return (entry.operands & operand) != 0 && !IsOptional(entry, operand);
}

namespace list_checks {
constexpr bool WellFormed() {
    for (std::int32_t i = 0; i < kOperationCount; ++i) {
        const OperationEntry& entry = kOperationList[i];
        if (entry.code != i) return false;
        if ((entry.operands & ~kKnownOperands) != 0) return false;
        // Only what it reads can be optional, and only what may be.
        if ((entry.optional & ~entry.operands) != 0 || (entry.optional & ~kOptionalOperands) != 0) return false;
    }
    return kNamedGetterCodes.first == 0 && kFunctionCodes.first == kNamedGetterCodes.last + 1;
}
static_assert(WellFormed(), "the operation list holds codes 0, 1, 2, ... in order, each with operands it can name");
}  // namespace list_checks

}  // namespace vop

#endif  // VOP_PUBLIC_OPERATION_LIST_H
