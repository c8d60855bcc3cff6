// A real top-level window with a windowed Direct3D 8 device on it: the
// device keeps the view/projection matrices it is given, its default
// viewport covers the 800x600 client area, and client/screen coordinates
// convert both ways. Needs an X display under Wine (xvfb-run).

#include <windows.h>
#include <d3d8.h>

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>

namespace {

// Opens one real window and one Direct3D 8 device and checks that the two agree with what they
// were asked for. The suite setup registers the window class, creates the window, then creates the
// device on it, and the tests reach all of this through static members. The back buffer takes its
// size from the window, so the viewport test depends on the client area being right. The matrices
// set by the transform test stay on the shared device, but no other test here reads them, so the
// tests can run in any order.
constexpr int kClientWidth = 800;
constexpr int kClientHeight = 600;
constexpr wchar_t kClassName[] = L"WindowsProbeD3D8Window";

// Everything is left to the default handling. No test runs a message loop, so only messages sent
// straight to the window, as during its creation and showing, arrive here.
LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// One window and one device for the whole test program.
class D3D8Window : public ::testing::Test {
 protected:
  // The order is fixed: the class must exist before the window, and the window before the device.
  // An ASSERT that fails returns from this function at once; what was created by then stays in the
  // static members and the rest stays null, which is what the teardown checks rely on.
  static void SetUpTestSuite() {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kClassName;
    ASSERT_NE(RegisterClassExW(&wc), 0) << "RegisterClassEx: " << GetLastError();

    const DWORD style = WS_OVERLAPPEDWINDOW;
    // Starts as the wanted client area and is grown outwards by the borders and caption, so left
    // and top turn negative. With 4-pixel borders and a 23-pixel caption it would become {-4, -27,
    // 804, 604}, a window of 808x631. The FALSE says there is no menu, matching the null menu
    // given to CreateWindowExW.
    RECT frame{0, 0, kClientWidth, kClientHeight};
    ASSERT_TRUE(AdjustWindowRectEx(&frame, style, FALSE, 0));
    window_ = CreateWindowExW(0, kClassName, L"windows probe", style, 40, 30,
                              frame.right - frame.left, frame.bottom - frame.top,
                              nullptr, nullptr, instance, nullptr);
    ASSERT_NE(window_, nullptr) << "CreateWindowEx: " << GetLastError();
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);

    // Failure shows as a null pointer, not an HRESULT, for example when the runtime does not
    // accept the header version.
    d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
    ASSERT_NE(d3d_, nullptr) << "Direct3DCreate8";

    D3DDISPLAYMODE mode{};
    ASSERT_EQ(d3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);

    D3DPRESENT_PARAMETERS pp{};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = mode.Format;  // windowed: the desktop's format
    pp.BackBufferWidth = 0;             // 0: take the client area size
    pp.BackBufferHeight = 0;
    pp.hDeviceWindow = window_;
    // The frame test clears with D3DCLEAR_ZBUFFER, which fails on a device without a depth buffer.
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;

    for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
      // CreateDevice may write to the parameters, such as the zero back buffer size, so the REF
      // attempt must not inherit what the HAL attempt left.
      D3DPRESENT_PARAMETERS attempt = pp;
      const HRESULT hr =
          d3d_->CreateDevice(D3DADAPTER_DEFAULT, type, window_,
                             D3DCREATE_SOFTWARE_VERTEXPROCESSING, &attempt, &device_);
      if (SUCCEEDED(hr)) {
        device_type_ = type;
        break;
      }
      std::cerr << "CreateDevice(" << (type == D3DDEVTYPE_HAL ? "HAL" : "REF")
                << ") failed: 0x" << std::hex << hr << std::dec << "\n";
    }
    ASSERT_NE(device_, nullptr) << "no Direct3D 8 device (HAL or REF)";
    std::cout << "device type: " << (device_type_ == D3DDEVTYPE_HAL ? "HAL" : "REF")
              << ", display format " << mode.Format << " " << mode.Width << "x"
              << mode.Height << "\n";
  }

  // Undoes the setup in reverse. The window has to go before UnregisterClassW, which fails while a
  // window of the class still exists.
  static void TearDownTestSuite() {
    if (device_) device_->Release();
    if (d3d_) d3d_->Release();
    if (window_) DestroyWindow(window_);
    UnregisterClassW(kClassName, GetModuleHandleW(nullptr));
    device_ = nullptr;
    d3d_ = nullptr;
    window_ = nullptr;
  }

  static HWND window_;
  static IDirect3D8* d3d_;
  static IDirect3DDevice8* device_;
  static D3DDEVTYPE device_type_;
};

HWND D3D8Window::window_ = nullptr;
IDirect3D8* D3D8Window::d3d_ = nullptr;
IDirect3DDevice8* D3D8Window::device_ = nullptr;
D3DDEVTYPE D3D8Window::device_type_ = D3DDEVTYPE_HAL;

// The array reference keeps the length 16 in the type, so a shorter array does not compile. The 64
// bytes are copied row by row: m[4] becomes _21 and m[14] becomes _43.
D3DMATRIX Matrix(const float (&m)[16]) {
  D3DMATRIX out;
  std::memcpy(&out, m, sizeof(out));
  return out;
}

TEST_F(D3D8Window, ClientAreaIs800x600) {
  RECT client{};
  ASSERT_TRUE(GetClientRect(window_, &client));
  EXPECT_EQ(client.right - client.left, kClientWidth);
  EXPECT_EQ(client.bottom - client.top, kClientHeight);
}

// No test sets a viewport, so this reads the one the device chose at creation.
TEST_F(D3D8Window, DefaultViewportCoversClientArea) {
  D3DVIEWPORT8 vp{};
  ASSERT_EQ(device_->GetViewport(&vp), D3D_OK);
  EXPECT_EQ(vp.X, 0u);
  EXPECT_EQ(vp.Y, 0u);
  EXPECT_EQ(vp.Width, static_cast<DWORD>(kClientWidth));
  EXPECT_EQ(vp.Height, static_cast<DWORD>(kClientHeight));
  EXPECT_EQ(vp.MinZ, 0.0f);
  EXPECT_EQ(vp.MaxZ, 1.0f);
}

TEST_F(D3D8Window, TransformsReadBackExactly) {
  // Left-handed look-at from (0, 2, -5) to the origin, and a perspective
  // projection (fov 45 degrees, aspect 4:3, near 1, far 100), row-major as
  // Direct3D stores them; values with no exact float form on purpose.
  const float view[16] = {1.0f, 0.0f,        0.0f,        0.0f,
                          0.0f, 0.92847669f, 0.37139068f, 0.0f,
                          0.0f, -0.37139068f, 0.92847669f, 0.0f,
                          0.0f, 0.0f,        5.38516481f, 1.0f};
  // 2.41421356 is 1/tan(22.5 degrees), 1.81066017 is three quarters of that, and 1.01010101 is
  // 100/99. In the view matrix above, 5.38516481 is the square root of 29, the distance from the
  // eye to the origin.
  const float projection[16] = {1.81066017f, 0.0f, 0.0f,         0.0f,
                                0.0f, 2.41421356f, 0.0f,         0.0f,
                                0.0f, 0.0f,        1.01010101f,  1.0f,
                                0.0f, 0.0f,        -1.01010101f, 0.0f};
  const struct {
    D3DTRANSFORMSTATETYPE state;
    const float (&values)[16];
  } cases[] = {{D3DTS_VIEW, view}, {D3DTS_PROJECTION, projection}};

  // Both matrices are set before either is read, so a device that kept them in one slot would
  // return the projection for the view and fail.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    const D3DMATRIX in = Matrix(c.values);
    ASSERT_EQ(device_->SetTransform(c.state, &in), D3D_OK);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    D3DMATRIX out{};
    ASSERT_EQ(device_->GetTransform(c.state, &out), D3D_OK);
    const float* got = &out._11;
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(got[i], c.values[i]) << "element " << i;
    }
  }
}

TEST_F(D3D8Window, ScreenToClientInvertsClientToScreen) {
  POINT origin{0, 0};
  ASSERT_TRUE(ClientToScreen(window_, &origin));

  // The last two points are the final pixel inside the client area and one outside it. Conversion
  // is a plain offset without clamping: with the client origin at (44, 53), (-10, 650) becomes
  // (34, 703).
  const POINT client_points[] = {{0, 0}, {123, 45}, {799, 599}, {-10, 650}};
  for (const POINT& p : client_points) {
    SCOPED_TRACE(testing::Message() << "client point " << p.x << "," << p.y);
    POINT screen = p;
    ASSERT_TRUE(ClientToScreen(window_, &screen));
    EXPECT_EQ(screen.x, origin.x + p.x);
    EXPECT_EQ(screen.y, origin.y + p.y);

    POINT back = screen;
    ASSERT_TRUE(ScreenToClient(window_, &back));
    EXPECT_EQ(back.x, p.x);
    EXPECT_EQ(back.y, p.y);
  }
}

TEST_F(D3D8Window, ClearsAndPresentsAFrame) {
  // No rectangles means the whole target. The stencil flag is left out because D3DFMT_D16 has no
  // stencil bits.
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER,
                           D3DCOLOR_XRGB(32, 64, 128), 1.0f, 0),
            D3D_OK);
  ASSERT_EQ(device_->BeginScene(), D3D_OK);
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  EXPECT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
}

TEST_F(D3D8Window, WindowRectEnclosesClientArea) {
  // The client origin on screen lies inside the frame, below the caption.
  RECT frame{};
  ASSERT_TRUE(GetWindowRect(window_, &frame));
  POINT origin{0, 0};
  ASSERT_TRUE(ClientToScreen(window_, &origin));
  EXPECT_GE(origin.x, frame.left);
  // Strictly greater, since the caption takes up height; at the sides equality is allowed. Right
  // and bottom are exclusive edges, so the client area may touch them.
  EXPECT_GT(origin.y, frame.top);
  EXPECT_LE(origin.x + kClientWidth, frame.right);
  EXPECT_LE(origin.y + kClientHeight, frame.bottom);
}

}  // namespace
