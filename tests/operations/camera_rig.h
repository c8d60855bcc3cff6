// A render device and window that deliver one fixed camera, for the tests of
// the camera operations (projection, unprojection, picking).
//
// The tests that need one are written against CameraRig alone: a device
// (IDirect3DDevice8*) that gives the view and projection transforms and the
// viewport it was built with, and a window (HWND) whose client area starts at
// clientOrigin on the screen. Natively both are GoogleMock doubles; a build
// for Windows provides its own CameraRig with the same constructor and
// accessors and defines VOP_TEST_CAMERA_RIG, and the same tests run there.
//
// Included by one test file per group; everything stays local to that file.
#ifndef TESTS_OPERATIONS_CAMERA_RIG_H
#define TESTS_OPERATIONS_CAMERA_RIG_H

#include <gmock/gmock.h>

#include <cstring>

#include "kel/platform.h"
#include "math/vector_math.h"
#include "support/mocks.h"

#if !defined(_WIN32)
#define VOP_TEST_CAMERA_RIG 1

namespace {

inline D3DMATRIX ToDeviceMatrix(const D3DXMATRIX& m) {
    D3DMATRIX d;
    std::memcpy(&d, &m, sizeof d);
    return d;
}

class CameraRig {
public:
    CameraRig(const D3DXMATRIX& view, const D3DXMATRIX& projection, const D3DVIEWPORT8& viewport,
              POINT clientOrigin = POINT{0, 0}) {
        using ::testing::_;
        using ::testing::DoAll;
        using ::testing::Return;
        using ::testing::SetArgPointee;
        ON_CALL(device_, GetTransform(D3DTS_VIEW, _))
            .WillByDefault(DoAll(SetArgPointee<1>(ToDeviceMatrix(view)), Return(D3D_OK)));
        ON_CALL(device_, GetTransform(D3DTS_PROJECTION, _))
            .WillByDefault(DoAll(SetArgPointee<1>(ToDeviceMatrix(projection)), Return(D3D_OK)));
        ON_CALL(device_, GetViewport(_)).WillByDefault(DoAll(SetArgPointee<0>(viewport), Return(D3D_OK)));
        ON_CALL(window_, ScreenToClient(_)).WillByDefault([clientOrigin](POINT* point) {
            point->x -= clientOrigin.x;
            point->y -= clientOrigin.y;
            return TRUE;
        });
    }
    CameraRig(const CameraRig&) = delete;
    CameraRig& operator=(const CameraRig&) = delete;

    IDirect3DDevice8* Device() { return &device_; }
    HWND Window() { return &window_; }

private:
    ::testing::NiceMock<MockDevice> device_;
    ::testing::NiceMock<MockWindow> window_;
};

}  // namespace

#else
// Windows: a mock of the real device interface and a real window.
#include "support/camera_rig_windows.h"
#endif  // !defined(_WIN32)

#endif  // TESTS_OPERATIONS_CAMERA_RIG_H
