#include "display.h"

#include <cmath>
#include <algorithm>
#include <initializer_list>

#include "vop/operation_list.h"

namespace viewer {
namespace {

constexpr wchar_t kWindowClass[] = L"VopViewWindow";

struct WorldVertex {
    float x, y, z;
    DWORD colour;
};
// The flags have to agree with the fields of WorldVertex, position first and then the diffuse
// colour, since the device reads the vertices as raw memory.
constexpr DWORD kWorldFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// Twelve colours apart from each other and from the grid, the axes and the
// text, bright on the clear colour.
constexpr DWORD kPalette[kPaletteSize] = {0xFFC800, 0x00AAFF, 0xE65AE6, 0x80FF80, 0xFF8040, 0x9090FF,
                                          0x00E0C0, 0xFF6090, 0xF0F0F0, 0xB0E000, 0xC08850, 0xB070FF};

DWORD Opaque(DWORD rgb) { return 0xFF000000u | rgb; }

// Half as bright: the trails.
DWORD Dim(DWORD rgb) { return (rgb >> 1) & 0x7F7F7F; }

// Three quarters as bright: the bands under the axes.
DWORD Shade(DWORD rgb) { return Dim(rgb) + ((rgb >> 2) & 0x3F3F3F); }

PointerEvent Pointer(PointerEvent::Kind kind, MouseButton button, LPARAM lParam) {
    PointerEvent e;
    e.kind = kind;
    e.button = button;
    e.x = static_cast<short>(LOWORD(lParam));
    e.y = static_cast<short>(HIWORD(lParam));
    return e;
}

// A drag holds the mouse until its last button is let go, inside the
// window or not.
void Press(HWND window, WindowEvents* events, MouseButton button, LPARAM lParam) {
    SetCapture(window);
    events->pointer.push_back(Pointer(PointerEvent::Kind::Press, button, lParam));
}

void Release(WindowEvents* events, MouseButton button, WPARAM wParam, LPARAM lParam) {
    events->pointer.push_back(Pointer(PointerEvent::Kind::Release, button, lParam));
    if ((wParam & (MK_LBUTTON | MK_MBUTTON | MK_RBUTTON)) == 0) ReleaseCapture();
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* events = reinterpret_cast<WindowEvents*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (events != nullptr) {
        switch (message) {
            case WM_RBUTTONDOWN:
                Press(window, events, MouseButton::Right, lParam);
                return 0;
            case WM_MBUTTONDOWN:
                Press(window, events, MouseButton::Middle, lParam);
                return 0;
            case WM_RBUTTONUP:
                Release(events, MouseButton::Right, wParam, lParam);
                return 0;
            case WM_MBUTTONUP:
                Release(events, MouseButton::Middle, wParam, lParam);
                return 0;
            case WM_MOUSEMOVE: {
                PointerEvent e = Pointer(PointerEvent::Kind::Move, MouseButton::Left, lParam);
                e.held = static_cast<unsigned>(wParam);
                events->pointer.push_back(e);
                return 0;
            }
            case WM_MOUSEWHEEL: {
                PointerEvent e;
                e.kind = PointerEvent::Kind::Wheel;
                e.wheel = GET_WHEEL_DELTA_WPARAM(wParam);
                events->pointer.push_back(e);
                return 0;
            }
            case WM_KEYDOWN:
                // Every key for the controls (which act once a press), with
                // its auto-repeat bit. A held key repeats: space and R act
                // once a press too, the step and the scrubs at every repeat.
                events->keys.push_back(KeyPress{wParam, IsRepeat(lParam)});
                if (wParam == VK_ESCAPE) events->quit = true;
                if (wParam == VK_SPACE && !IsRepeat(lParam)) events->pause = !events->pause;
                if (wParam == 'R' && !IsRepeat(lParam)) events->restart = true;
                TakeTimeKey(wParam, &events->time);
                return 0;
            case WM_SIZE:
                events->resized = true;
                return 0;
            case WM_CLOSE:
                events->quit = true;
                return 0;
            default:
                break;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Whether a place can be handed to the device: in front of the camera and
// not so far off the window that the rasteriser's coordinates overflow
// (values may be infinite or NaN).
bool Drawable(const ScreenPoint& p) {
    return p.visible && std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) <= 1e6 && std::fabs(p.y) <= 1e6;
}

ScreenVertex At(double x, double y, DWORD colour) {
    return ScreenVertex{static_cast<float>(x), static_cast<float>(y), 0.0f, 1.0f, colour};
}

// A filled square over the pixels from (cx - half, cy - half) to
// (cx + half, cy + half), cx and cy rounded: pixel centres lie on whole
// coordinates.
void FilledSquare(std::vector<ScreenVertex>* out, double x, double y, int half, DWORD colour) {
    const double cx = std::floor(x + 0.5), cy = std::floor(y + 0.5);
    // The edges lie half a pixel outside the outermost centres. With x = 10.3 and half = 2, cx is
    // 10 and the edges are 7.5 and 12.5, which covers pixels 8 to 12.
    const double l = cx - half - 0.5, r = cx + half + 0.5, t = cy - half - 0.5, b = cy + half + 0.5;
    // Two triangles that share the diagonal from top right to bottom left, as a triangle list
    // needs three vertices for each.
    for (const ScreenVertex& v : {At(l, t, colour), At(r, t, colour), At(l, b, colour), At(r, t, colour),
                                  At(r, b, colour), At(l, b, colour)}) {
        out->push_back(v);
    }
}

// A band three pixels wide along a segment.
void Band(std::vector<ScreenVertex>* out, const ScreenPoint& a, const ScreenPoint& b, DWORD colour) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Written as a negation so that a NaN length is turned away along with zero, which would
    // otherwise be a divisor below.
    if (!(length > 0.0)) return;
    // The segment's unit normal times half the width. From (0, 0) to (10, 0) the offset is 1.5
    // pixels in y, so the band's edges are at y = 1.5 and y = -1.5.
    const double nx = -dy / length * 1.5, ny = dx / length * 1.5;
    const ScreenVertex p0 = At(a.x + nx, a.y + ny, colour), p1 = At(b.x + nx, b.y + ny, colour);
    const ScreenVertex p2 = At(a.x - nx, a.y - ny, colour), p3 = At(b.x - nx, b.y - ny, colour);
    for (const ScreenVertex& v : {p0, p1, p2, p1, p3, p2}) out->push_back(v);
}

// What a frame draws in screen space after the grid and the axes: markers,
// trails and drop lines, then picks on top.
struct ScreenShapes {
    std::vector<ScreenVertex> under;      // trails and drop lines
    std::vector<ScreenVertex> triangles;  // markers
    std::vector<ScreenVertex> lines;      // outlines
    std::vector<ScreenVertex> picks;
    std::vector<Overlay::Mark> marks;  // each shown value's, for its label
};

void DrawScreen(IDirect3DDevice8* device, D3DPRIMITIVETYPE type, const std::vector<ScreenVertex>& vertices) {
    if (vertices.empty()) return;
    const UINT count = static_cast<UINT>(type == D3DPT_LINELIST ? vertices.size() / 2 : vertices.size() / 3);
    device->SetVertexShader(kScreenFvf);
    device->DrawPrimitiveUP(type, count, vertices.data(), sizeof(ScreenVertex));
}

// Glyphs: the atlas's opacity times the vertex's colour, blended over what
// is drawn.
void DrawText(IDirect3DDevice8* device, IDirect3DTexture8* atlas, const std::vector<TextVertex>& vertices) {
    if (vertices.empty() || atlas == nullptr) return;
    device->SetTexture(0, atlas);
    device->SetVertexShader(kTextFvf);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(vertices.size() / 3), vertices.data(),
                            sizeof(TextVertex));
    device->SetTexture(0, nullptr);
}

void Blending(IDirect3DDevice8* device, bool on) {
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, on ? TRUE : FALSE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

// The grid in world space, through the device's transforms (the checks of
// the pixels compare it with the places the matrices give); the lines
// x = 0 and y = 0 are the axes'.
void DrawGrid(IDirect3DDevice8* device, const Projection& projection, Sketch* sketch) {
    std::vector<WorldVertex> grid;
    const float e = static_cast<float>(kGridExtent);
    for (int i = -kGridExtent; i <= kGridExtent; ++i) {
        if (i == 0) continue;
        const float f = static_cast<float>(i);
        const DWORD c = Opaque(kGridColour);
        for (const WorldVertex& v : {WorldVertex{f, -e, 0.0f, c}, WorldVertex{f, e, 0.0f, c},
                                     WorldVertex{-e, f, 0.0f, c}, WorldVertex{e, f, 0.0f, c}}) {
            grid.push_back(v);
        }
        Sketch::Segment s;
        if (projection.Segment(D3DXVECTOR3{f, -e, 0.0f}, D3DXVECTOR3{f, e, 0.0f}, &s.a, &s.b)) sketch->lines.push_back(s);
        if (projection.Segment(D3DXVECTOR3{-e, f, 0.0f}, D3DXVECTOR3{e, f, 0.0f}, &s.a, &s.b)) sketch->lines.push_back(s);
    }
    device->SetVertexShader(kWorldFvf);
    device->DrawPrimitiveUP(D3DPT_LINELIST, static_cast<UINT>(grid.size() / 2), grid.data(), sizeof(WorldVertex));
}

// Each axis as a band of three pixels in a darker shade, in screen space,
// under its line in world space: x and y across the grid, z through it,
// drawn first (a camera in the plane x = 0 sees it along the y axis).
void DrawAxes(IDirect3DDevice8* device, const Projection& projection, Sketch* sketch) {
    const float e = static_cast<float>(kGridExtent);
    const D3DXVECTOR3 axisEnds[3][2] = {{{-e, 0.0f, 0.0f}, {e, 0.0f, 0.0f}},
                                        {{0.0f, -e, 0.0f}, {0.0f, e, 0.0f}},
                                        {{0.0f, 0.0f, -e}, {0.0f, 0.0f, e}}};
    const DWORD axisColours[3] = {kXAxisColour, kYAxisColour, kZAxisColour};
    std::vector<WorldVertex> axes;
    std::vector<ScreenVertex> bands;
    for (int axis : {2, 0, 1}) {
        for (const D3DXVECTOR3& p : axisEnds[axis]) axes.push_back(WorldVertex{p.x, p.y, p.z, Opaque(axisColours[axis])});
        Sketch::Segment& s = sketch->axes[axis];
        sketch->axisShown[axis] = projection.Segment(axisEnds[axis][0], axisEnds[axis][1], &s.a, &s.b);
        if (!sketch->axisShown[axis]) continue;
        Band(&bands, s.a, s.b, Opaque(Shade(axisColours[axis])));
        sketch->lines.push_back(s);
    }
    DrawScreen(device, D3DPT_TRIANGLELIST, bands);
    device->SetVertexShader(kWorldFvf);
    device->DrawPrimitiveUP(D3DPT_LINELIST, 3, axes.data(), sizeof(WorldVertex));
}

bool InWorld(const ShownValue& v) {
    return v.components == 3 && v.code != vop::ProjectVector && v.code != vop::ProjectVectorToScreen;
}

// From each world value off the plane z = 0 a dashed line down to it, and a
// dot where it meets it: how far the value stands off the grid.
void AddDropLines(const std::vector<ShownValue>& shown, const Projection& projection, ScreenShapes* shapes,
                  Sketch* sketch) {
    constexpr double kDash = 4.0, kSpace = 3.0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const ShownValue& v = shown[i];
        if (!InWorld(v) || !std::isfinite(v.value.z) || std::fabs(v.value.z) < 1e-3f) continue;
        ScreenPoint a, b;
        if (!projection.Segment(v.value, D3DXVECTOR3{v.value.x, v.value.y, 0.0f}, &a, &b)) continue;
        if (!Drawable(a) || !Drawable(b)) continue;
        const DWORD colour = Opaque(DropColour(ValueColour(v, i)));
        const double dx = b.x - a.x, dy = b.y - a.y, length = std::sqrt(dx * dx + dy * dy);
        for (double t = 0.0; t < length; t += kDash + kSpace) {
            const double u = t / length, w = std::min(t + kDash, length) / length;
            shapes->under.push_back(At(a.x + dx * u, a.y + dy * u, colour));
            shapes->under.push_back(At(a.x + dx * w, a.y + dy * w, colour));
        }
        FilledSquare(&shapes->triangles, b.x, b.y, 1, colour);
        sketch->lines.push_back(Sketch::Segment{a, b});
    }
}

// The trails of the shown values that keep one, dimmed.
void AddTrails(const std::vector<ShownValue>& shown, const Projection& projection, ScreenShapes* shapes,
               Sketch* sketch) {
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const ShownValue& v = shown[i];
        if (v.components != 3 || v.trail.size() < 2) continue;
        const DWORD colour = Opaque(TrailColour(ValueColour(v, i)));
        for (std::size_t k = 1; k < v.trail.size(); ++k) {
            const ScreenPoint a = projection.OfValue(v.code, v.trail[k - 1]);
            const ScreenPoint b = projection.OfValue(v.code, v.trail[k]);
            if (!Drawable(a) || !Drawable(b)) continue;
            shapes->under.push_back(At(a.x, a.y, colour));
            shapes->under.push_back(At(b.x, b.y, colour));
            sketch->lines.push_back(Sketch::Segment{a, b});
        }
    }
}

// A marker for each shown vector: picks filled and on top, screen
// positions (codes 15 and 27) outlined, other world points filled.
void AddMarkers(const std::vector<ShownValue>& shown, const Projection& projection, int width, int height,
                ScreenShapes* shapes, Sketch* sketch) {
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const ShownValue& v = shown[i];
        shapes->marks.push_back(Overlay::Mark{});
        if (v.components != 3) continue;
        const ScreenPoint p = projection.OfValue(v.code, v.value);
        if (!Drawable(p)) continue;
        const DWORD colour = Opaque(ValueColour(v, i));
        int half = kMarkerHalf;
        if (v.code == vop::CursorPlanePick) {
            half = kPickHalf;
            FilledSquare(&shapes->picks, p.x, p.y, kPickHalf, colour);
            sketch->picks.push_back(Sketch::Box{p.x, p.y, kPickHalf});
        } else if (const vop::OperationEntry* entry = vop::FindOperation(v.code);
                   entry != nullptr && vop::GivesScreenPlace(*entry)) {
            // A place on the screen, not a point of the world: an outline, so
            // that what lies under the place stays in sight.
            half = kScreenMarkHalf;
            const double cx = std::floor(p.x + 0.5), cy = std::floor(p.y + 0.5), h = kScreenMarkHalf;
            const ScreenPoint corners[4] = {{cx - h, cy - h, true}, {cx + h, cy - h, true}, {cx + h, cy + h, true},
                                            {cx - h, cy + h, true}};
            for (int k = 0; k < 4; ++k) {
                shapes->lines.push_back(At(corners[k].x, corners[k].y, colour));
                shapes->lines.push_back(At(corners[(k + 1) % 4].x, corners[(k + 1) % 4].y, colour));
                sketch->lines.push_back(Sketch::Segment{corners[k], corners[(k + 1) % 4]});
            }
        } else {
            FilledSquare(&shapes->triangles, p.x, p.y, kMarkerHalf, colour);
            sketch->boxes.push_back(Sketch::Box{p.x, p.y, kMarkerHalf});
        }
        if (p.x >= 0 && p.y >= 0 && p.x < width && p.y < height) shapes->marks.back() = Overlay::Mark{p.x, p.y, half};
    }
}

}  // namespace

DWORD ValueColour(const ShownValue&, std::size_t index) { return kPalette[index % kPaletteSize]; }
DWORD TrailColour(DWORD rgb) { return Dim(rgb); }
DWORD DropColour(DWORD rgb) { return Shade(rgb); }

Display::~Display() {
    font_.Release();
    if (device_ != nullptr) device_->Release();
    if (d3d_ != nullptr) d3d_->Release();
    if (window_ != nullptr) DestroyWindow(window_);
    UnregisterClassW(kWindowClass, GetModuleHandleW(nullptr));
}

bool Display::Open(int x, int y, int width, int height, std::string* error) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = kWindowClass;
    if (RegisterClassExW(&windowClass) == 0) {
        *error = "RegisterClassEx failed, error " + std::to_string(GetLastError());
        return false;
    }
    const DWORD style = WS_OVERLAPPEDWINDOW;
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    window_ = CreateWindowExW(0, kWindowClass, L"vop-view", style, x, y, frame.right - frame.left,
                              frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (window_ == nullptr) {
        *error = "CreateWindowEx failed, error " + std::to_string(GetLastError()) + " (is there an X display?)";
        return false;
    }
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&events_));
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    RECT client{};
    GetClientRect(window_, &client);
    width_ = client.right - client.left;
    height_ = client.bottom - client.top;

    d3d_ = Direct3DCreate8(D3D_SDK_VERSION);
    if (d3d_ == nullptr) {
        *error = "Direct3DCreate8 failed";
        return false;
    }
    D3DDISPLAYMODE mode{};
    if (d3d_->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode) != D3D_OK) {
        *error = "the display mode is unknown";
        return false;
    }
    format_ = mode.Format;
    const D3DPRESENT_PARAMETERS parameters = PresentParameters();
    // FPU_PRESERVE: the device leaves the x87 unit's precision as it is. By
    // default it sets single precision for the whole program, under which the
    // C runtime's x87 maths (sin, cos of the tracks' rotations) go wrong in
    // the last digits, and a frame's values would no longer be the other
    // hosts' (vop-demo's replay of the session would differ).
    const DWORD behaviour = D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE;
    for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
        D3DPRESENT_PARAMETERS attempt = parameters;
        if (SUCCEEDED(d3d_->CreateDevice(D3DADAPTER_DEFAULT, type, window_, behaviour, &attempt, &device_))) {
            return font_.Create(device_, error);
        }
        device_ = nullptr;
    }
    *error = "no Direct3D 8 device could be created on the window";
    return false;
}

POINT Display::ClientOrigin() const {
    POINT origin{0, 0};
    ClientToScreen(window_, &origin);
    return origin;
}

WindowEvents Display::Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) events_.quit = true;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    WindowEvents taken = events_;
    events_.restart = false;
    events_.resized = false;
    events_.pointer.clear();
    events_.keys.clear();
    events_.time = TimeKeys();
    return taken;
}

// True means that the back buffer matches the client area. False stands for a minimised window as
// well as for a failed reset.
bool Display::FollowClientSize() {
    RECT client{};
    GetClientRect(window_, &client);
    const int width = client.right - client.left, height = client.bottom - client.top;
    if (width <= 0 || height <= 0) return false;  // minimised: keep the old size
    if (width == width_ && height == height_) return true;
    // Stored before the reset, because PresentParameters takes the back buffer's size from these
    // two fields.
    width_ = width;
    height_ = height;
    return ResetDevice();
}

// A windowed back buffer of the client area's size, in the display's format.
D3DPRESENT_PARAMETERS Display::PresentParameters() const {
    D3DPRESENT_PARAMETERS parameters{};
    parameters.Windowed = TRUE;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.BackBufferFormat = format_;
    parameters.BackBufferWidth = static_cast<UINT>(width_);
    parameters.BackBufferHeight = static_cast<UINT>(height_);
    parameters.hDeviceWindow = window_;
    return parameters;
}

bool Display::ResetDevice() {
    D3DPRESENT_PARAMETERS parameters = PresentParameters();
    return SUCCEEDED(device_->Reset(&parameters));
}

void Display::Draw(const std::vector<ShownValue>& shown, const Projection& projection, const Status& status,
                   Sketch* sketch) {
    *sketch = Sketch();
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, Opaque(kClearColour), 1.0f, 0);
    if (FAILED(device_->BeginScene())) return;
    device_->SetRenderState(D3DRS_LIGHTING, FALSE);
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    Blending(device_, false);
    device_->SetTexture(0, nullptr);
    device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device_->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device_->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    device_->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    device_->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device_->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    device_->SetTransform(D3DTS_WORLD, &identity);

    DrawGrid(device_, projection, sketch);
    DrawAxes(device_, projection, sketch);
    // Drop lines, trails and markers in screen space, at the places the
    // matrices give; the labels over them, the overlay's panels over those,
    // and the picks, under the pointer, over everything.
    ScreenShapes shapes;
    AddDropLines(shown, projection, &shapes, sketch);
    AddTrails(shown, projection, &shapes, sketch);
    AddMarkers(shown, projection, width_, height_, &shapes, sketch);
    DrawScreen(device_, D3DPT_LINELIST, shapes.under);
    DrawScreen(device_, D3DPT_TRIANGLELIST, shapes.triangles);
    DrawScreen(device_, D3DPT_LINELIST, shapes.lines);

    std::vector<DWORD> colours;
    for (std::size_t i = 0; i < shown.size(); ++i) colours.push_back(ValueColour(shown[i], i));
    overlay_.Build(font_, shown, colours, shapes.marks, status, width_, height_);
    Blending(device_, true);
    DrawScreen(device_, D3DPT_TRIANGLELIST, overlay_.Panels(0));
    DrawText(device_, font_.Texture(), overlay_.Glyphs(0));
    DrawScreen(device_, D3DPT_TRIANGLELIST, overlay_.Panels(1));
    DrawText(device_, font_.Texture(), overlay_.Glyphs(1));
    Blending(device_, false);
    DrawScreen(device_, D3DPT_TRIANGLELIST, shapes.picks);
    sketch->text = overlay_.Boxes();
    device_->EndScene();
}

// The null arguments mean the whole back buffer, shown in the device's own window. With the
// discard swap effect its contents are undefined afterwards, which is why Draw starts with a full
// clear.
void Display::Present() { device_->Present(nullptr, nullptr, nullptr, nullptr); }

void Display::SetTitle(const std::string& text) {
    std::wstring wide;
    // UTF-8 to the window's text; malformed bytes become U+FFFD.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // The first call only measures. As the byte count is passed explicitly, the length has no
    // terminator in it; an empty text or a failed conversion gives an empty title.
    wide.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    if (length > 0) {
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    }
    SetWindowTextW(window_, wide.c_str());
}

}  // namespace viewer
