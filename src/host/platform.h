// The Direct3D 8 and Win32 calls the module makes. On Windows they are the
// platform's own; elsewhere a small software shim stands in for them with
// the same names, layouts and calling shape.
#ifndef VOP_HOST_PLATFORM_H
#define VOP_HOST_PLATFORM_H

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <d3d8.h>
#else
#include "host/d3d8_shim.h"
#endif

#include <cstring>

#include "math/vector_math.h"

static_assert(sizeof(D3DMATRIX) == sizeof(D3DXMATRIX) && alignof(D3DMATRIX) == alignof(D3DXMATRIX),
              "device matrices are sixteen float32, as the module's");
static_assert(sizeof(POINT) == 8, "a cursor point is two int32");

namespace vop {

// The device's transform, read straight into the module's matrix: the two
// types hold the same sixteen float32 row by row. A device that reports a
// failure leaves zeros, not whatever the matrix held; success is not
// looked at otherwise.
inline void GetDeviceTransform(IDirect3DDevice8* device, D3DTRANSFORMSTATETYPE state, D3DXMATRIX* out) {
    if (device->GetTransform(state, reinterpret_cast<D3DMATRIX*>(out)) < 0) std::memset(out, 0, sizeof *out);
}

}  // namespace vop

#endif  // VOP_HOST_PLATFORM_H
