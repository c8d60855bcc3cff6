// A software render device and window for builds without Direct3D 8 and
// Win32: they hold the transforms, the viewport and the window's client
// origin that hosts and tests set.
#ifndef STANDINS_PLATFORM_SOFTWARE_DEVICE_H
#define STANDINS_PLATFORM_SOFTWARE_DEVICE_H

#include "kel/export.h"
#include "kel/platform.h"

#if !defined(_WIN32)

class KEL_API Kel_SoftwareDevice : public IDirect3DDevice8 {
public:
    Kel_SoftwareDevice();
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT GetViewport(D3DVIEWPORT8* viewport) override;

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);
    HRESULT SetViewport(const D3DVIEWPORT8* viewport);

private:
    D3DMATRIX view_;
    D3DMATRIX projection_;
    D3DMATRIX world_;
    D3DVIEWPORT8 viewport_;
};

// A window whose client area starts at (originX, originY) on the screen.
class KEL_API Kel_SoftwareWindow : public HWND__ {
public:
    Kel_SoftwareWindow(LONG originX, LONG originY);
    BOOL ScreenToClient(POINT* point) override;
    void MoveTo(LONG originX, LONG originY);

private:
    LONG originX_;
    LONG originY_;
};

// Built on 64-bit Linux only (see kel/kel_channel.h): the table pointer,
// three matrices and a viewport; the table pointer and two int32.
static_assert(sizeof(Kel_SoftwareDevice) == 224, "Kel_SoftwareDevice holds no library types");
static_assert(sizeof(Kel_SoftwareWindow) == 16, "Kel_SoftwareWindow holds no library types");

#endif

#endif  // STANDINS_PLATFORM_SOFTWARE_DEVICE_H
