// The camera rig of tests/operations/camera_rig.h for the 32-bit Windows
// build, with the same constructor and accessors: a device that gives the
// view and projection transforms and the viewport it was built with (a
// GoogleMock double of the real IDirect3DDevice8 interface), and a real
// window whose client area starts at clientOrigin on the screen, so that the
// module's ScreenToClient is the platform's own. Needs an X display under
// Wine (CTest runs under xvfb-run).
//
// Included by camera_rig.h; everything stays local to the including file.
#ifndef TESTS_SUPPORT_CAMERA_RIG_WINDOWS_H
#define TESTS_SUPPORT_CAMERA_RIG_WINDOWS_H

#if defined(_WIN32)

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "kel/platform.h"
#include "math/vector_math.h"
#include "support/mocks.h"
#include "support/windows_doubles.h"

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
              POINT clientOrigin = POINT{0, 0})
        : window_(clientOrigin.x, clientOrigin.y, viewport.Width > 0 ? static_cast<int>(viewport.Width) : 800,
                  viewport.Height > 0 ? static_cast<int>(viewport.Height) : 600) {
        using ::testing::_;
        using ::testing::DoAll;
        using ::testing::Return;
        using ::testing::SetArgPointee;
        ON_CALL(device_, GetTransform(D3DTS_VIEW, _))
            .WillByDefault(DoAll(SetArgPointee<1>(ToDeviceMatrix(view)), Return(D3D_OK)));
        ON_CALL(device_, GetTransform(D3DTS_PROJECTION, _))
            .WillByDefault(DoAll(SetArgPointee<1>(ToDeviceMatrix(projection)), Return(D3D_OK)));
        ON_CALL(device_, GetViewport(_)).WillByDefault(DoAll(SetArgPointee<0>(viewport), Return(D3D_OK)));
        if (window_.Handle() == nullptr) {
            ADD_FAILURE() << "the camera rig has no window (error " << GetLastError()
                          << "); Wine needs an X display: run under xvfb-run";
        }
    }
    CameraRig(const CameraRig&) = delete;
    CameraRig& operator=(const CameraRig&) = delete;

    IDirect3DDevice8* Device() { return &device_; }
    HWND Window() { return window_.Handle(); }

private:
    ::testing::NiceMock<MockDevice> device_;
    TestWindow window_;
};

}  // namespace

#endif  // defined(_WIN32)

#endif  // TESTS_SUPPORT_CAMERA_RIG_WINDOWS_H
