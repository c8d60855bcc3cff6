// The steps every operation shares: look up each operand by link GUID and
// index (all of them, in order, before any is tested), then test them all,
// then read them; and the three ways an evaluation ends.
#ifndef VOP_OPERATIONS_OPERANDS_H
#define VOP_OPERATIONS_OPERANDS_H

#include "kel/guids.h"
#include "kel/host_channels.h"
#include "kel/vector_channel.h"
#include "operator/vector_operator.h"

// A step that several operations share and that each runs in place rather
// than as a call: an evaluation's calls are the interface's, not its own.
#if defined(_MSC_VER) && !defined(__clang__)
#define VOP_STEP __forceinline
#else
#define VOP_STEP inline __attribute__((always_inline))
#endif

namespace vop {

// The children are trusted to be of the type their link GUID names.
inline Vop_VectorChannel* FindVectorOperand(Vop_VectorOperator& op, int index) {
    return static_cast<Vop_VectorChannel*>(op.GetChildFromLinkGuid(VectorChannelGuid, index));
}

inline Kel_FloatChannel* FindFloatOperand(Vop_VectorOperator& op) {
    return static_cast<Kel_FloatChannel*>(op.GetChildFromLinkGuid(FloatChannelGuid, 0));
}

inline Kel_MatrixChannel* FindMatrixOperand(Vop_VectorOperator& op) {
    return static_cast<Kel_MatrixChannel*>(op.GetChildFromLinkGuid(MatrixChannelGuid, 0));
}

inline Kel_ObjectChannel* FindObjectOperand(Vop_VectorOperator& op) {
    return static_cast<Kel_ObjectChannel*>(op.GetChildFromLinkGuid(ObjectChannelGuid, 0));
}

// True when every operand looked up was found.
template <class... Channels>
inline bool AllFound(Channels*... channels) {
    return ((channels != nullptr) && ...);
}

// The frame of the operations on vector operands 0 and 1: both are looked
// up, then tested, and only when both were found read, 0 before 1.
inline bool ReadTwoVectors(Vop_VectorOperator& op, D3DXVECTOR3* a, D3DXVECTOR3* b) {
    Vop_VectorChannel* const first = FindVectorOperand(op, 0);
    Vop_VectorChannel* const second = FindVectorOperand(op, 1);
    if (!AllFound(first, second)) return false;
    *a = first->GetVector();
    *b = second->GetVector();
    return true;
}

// The ends of an evaluation. Each returns a copy, never a reference into
// the channel; the vectors are moved component by component, which lets the
// compiler keep them in the registers they are returned in.

// (0, 0, 0): the zero outcome, and what a named getter gives when an
// operand is missing.
inline D3DXVECTOR3 Zero() { return D3DXVECTOR3{0.0f, 0.0f, 0.0f}; }

// The stored outcome: all three components of result become currentValue.
inline D3DXVECTOR3 Stored(Vop_VectorOperator& op, const D3DXVECTOR3& result) {
    const float x = result.x;
    const float y = result.y;
    const float z = result.z;
    op.currentValue.x = x;
    op.currentValue.y = y;
    op.currentValue.z = z;
    return D3DXVECTOR3{x, y, z};
}

// The unchanged outcome: currentValue as it is.
inline D3DXVECTOR3 Unchanged(const Vop_VectorOperator& op) {
    return D3DXVECTOR3{op.currentValue.x, op.currentValue.y, op.currentValue.z};
}

}  // namespace vop

#endif  // VOP_OPERATIONS_OPERANDS_H
