// The Direct3D 8 and Win32 declarations the host and its modules share. On
// Windows they are the platform's own; elsewhere a small software shim
// stands in for them with the same names, layouts and calling shape.
#ifndef KEL_SDK_PLATFORM_H
#define KEL_SDK_PLATFORM_H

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
#include "kel/d3d8_shim.h"
#endif

#include "kel/d3dx_types.h"

static_assert(sizeof(D3DMATRIX) == sizeof(D3DXMATRIX) && alignof(D3DMATRIX) == alignof(D3DXMATRIX),
              "device matrices are sixteen float32, as D3DXMATRIX");
static_assert(sizeof(POINT) == 8, "a cursor point is two int32");

#endif  // KEL_SDK_PLATFORM_H
