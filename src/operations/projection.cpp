// View and projection: codes 15 (world to normalised device coordinates),
// 16 (back to the world) and 27 (world to screen coordinates).
//
// Each evaluation looks up vector operand 0 and reads it, then reads the
// device's projection and view transforms afresh, obtaining the device
// from the device channel for each of the two reads. A missing operand, a
// missing device channel or a device channel that gives no device ends the
// evaluation unchanged, at the first call that would need it.
#include "host/device_calls.h"
#include "math/vector_math_inline.h"
#include "operations/operands.h"
#include "operations/operations.h"

namespace vop {
namespace {

// Reads one transform through a device obtained for this read; false when
// there is no device to read it from.
VOP_STEP bool ReadTransform(Kel_DeviceChannel* channel, D3DTRANSFORMSTATETYPE state, D3DXMATRIX* out) {
    IDirect3DDevice8* device = channel->GetDevice();
    if (device == nullptr) return false;
    GetDeviceTransform(device, state, out);
    return true;
}

// Reads the operand (v), then Projection, then View; false when the operand,
// the device channel or a device is missing. The operand is read before the
// device channel is tested, so a missing device still reads the operand.
VOP_STEP bool ReadOperandAndCamera(Vop_VectorOperator& op, D3DXVECTOR3* v, D3DXMATRIX* projection, D3DXMATRIX* view) {
    Vop_VectorChannel* operand = FindVectorOperand(op, 0);
    if (!AllFound(operand)) return false;
    *v = operand->GetVector();
    Kel_DeviceChannel* channel = op.deviceChannel;
    if (channel == nullptr) return false;
    return ReadTransform(channel, D3DTS_PROJECTION, projection) && ReadTransform(channel, D3DTS_VIEW, view);
}

}  // namespace

// v * (View * Projection), divided by w.
D3DXVECTOR3 RunProjectVector(Vop_VectorOperator& op) {
    D3DXVECTOR3 v;
    D3DXMATRIX projection;
    D3DXMATRIX view;
    if (!ReadOperandAndCamera(op, &v, &projection, &view)) return Unchanged(op);
    // The product goes into the matrix that holds Projection.
    inlined::MatrixMultiply(&projection, &view, &projection);
    return Stored(op, inlined::Vec3TransformedCoord(v, projection));
}

// v * inverse(View * Projection), divided by w. A product without an
// inverse leaves the value unchanged rather than transforming by it.
D3DXVECTOR3 RunUnprojectVector(Vop_VectorOperator& op) {
    D3DXVECTOR3 v;
    D3DXMATRIX projection;
    D3DXMATRIX view;
    if (!ReadOperandAndCamera(op, &v, &projection, &view)) return Unchanged(op);
    inlined::MatrixMultiply(&projection, &view, &projection);
    if (inlined::MatrixInverse(&projection, &projection) == nullptr) return Unchanged(op);
    return Stored(op, inlined::Vec3TransformedCoord(v, projection));
}

// v through View, Projection and the screen matrix S in three transforms,
// each with its own division by w: S acts on normalised device coordinates.
D3DXVECTOR3 RunProjectVectorToScreen(Vop_VectorOperator& op) {
    D3DXVECTOR3 v;
    D3DXMATRIX projection;
    D3DXMATRIX view;
    if (!ReadOperandAndCamera(op, &v, &projection, &view)) return Unchanged(op);
    // Zeros where a device channel writes nothing.
    D3DXMATRIX screen{};
    op.deviceChannel->GetScreenMatrix(&screen);
    v = inlined::Vec3TransformedCoord(v, view);
    v = inlined::Vec3TransformedCoord(v, projection);
    return Stored(op, inlined::Vec3TransformedCoord(v, screen));
}

}  // namespace vop
