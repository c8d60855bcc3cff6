// Software stand-in for the few Direct3D 8 and Win32 declarations the module
// uses, for builds without the platform. Names, values and layouts follow
// the published interfaces; behaviour comes from the objects behind the
// pointers (a software device and window that hosts and tests provide).
#ifndef KEL_SDK_D3D8_SHIM_H
#define KEL_SDK_D3D8_SHIM_H

#if defined(_WIN32)
#error "the shim is for builds without Win32; include kel/platform.h"
#endif

#include <cstdint>
#include <cstring>

using HRESULT = std::int32_t;
using BOOL = int;
using LONG = std::int32_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

constexpr HRESULT D3D_OK = 0;
constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x8876086CU);

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16, "a GUID is 16 bytes");

// All sixteen bytes at once (compilers turn this into two 8-byte compares).
inline bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

struct POINT {
    LONG x;
    LONG y;
};

// A window: the software stand-in converts screen points to client points
// by the window's client origin.
struct HWND__ {
    virtual ~HWND__() = default;
    virtual BOOL ScreenToClient(POINT* point) = 0;
};
using HWND = HWND__*;

inline BOOL ScreenToClient(HWND window, POINT* point) {
    if (window == nullptr || point == nullptr) return FALSE;
    return window->ScreenToClient(point);
}

struct D3DMATRIX {
    float m[4][4];
};

struct D3DVIEWPORT8 {
    DWORD X;
    DWORD Y;
    DWORD Width;
    DWORD Height;
    float MinZ;
    float MaxZ;
};

enum D3DTRANSFORMSTATETYPE {
    D3DTS_VIEW = 2,
    D3DTS_PROJECTION = 3,
    D3DTS_TEXTURE0 = 16,
    D3DTS_WORLD = 256,
};

// The device calls the module makes; a software device implements them.
class IDirect3DDevice8 {
public:
    virtual ~IDirect3DDevice8() = default;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
    virtual HRESULT GetViewport(D3DVIEWPORT8* viewport) = 0;
};

#endif  // KEL_SDK_D3D8_SHIM_H
