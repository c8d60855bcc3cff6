// The Direct3D 8 and Win32 calls as the module makes them.
#ifndef VOP_HOST_DEVICE_CALLS_H
#define VOP_HOST_DEVICE_CALLS_H

#include <cstring>

#include "kel/platform.h"
#include "math/vector_math.h"

namespace vop {

// The device's transform, read straight into the module's matrix: the two
// types hold the same sixteen float32 row by row. The matrix starts as
// zeros, so that a device that reports success and writes nothing leaves
// zeros too, never what the memory held; a device that reports a failure
// leaves zeros whatever it wrote. Success is not looked at otherwise.
inline void GetDeviceTransform(IDirect3DDevice8* device, D3DTRANSFORMSTATETYPE state, D3DXMATRIX* out) {
    std::memset(out, 0, sizeof *out);
    if (device->GetTransform(state, reinterpret_cast<D3DMATRIX*>(out)) < 0) std::memset(out, 0, sizeof *out);
}

}  // namespace vop

#endif  // VOP_HOST_DEVICE_CALLS_H
