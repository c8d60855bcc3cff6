// The host of plugin_host_test.cpp on a real Direct3D 8 device: a real
// window with an 800 x 600 client area, a device from Direct3DCreate8 on it
// (Wine's, on Mesa's software renderer under Xvfb), its view and projection
// set with SetTransform, and the real ScreenToClient. The framework's device
// channel hands that device and window to operators the host creates
// through the module loaded from the plug-in folder; the host reaches them
// through their table only and evaluates the camera codes 15, 16, 27 and
// 19, with exact cameras and with a camera at (3, 4, -10) looking at
// (0, 1, 0).
//
// Prints every failed check and "N passed, M failed"; the exit status is 0
// only when none failed. Needs an X display (xvfb-run).
#include <windows.h>
#include <d3d8.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "camera_helpers/camera.h"
#include "framework/kel_framework.h"
#include "host_support.h"
#include "kel/host_channels.h"
#include "support/example_camera.h"
#include "support/matrix_literal.h"
#include "vop/guids.h"

using msvc_host::Operator;
using msvc_host::Vec;

namespace {

constexpr int kClientWidth = 800;
constexpr int kClientHeight = 600;
constexpr wchar_t kWindowClass[] = L"VopMsvcHostWindow";

enum Code { kProjectVector = 15, kUnprojectVector = 16, kCursorPlanePick = 19, kProjectVectorToScreen = 27 };

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

struct Display {
    HWND window = nullptr;
    IDirect3D8* d3d = nullptr;
    IDirect3DDevice8* device = nullptr;

    bool Open() {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kWindowClass;
        if (!HOST_CHECK(RegisterClassExW(&windowClass) != 0, "RegisterClassEx")) return false;
        // A framed window away from the screen's corner, so that screen and
        // client coordinates differ.
        const DWORD style = WS_OVERLAPPEDWINDOW;
        RECT frame{0, 0, kClientWidth, kClientHeight};
        AdjustWindowRectEx(&frame, style, FALSE, 0);
        window = CreateWindowExW(0, kWindowClass, L"vector operator host", style, 60, 40, frame.right - frame.left,
                                 frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
        if (!HOST_CHECK(window != nullptr, "CreateWindowEx (Wine needs an X display: run under xvfb-run)")) {
            return false;
        }
        ShowWindow(window, SW_SHOWNORMAL);
        UpdateWindow(window);

        d3d = Direct3DCreate8(D3D_SDK_VERSION);
        if (!HOST_CHECK(d3d != nullptr, "Direct3DCreate8")) return false;
        D3DDISPLAYMODE mode{};
        if (!HOST_CHECK(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode) == D3D_OK, "the display mode")) {
            return false;
        }
        D3DPRESENT_PARAMETERS parameters{};
        parameters.Windowed = TRUE;
        parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        parameters.BackBufferFormat = mode.Format;
        parameters.hDeviceWindow = window;
        parameters.EnableAutoDepthStencil = TRUE;
        parameters.AutoDepthStencilFormat = D3DFMT_D16;
        for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
            D3DPRESENT_PARAMETERS attempt = parameters;
            if (SUCCEEDED(d3d->CreateDevice(D3DADAPTER_DEFAULT, type, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                            &attempt, &device))) {
                break;
            }
            device = nullptr;
        }
        return HOST_CHECK(device != nullptr, "a Direct3D 8 device");
    }

    void Close() {
        if (device != nullptr) device->Release();
        if (d3d != nullptr) d3d->Release();
        if (window != nullptr) DestroyWindow(window);
        UnregisterClassW(kWindowClass, GetModuleHandleW(nullptr));
    }
};

class Rig {
public:
    Rig(Kel_Framework& framework, Display& display) : framework_(framework), display_(display) {}

    bool Build() {
        deviceChannel_.SetDevice(display_.device);
        deviceChannel_.SetWindowHandle(display_.window);
        deviceChannel_.SetScreenMatrix(IdentityMatrix());
        framework_.SetSharedChannel(vop::DeviceChannelGuid, &deviceChannel_);
        framework_.SetSharedChannel(vop::CursorChannelGuid, &cursorChannel_);
        op_ = Operator(framework_.AddChannel(vop::VectorOperatorGuid));
        operand_ = Operator(framework_.AddChannel(vop::VectorOperatorGuid));
        if (!HOST_CHECK(op_.Object() != nullptr && operand_.Object() != nullptr, "operators from InitDLL")) {
            return false;
        }
        operand_.SetOperationType(18);  // keeps the value set on it
        std::string error;
        return HOST_CHECK(framework_.Link(op_.AsChannel(), vop::VectorChannelGuid, 0, operand_.AsChannel(), &error),
                          "linking the operand: " + error);
    }

    void SetCamera(const D3DXMATRIX& view, const D3DXMATRIX& projection) {
        D3DMATRIX v;
        D3DMATRIX p;
        std::memcpy(&v, &view, sizeof v);
        std::memcpy(&p, &projection, sizeof p);
        HOST_CHECK(display_.device->SetTransform(D3DTS_VIEW, &v) == D3D_OK &&
                       display_.device->SetTransform(D3DTS_PROJECTION, &p) == D3D_OK,
                   "SetTransform");
    }

    void SetViewport(DWORD x, DWORD y, DWORD width, DWORD height) {
        D3DVIEWPORT8 viewport{x, y, width, height, 0.0f, 1.0f};
        HOST_CHECK(display_.device->SetViewport(&viewport) == D3D_OK, "SetViewport");
    }

    void SetScreenMatrix(const D3DXMATRIX& m) { deviceChannel_.SetScreenMatrix(m); }

    // The cursor over a point of the client area, in screen coordinates as
    // the host's cursor channel holds it.
    void CursorOverClient(LONG x, LONG y) {
        POINT point{x, y};
        ClientToScreen(display_.window, &point);
        cursorChannel_.SetCursorPoint(CursorPoint{point.x, point.y});
    }

    // One frame: the operand holds the input, the operator evaluates the code.
    D3DXVECTOR3 Evaluate(int code, const D3DXVECTOR3& input) {
        operand_.SetVector(input);
        op_.SetOperationType(code);
        framework_.BeginFrame();
        return op_.GetVector();
    }

    Operator& op() { return op_; }

private:
    Kel_Framework& framework_;
    Display& display_;
    Kel_DeviceChannel deviceChannel_;
    Kel_CursorChannel cursorChannel_;
    Operator op_{nullptr};
    Operator operand_{nullptr};
};

// Both transforms, in their roles: a view V translating by (1, 2, 3) and a
// projection P scaling by (2, 3, 4). Code 15 takes (0, 0, 0) through V x P
// to (2, 6, 12) (P x V would give (1, 2, 3)), code 16 through its inverse
// to (-1, -2, -3), code 27 through V, P and a screen matrix translating by
// (10, 20, 30) to (12, 26, 42). Exact in float32.
void CheckExactCamera(Rig& rig) {
    rig.SetViewport(0, 0, kClientWidth, kClientHeight);
    rig.SetCamera(Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}),
                  Matrix({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}));
    rig.SetScreenMatrix(Matrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1}));
    HOST_CHECK_VECTOR(rig.Evaluate(kProjectVector, Vec(0, 0, 0)), Vec(2, 6, 12), "code 15 through V x P");
    HOST_CHECK_VECTOR(rig.Evaluate(kUnprojectVector, Vec(0, 0, 0)), Vec(-1, -2, -3), "code 16 through its inverse");
    HOST_CHECK_VECTOR(rig.Evaluate(kProjectVectorToScreen, Vec(0, 0, 0)), Vec(12, 26, 42),
                      "code 27 through the screen matrix");
    rig.SetScreenMatrix(IdentityMatrix());
}

// With the identity as view and projection, picking gives the cursor's
// normalised device coordinates, nx = 2 cx / Width - 1, ny = 1 - 2 cy /
// Height, on z = 0: the viewport's Width and Height and the point converted
// by the real ScreenToClient. Exact in float32.
void CheckPickingReadsViewportAndCursor(Rig& rig) {
    rig.SetCamera(IdentityMatrix(), IdentityMatrix());
    const struct {
        DWORD x, y, width, height;
        LONG cx, cy;
        D3DXVECTOR3 expected;
    } cases[] = {
        {0, 0, 800, 600, 400, 300, Vec(0, 0, 0)},
        {0, 0, 800, 600, 600, 150, Vec(0.5f, 0.5f, 0)},
        {0, 0, 800, 600, 0, 0, Vec(-1, 1, 0)},
        {0, 0, 800, 600, 1000, 900, Vec(1.5f, -2, 0)},
        {100, 50, 400, 300, 600, 150, Vec(2, 0, 0)},
    };
    for (const auto& c : cases) {
        rig.SetViewport(c.x, c.y, c.width, c.height);
        rig.CursorOverClient(c.cx, c.cy);
        HOST_CHECK_VECTOR(rig.Evaluate(kCursorPlanePick, Vec(0, 0, 0)), c.expected,
                          "code 19, viewport " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                              ", client point " + std::to_string(c.cx) + "," + std::to_string(c.cy));
    }
    rig.SetViewport(0, 0, kClientWidth, kClientHeight);
}

// The example camera of the operations' tests (support/example_camera.h),
// perspective and orthographic.
void CheckCameraAtThreeFourMinusTen(Rig& rig) {
    const D3DXVECTOR3 at = example_camera::kAt;
    const D3DXVECTOR3 onNearPlane = example_camera::OnLineOfSight(example_camera::kNear);
    const struct {
        const char* name;
        D3DXMATRIX projection;
        double targetDepth;
    } cameras[] = {
        {"perspective", example_camera::Perspective(), example_camera::PerspectiveTargetDepth()},
        {"orthographic", example_camera::Orthographic(), example_camera::OrthographicTargetDepth()},
    };
    for (const auto& c : cameras) {
        const std::string name = c.name;
        const float depth = static_cast<float>(c.targetDepth);
        rig.SetCamera(example_camera::View(), c.projection);
        rig.SetScreenMatrix(camera::ScreenMatrix(example_camera::Viewport()));
        rig.CursorOverClient(kClientWidth / 2, kClientHeight / 2);
        HOST_CHECK_NEAR(rig.Evaluate(kCursorPlanePick, Vec(0, 0, 0)), at, 1e-5f,
                        name + ": code 19 at the client centre picks the point looked at");
        HOST_CHECK_NEAR(rig.Evaluate(kProjectVector, at), Vec(0, 0, depth), 1e-5f,
                        name + ": code 15 puts the point looked at on the centre");
        HOST_CHECK_NEAR(rig.Evaluate(kUnprojectVector, Vec(0, 0, 0)), onNearPlane, 1e-5f,
                        name + ": code 16 of the centre at depth 0 is on the near plane");
        HOST_CHECK_NEAR(rig.Evaluate(kUnprojectVector, Vec(0, 0, depth)), at, 1e-4f,
                        name + ": code 16 at the target's depth is the target");
        HOST_CHECK_NEAR(rig.Evaluate(kProjectVectorToScreen, at), Vec(400, 300, depth), 1e-3f,
                        name + ": code 27 puts the point looked at on the viewport's centre");
    }
    rig.SetScreenMatrix(IdentityMatrix());
}

}  // namespace

int main() {
    msvc_host::Plugin plugin;
    if (!HOST_CHECK(plugin.Load(msvc_host::Widen(VOP_PLUGIN_DIR), L"2EAD7434-29D5-4CA1-9700-B6A770FBD7F7.dll"),
                    "loading the module: " + plugin.error)) {
        return msvc_host::Summary("msvc_device_host");
    }
    Display display;
    if (display.Open()) {
        Kel_Framework framework;
        framework.RegisterType(vop::VectorOperatorGuid, vop::VectorChannelGuid, "VectorOperator",
                               [&plugin] { return static_cast<Kel_Channel*>(plugin.initDll()); });
        {
            Rig rig(framework, display);
            if (rig.Build()) {
                D3DVIEWPORT8 viewport{};
                HOST_CHECK(display.device->GetViewport(&viewport) == D3D_OK && viewport.Width == kClientWidth &&
                               viewport.Height == kClientHeight,
                           "the device's viewport covers the client area");
                CheckExactCamera(rig);
                CheckPickingReadsViewportAndCursor(rig);
                CheckCameraAtThreeFourMinusTen(rig);
            }
            framework.ClearGraph();
        }
    }
    display.Close();
    plugin.Unload();
    return msvc_host::Summary("msvc_device_host");
}
