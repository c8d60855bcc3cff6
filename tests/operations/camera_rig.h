// A render device and window that deliver one fixed camera, for the tests of
// the camera operations (projection, unprojection, picking).
//
// The tests that need one are written against CameraRig alone: a device
// (IDirect3DDevice8*) that gives the view and projection transforms and the
// viewport it was built with, and a window (HWND) whose client area starts at
// clientOrigin on the screen. The device is a GoogleMock double everywhere
// (on Windows one of the real device interface); the window is a double
// natively and a real window on Windows, so that the module's ScreenToClient
// is the platform's own there (which needs an X display under Wine: CTest
// runs under xvfb-run).
//
// Included by one test file per group; everything stays local to that file.
#ifndef TESTS_OPERATIONS_CAMERA_RIG_H
#define TESTS_OPERATIONS_CAMERA_RIG_H

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "kel/platform.h"
#include "math/vector_math.h"
#include "support/mocks.h"
#if defined(_WIN32)
#include "support/windows_doubles.h"
#endif

namespace {

inline D3DMATRIX ToDeviceMatrix(const D3DXMATRIX& m) {
    D3DMATRIX d;
    std::memcpy(&d, &m, sizeof d);
    return d;
}

#if defined(_WIN32)
// A real window of the viewport's size (800 x 600 for an empty viewport).
class RigWindow {
public:
    RigWindow(POINT clientOrigin, const D3DVIEWPORT8& viewport)
        : window_(clientOrigin.x, clientOrigin.y, viewport.Width > 0 ? static_cast<int>(viewport.Width) : 800,
                  viewport.Height > 0 ? static_cast<int>(viewport.Height) : 600) {
        if (window_.Handle() == nullptr) {
            ADD_FAILURE() << "the camera rig has no window (error " << GetLastError()
                          << "); Wine needs an X display: run under xvfb-run";
        }
    }
    HWND Handle() { return window_.Handle(); }

private:
    TestWindow window_;
};
#else
// A window double whose ScreenToClient takes the client origin away.
class RigWindow {
public:
    RigWindow(POINT clientOrigin, const D3DVIEWPORT8&) {
        ON_CALL(window_, ScreenToClient(::testing::_)).WillByDefault([clientOrigin](POINT* point) {
            point->x -= clientOrigin.x;
            point->y -= clientOrigin.y;
            return TRUE;
        });
    }
    HWND Handle() { return &window_; }

private:
    ::testing::NiceMock<MockWindow> window_;
};
#endif

class CameraRig {
public:
    CameraRig(const D3DXMATRIX& view, const D3DXMATRIX& projection, const D3DVIEWPORT8& viewport,
              POINT clientOrigin = POINT{0, 0})
        : window_(clientOrigin, viewport) {
        using ::testing::_;
        using ::testing::DoAll;
        using ::testing::Return;
        using ::testing::SetArgPointee;
        ON_CALL(device_, GetTransform(D3DTS_VIEW, _))
            .WillByDefault(DoAll(SetArgPointee<1>(ToDeviceMatrix(view)), Return(D3D_OK)));
        ON_CALL(device_, GetTransform(D3DTS_PROJECTION, _))
            .WillByDefault(DoAll(SetArgPointee<1>(ToDeviceMatrix(projection)), Return(D3D_OK)));
        ON_CALL(device_, GetViewport(_)).WillByDefault(DoAll(SetArgPointee<0>(viewport), Return(D3D_OK)));
    }
    CameraRig(const CameraRig&) = delete;
    CameraRig& operator=(const CameraRig&) = delete;

    IDirect3DDevice8* Device() { return &device_; }
    HWND Window() { return window_.Handle(); }

private:
    ::testing::NiceMock<MockDevice> device_;
    RigWindow window_;
};

}  // namespace

#endif  // TESTS_OPERATIONS_CAMERA_RIG_H
