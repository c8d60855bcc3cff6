// The module DLL on a real Direct3D 8 device: a real top-level window with
// an 800 x 600 client area, a device created through Direct3DCreate8 on it
// (Mesa's software renderer under Wine and Xvfb), its view and projection
// set with SetTransform, and the real ScreenToClient. A device channel of
// the stand-in framework hands that device and window to the operator; the
// tests check that what the module reads through it (both transforms, the
// viewport's Width and Height, the converted cursor point) is what was set
// on the device and the window, and evaluate the camera operations (codes
// 15, 16, 27 and 19) with a camera at (3, 4, -10) looking at (0, 1, 0).
// The device channel takes the device that Direct3DCreate8 made: on this
// leg the module and the framework build on mingw-w64's own <d3d8.h> and
// <windows.h>.
#include <windows.h>
#include <d3d8.h>

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <ostream>
#include <string>

#include "camera_helpers/camera.h"
#include "framework/kel_framework.h"
#include "host/device_calls.h"
#include "kel/host_channels.h"
#include "kel/vector_channel.h"
#include "operations/operations.h"
#include "operator/entry.h"
#include "operator/vector_operator.h"
#include "support/example_camera.h"
#include "support/matrix_literal.h"
#include "vop/guids.h"

// Found by argument-dependent lookup, in the vector's own namespace.
std::ostream& operator<<(std::ostream& os, const D3DXVECTOR3& v) {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

namespace {

constexpr int kClientWidth = 800;
constexpr int kClientHeight = 600;
constexpr wchar_t kWindowClass[] = L"VopRealDeviceWindow";

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

D3DXVECTOR3 Vec(float x, float y, float z) { return D3DXVECTOR3{x, y, z}; }

void ExpectNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x of " << actual;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y of " << actual;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "z of " << actual;
}

bool SameBits(const D3DXMATRIX& a, const D3DMATRIX& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One window and one device for the whole program: creating a device takes
// a while, and the tests set everything they read.
class RealDevice : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kWindowClass;
        ASSERT_NE(RegisterClassExW(&windowClass), 0) << "RegisterClassEx: error " << GetLastError();

        // A framed window away from the screen's corner, so that screen and
        // client coordinates differ.
        const DWORD style = WS_OVERLAPPEDWINDOW;
        RECT frame{0, 0, kClientWidth, kClientHeight};
        ASSERT_TRUE(AdjustWindowRectEx(&frame, style, FALSE, 0));
        window_ = CreateWindowExW(0, kWindowClass, L"vector operator on a real device", style, 60, 40,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance,
                                  nullptr);
        ASSERT_NE(window_, nullptr) << "CreateWindowEx: error " << GetLastError()
                                    << " (Wine needs an X display: run under xvfb-run)";
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);

        d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr) << "Direct3DCreate8";
        D3DDISPLAYMODE mode{};
        ASSERT_EQ(d3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);

        D3DPRESENT_PARAMETERS parameters{};
        parameters.Windowed = TRUE;
        parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        parameters.BackBufferFormat = mode.Format;  // windowed: the desktop's format
        parameters.BackBufferWidth = 0;             // 0: the client area's size
        parameters.BackBufferHeight = 0;
        parameters.hDeviceWindow = window_;
        parameters.EnableAutoDepthStencil = TRUE;
        parameters.AutoDepthStencilFormat = D3DFMT_D16;
        for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
            D3DPRESENT_PARAMETERS attempt = parameters;
            const HRESULT result = d3d_->CreateDevice(D3DADAPTER_DEFAULT, type, window_,
                                                      D3DCREATE_SOFTWARE_VERTEXPROCESSING, &attempt, &device_);
            if (SUCCEEDED(result)) break;
            std::cerr << "CreateDevice(" << (type == D3DDEVTYPE_HAL ? "HAL" : "REF") << ") failed: 0x" << std::hex
                      << result << std::dec << "\n";
            device_ = nullptr;
        }
        ASSERT_NE(device_, nullptr) << "no Direct3D 8 device";
        ASSERT_EQ(device_->GetViewport(&defaultViewport_), D3D_OK);
    }

    static void TearDownTestSuite() {
        if (device_ != nullptr) device_->Release();
        if (d3d_ != nullptr) d3d_->Release();
        if (window_ != nullptr) DestroyWindow(window_);
        UnregisterClassW(kWindowClass, GetModuleHandleW(nullptr));
        device_ = nullptr;
        d3d_ = nullptr;
        window_ = nullptr;
    }

    // The stand-in framework as the host: the device channel wraps the real
    // device and window, the cursor channel holds a screen point, and the
    // operator (from the module's InitDLL) has one vector operand.
    void SetUp() override {
        ASSERT_NE(device_, nullptr);
        deviceChannel.SetDevice(device_);
        deviceChannel.SetWindowHandle(window_);
        deviceChannel.SetScreenMatrix(IdentityMatrix());
        framework.SetSharedChannel(vop::DeviceChannelGuid, &deviceChannel);
        framework.SetSharedChannel(vop::CursorChannelGuid, &cursorChannel);
        {
            Kel_HostScope scope(&framework);
            op = InitDLL();
            ASSERT_NE(op, nullptr);
            framework.AdoptChannel(op, vop::VectorOperatorGuid);
            operand = new Vop_VectorChannel();
            framework.AdoptChannel(operand, vop::VectorChannelGuid);
        }
        std::string error;
        ASSERT_TRUE(framework.Link(op, vop::VectorChannelGuid, 0, operand, &error)) << error;
        ASSERT_EQ(op->deviceChannel, &deviceChannel);
        ASSERT_EQ(op->cursorChannel, &cursorChannel);
        // Every test starts from the viewport that covers the client area,
        // the device's default.
        D3DVIEWPORT8 viewport{0, 0, kClientWidth, kClientHeight, 0.0f, 1.0f};
        ASSERT_EQ(device_->SetViewport(&viewport), D3D_OK);
    }

    void SetCamera(const D3DXMATRIX& view, const D3DXMATRIX& projection) {
        D3DMATRIX v;
        D3DMATRIX p;
        std::memcpy(&v, &view, sizeof v);
        std::memcpy(&p, &projection, sizeof p);
        ASSERT_EQ(device_->SetTransform(D3DTS_VIEW, &v), D3D_OK);
        ASSERT_EQ(device_->SetTransform(D3DTS_PROJECTION, &p), D3D_OK);
    }

    // Puts the cursor over a point of the window's client area, in screen
    // coordinates as the host's cursor channel holds it.
    void CursorOverClient(LONG x, LONG y) {
        POINT point{x, y};
        ASSERT_TRUE(ClientToScreen(window_, &point));
        cursorChannel.SetCursorPoint(CursorPoint{point.x, point.y});
        cursorChannel.SetCursorState(0);
    }

    // One evaluation of `code` on `v`, through the gate as a host asks.
    D3DXVECTOR3 Evaluate(int code, const D3DXVECTOR3& v) {
        op->SetOperationType(code);
        operand->SetVector(v);
        framework.BeginFrame();
        return op->GetVector();
    }

    static HWND window_;
    static IDirect3D8* d3d_;
    static IDirect3DDevice8* device_;
    static D3DVIEWPORT8 defaultViewport_;

    // Declared before the framework: its channels borrow them.
    Kel_DeviceChannel deviceChannel;
    Kel_CursorChannel cursorChannel;
    Kel_Framework framework;
    Vop_VectorOperator* op = nullptr;
    Vop_VectorChannel* operand = nullptr;
};

HWND RealDevice::window_ = nullptr;
IDirect3D8* RealDevice::d3d_ = nullptr;
IDirect3DDevice8* RealDevice::device_ = nullptr;
D3DVIEWPORT8 RealDevice::defaultViewport_{};

// The device as created: its viewport covers the client area, and it draws.
TEST_F(RealDevice, IsADeviceOnTheWholeClientArea) {
    EXPECT_EQ(defaultViewport_.X, 0u);
    EXPECT_EQ(defaultViewport_.Y, 0u);
    EXPECT_EQ(defaultViewport_.Width, static_cast<DWORD>(kClientWidth));
    EXPECT_EQ(defaultViewport_.Height, static_cast<DWORD>(kClientHeight));
    EXPECT_EQ(defaultViewport_.MinZ, 0.0f);
    EXPECT_EQ(defaultViewport_.MaxZ, 1.0f);
    RECT client{};
    ASSERT_TRUE(GetClientRect(window_, &client));
    EXPECT_EQ(client.right - client.left, kClientWidth);
    EXPECT_EQ(client.bottom - client.top, kClientHeight);

    ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(32, 64, 128), 1.0f, 0),
              D3D_OK);
    ASSERT_EQ(device_->BeginScene(), D3D_OK);
    ASSERT_EQ(device_->EndScene(), D3D_OK);
    EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

// What the device channel hands out is the real device and window, and the
// device gives back bit for bit what was set on it.
TEST_F(RealDevice, TheDeviceChannelHandsOutTheRealDeviceAndWindow) {
    const D3DXMATRIX view = example_camera::View();
    const D3DXMATRIX projection = example_camera::Perspective();
    SetCamera(view, projection);
    ASSERT_EQ(op->deviceChannel->GetDevice(), device_);
    ASSERT_EQ(op->deviceChannel->GetWindowHandle(), window_);

    D3DXMATRIX read;
    vop::GetDeviceTransform(op->deviceChannel->GetDevice(), D3DTS_VIEW, &read);
    EXPECT_TRUE(std::memcmp(&read, &view, sizeof read) == 0);
    vop::GetDeviceTransform(op->deviceChannel->GetDevice(), D3DTS_PROJECTION, &read);
    EXPECT_TRUE(std::memcmp(&read, &projection, sizeof read) == 0);

    D3DVIEWPORT8 viewport{};
    ASSERT_EQ(op->deviceChannel->GetDevice()->GetViewport(&viewport), D3D_OK);
    EXPECT_EQ(viewport.Width, static_cast<DWORD>(kClientWidth));
    EXPECT_EQ(viewport.Height, static_cast<DWORD>(kClientHeight));
}

// Both transforms, in their roles: a view V translating by (1, 2, 3) and a
// projection P scaling by (2, 3, 4). Code 15 takes (0, 0, 0) through V x P
// to (2, 6, 12) (P x V would give (1, 2, 3)), code 16 through its inverse
// to (-1, -2, -3), code 27 through V, P and the screen matrix translating by
// (10, 20, 30) to (12, 26, 42). Exact in float32.
TEST_F(RealDevice, TheModuleReadsViewAndProjectionFromTheDevice) {
    const D3DXMATRIX view = Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1});
    const D3DXMATRIX projection = Matrix({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1});
    SetCamera(view, projection);
    deviceChannel.SetScreenMatrix(Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1}));

    D3DMATRIX onDevice;
    ASSERT_EQ(device_->GetTransform(D3DTS_VIEW, &onDevice), D3D_OK);
    EXPECT_TRUE(SameBits(view, onDevice));
    ASSERT_EQ(device_->GetTransform(D3DTS_PROJECTION, &onDevice), D3D_OK);
    EXPECT_TRUE(SameBits(projection, onDevice));

    const struct {
        int code;
        D3DXVECTOR3 expected;
    } cases[] = {{vop::ProjectVector, Vec(2, 6, 12)},
                 {vop::UnprojectVector, Vec(-1, -2, -3)},
                 {vop::ProjectVectorToScreen, Vec(12, 26, 42)}};
    for (const auto& c : cases) {
        const D3DXVECTOR3 r = Evaluate(c.code, Vec(0, 0, 0));
        EXPECT_EQ(r.x, c.expected.x) << "code " << c.code;
        EXPECT_EQ(r.y, c.expected.y) << "code " << c.code;
        EXPECT_EQ(r.z, c.expected.z) << "code " << c.code;
    }
}

// The viewport's Width and Height and the cursor point converted by the
// real ScreenToClient: with the identity as view and projection (an
// orthographic camera), picking gives the cursor's normalised device
// coordinates, nx = 2 cx / Width - 1 and ny = 1 - 2 cy / Height, on z = 0.
// The viewport's X and Y are not used. Exact in float32.
TEST_F(RealDevice, PickingReadsTheViewportSizeAndTheConvertedCursor) {
    SetCamera(IdentityMatrix(), IdentityMatrix());
    POINT origin{0, 0};
    ASSERT_TRUE(ClientToScreen(window_, &origin));
    EXPECT_TRUE(origin.x != 0 && origin.y != 0) << "the client area starts at the screen's corner";

    const struct {
        D3DVIEWPORT8 viewport;
        LONG cx;
        LONG cy;
        D3DXVECTOR3 expected;
    } cases[] = {
        {{0, 0, 800, 600, 0.0f, 1.0f}, 400, 300, Vec(0, 0, 0)},
        {{0, 0, 800, 600, 0.0f, 1.0f}, 600, 150, Vec(0.5f, 0.5f, 0)},
        {{0, 0, 800, 600, 0.0f, 1.0f}, 200, 450, Vec(-0.5f, -0.5f, 0)},
        {{0, 0, 800, 600, 0.0f, 1.0f}, 0, 0, Vec(-1, 1, 0)},
        // Outside the client area: not clamped.
        {{0, 0, 800, 600, 0.0f, 1.0f}, 1000, 900, Vec(1.5f, -2, 0)},
        {{0, 0, 800, 600, 0.0f, 1.0f}, -200, -150, Vec(-1.5f, 1.5f, 0)},
        // A smaller viewport, placed away from the corner.
        {{100, 50, 400, 300, 0.0f, 1.0f}, 600, 150, Vec(2, 0, 0)},
        {{100, 50, 400, 300, 0.0f, 1.0f}, 100, 75, Vec(-0.5f, 0.5f, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "viewport " << c.viewport.Width << "x" << c.viewport.Height << " at "
                                          << c.viewport.X << "," << c.viewport.Y << ", client point " << c.cx
                                          << "," << c.cy);
        D3DVIEWPORT8 viewport = c.viewport;
        ASSERT_EQ(device_->SetViewport(&viewport), D3D_OK);
        CursorOverClient(c.cx, c.cy);
        const D3DXVECTOR3 r = Evaluate(vop::CursorPlanePick, Vec(0, 0, 0));
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.z, c.expected.z);
        // The cursor channel's own point stays in screen coordinates.
        EXPECT_EQ(cursorChannel.GetCursorPoint()->x, origin.x + c.cx);
        EXPECT_EQ(cursorChannel.GetCursorPoint()->y, origin.y + c.cy);
    }
}

// The camera of the operations' tests, on the real device.
using example_camera::kAt;
using example_camera::kNear;
using example_camera::OnLineOfSight;

struct CameraCase {
    const char* name;
    D3DXMATRIX projection;
    // The projected depth of the point looked at.
    double targetDepth;
};

class RealDeviceCamera : public RealDevice, public ::testing::WithParamInterface<CameraCase> {
protected:
    void SetUp() override {
        RealDevice::SetUp();
        if (HasFatalFailure()) return;
        SetCamera(example_camera::View(), GetParam().projection);
        deviceChannel.SetScreenMatrix(camera::ScreenMatrix(example_camera::Viewport()));
    }
};

// Code 19 with the cursor at the client area's centre: the line runs along
// the line of sight and meets z = 0 at the point looked at.
TEST_P(RealDeviceCamera, PickAtTheClientCentreGivesThePointLookedAt) {
    CursorOverClient(kClientWidth / 2, kClientHeight / 2);
    const D3DXVECTOR3 r = Evaluate(vop::CursorPlanePick, Vec(0, 0, 0));
    ExpectNear(r, kAt, 1e-5f);
    EXPECT_TRUE(std::memcmp(&op->currentValue, &r, sizeof r) == 0) << "stored";
}

// Code 15: the point looked at lies on the line of sight, at the centre of
// the normalised device coordinates.
TEST_P(RealDeviceCamera, ProjectPutsThePointLookedAtOnTheCentre) {
    ExpectNear(Evaluate(vop::ProjectVector, kAt), Vec(0, 0, static_cast<float>(GetParam().targetDepth)), 1e-5f);
}

// Code 16: the centre at depth 0 is the near plane's point on the line of
// sight, for both projections; at the target's depth it is the target.
TEST_P(RealDeviceCamera, UnprojectGivesPointsOnTheLineOfSight) {
    ExpectNear(Evaluate(vop::UnprojectVector, Vec(0, 0, 0)), OnLineOfSight(kNear), 1e-5f);
    ExpectNear(Evaluate(vop::UnprojectVector, Vec(0, 0, static_cast<float>(GetParam().targetDepth))), kAt, 1e-4f);
}

// Code 27 through the viewport's screen matrix: the point looked at lands
// on the viewport's centre, at its projected depth.
TEST_P(RealDeviceCamera, ProjectToScreenPutsThePointLookedAtOnTheViewportCentre) {
    ExpectNear(Evaluate(vop::ProjectVectorToScreen, kAt),
               Vec(kClientWidth / 2.0f, kClientHeight / 2.0f, static_cast<float>(GetParam().targetDepth)), 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Projections, RealDeviceCamera,
    ::testing::Values(CameraCase{"Perspective", example_camera::Perspective(), example_camera::PerspectiveTargetDepth()},
                      CameraCase{"Orthographic", example_camera::Orthographic(),
                                 example_camera::OrthographicTargetDepth()}),
    [](const ::testing::TestParamInfo<CameraCase>& info) { return std::string(info.param.name); });

}  // namespace
