// The Windows test doubles of support/windows_doubles.h.
#if defined(_WIN32)

#include "support/windows_doubles.h"

#include <cstring>

// DeviceDouble: every call fails, or does nothing.

HRESULT STDMETHODCALLTYPE DeviceDouble::QueryInterface(REFIID, void** object) {
    // COM asks for a null result pointer when the interface is refused, so a caller that ignores
    // the HRESULT finds null there and not an old value.
    if (object != nullptr) *object = nullptr;
    return E_NOINTERFACE;
}
// The count stays at 1 whatever the caller does: AddRef and Release need not balance, and Release
// never deletes the double.
ULONG STDMETHODCALLTYPE DeviceDouble::AddRef() { return 1; }
ULONG STDMETHODCALLTYPE DeviceDouble::Release() { return 1; }

// The methods that give an HRESULT.
#define FAILS(name, parameters) \
    HRESULT STDMETHODCALLTYPE DeviceDouble::name parameters { return D3DERR_INVALIDCALL; }

// Each line expands to a whole method definition: the second argument is the parameter list with
// its own parentheses, so its commas do not split the macro's arguments. The parameters have no
// names because none is read; whatever an out pointer refers to keeps its old value.
FAILS(TestCooperativeLevel, ())
UINT STDMETHODCALLTYPE DeviceDouble::GetAvailableTextureMem() { return 0; }
// The macro fits only methods that return an HRESULT; those returning UINT, WINBOOL or void are
// written out by hand between its uses.
FAILS(ResourceManagerDiscardBytes, (DWORD))
FAILS(GetDirect3D, (IDirect3D8**))
FAILS(GetDeviceCaps, (D3DCAPS8*))
FAILS(GetDisplayMode, (D3DDISPLAYMODE*))
FAILS(GetCreationParameters, (D3DDEVICE_CREATION_PARAMETERS*))
FAILS(SetCursorProperties, (UINT, UINT, IDirect3DSurface8*))
void STDMETHODCALLTYPE DeviceDouble::SetCursorPosition(UINT, UINT, DWORD) {}
// The answer is FALSE for either argument; no cursor state is kept.
WINBOOL STDMETHODCALLTYPE DeviceDouble::ShowCursor(WINBOOL) { return FALSE; }
FAILS(CreateAdditionalSwapChain, (D3DPRESENT_PARAMETERS*, IDirect3DSwapChain8**))
FAILS(Reset, (D3DPRESENT_PARAMETERS*))
FAILS(Present, (const RECT*, const RECT*, HWND, const RGNDATA*))
FAILS(GetBackBuffer, (UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface8**))
FAILS(GetRasterStatus, (D3DRASTER_STATUS*))
void STDMETHODCALLTYPE DeviceDouble::SetGammaRamp(DWORD, const D3DGAMMARAMP*) {}
// The ramp is left as the caller passed it, and there is no result to say so.
void STDMETHODCALLTYPE DeviceDouble::GetGammaRamp(D3DGAMMARAMP*) {}
// A creation method that fails here leaves the caller's interface pointer unwritten, so the
// HRESULT is the only sign that there is no object to use or release.
FAILS(CreateTexture, (UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture8**))
FAILS(CreateVolumeTexture, (UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DVolumeTexture8**))
FAILS(CreateCubeTexture, (UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture8**))
FAILS(CreateVertexBuffer, (UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer8**))
FAILS(CreateIndexBuffer, (UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer8**))
FAILS(CreateRenderTarget, (UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, WINBOOL, IDirect3DSurface8**))
FAILS(CreateDepthStencilSurface, (UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, IDirect3DSurface8**))
FAILS(CreateImageSurface, (UINT, UINT, D3DFORMAT, IDirect3DSurface8**))
FAILS(CopyRects, (IDirect3DSurface8*, const RECT*, UINT, IDirect3DSurface8*, const POINT*))
FAILS(UpdateTexture, (IDirect3DBaseTexture8*, IDirect3DBaseTexture8*))
FAILS(GetFrontBuffer, (IDirect3DSurface8*))
FAILS(SetRenderTarget, (IDirect3DSurface8*, IDirect3DSurface8*))
FAILS(GetRenderTarget, (IDirect3DSurface8**))
FAILS(GetDepthStencilSurface, (IDirect3DSurface8**))
FAILS(BeginScene, ())
FAILS(EndScene, ())
FAILS(Clear, (DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD))
FAILS(SetTransform, (D3DTRANSFORMSTATETYPE, const D3DMATRIX*))
FAILS(GetTransform, (D3DTRANSFORMSTATETYPE, D3DMATRIX*))
FAILS(MultiplyTransform, (D3DTRANSFORMSTATETYPE, const D3DMATRIX*))
FAILS(SetViewport, (const D3DVIEWPORT8*))
FAILS(GetViewport, (D3DVIEWPORT8*))
FAILS(SetMaterial, (const D3DMATERIAL8*))
FAILS(GetMaterial, (D3DMATERIAL8*))
FAILS(SetLight, (DWORD, const D3DLIGHT8*))
FAILS(GetLight, (DWORD, D3DLIGHT8*))
FAILS(LightEnable, (DWORD, WINBOOL))
FAILS(GetLightEnable, (DWORD, WINBOOL*))
FAILS(SetClipPlane, (DWORD, const float*))
FAILS(GetClipPlane, (DWORD, float*))
FAILS(SetRenderState, (D3DRENDERSTATETYPE, DWORD))
FAILS(GetRenderState, (D3DRENDERSTATETYPE, DWORD*))
FAILS(BeginStateBlock, ())
FAILS(EndStateBlock, (DWORD*))
FAILS(ApplyStateBlock, (DWORD))
FAILS(CaptureStateBlock, (DWORD))
FAILS(DeleteStateBlock, (DWORD))
FAILS(CreateStateBlock, (D3DSTATEBLOCKTYPE, DWORD*))
FAILS(SetClipStatus, (const D3DCLIPSTATUS8*))
FAILS(GetClipStatus, (D3DCLIPSTATUS8*))
FAILS(GetTexture, (DWORD, IDirect3DBaseTexture8**))
FAILS(SetTexture, (DWORD, IDirect3DBaseTexture8*))
FAILS(GetTextureStageState, (DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*))
FAILS(SetTextureStageState, (DWORD, D3DTEXTURESTAGESTATETYPE, DWORD))
FAILS(ValidateDevice, (DWORD*))
FAILS(GetInfo, (DWORD, void*, DWORD))
FAILS(SetPaletteEntries, (UINT, const PALETTEENTRY*))
FAILS(GetPaletteEntries, (UINT, PALETTEENTRY*))
FAILS(SetCurrentTexturePalette, (UINT))
FAILS(GetCurrentTexturePalette, (UINT*))
FAILS(DrawPrimitive, (D3DPRIMITIVETYPE, UINT, UINT))
FAILS(DrawIndexedPrimitive, (D3DPRIMITIVETYPE, UINT, UINT, UINT, UINT))
FAILS(DrawPrimitiveUP, (D3DPRIMITIVETYPE, UINT, const void*, UINT))
FAILS(DrawIndexedPrimitiveUP, (D3DPRIMITIVETYPE, UINT, UINT, UINT, const void*, D3DFORMAT, const void*, UINT))
FAILS(ProcessVertices, (UINT, UINT, UINT, IDirect3DVertexBuffer8*, DWORD))
FAILS(CreateVertexShader, (const DWORD*, const DWORD*, DWORD*, DWORD))
FAILS(SetVertexShader, (DWORD))
FAILS(GetVertexShader, (DWORD*))
FAILS(DeleteVertexShader, (DWORD))
FAILS(SetVertexShaderConstant, (DWORD, const void*, DWORD))
FAILS(GetVertexShaderConstant, (DWORD, void*, DWORD))
FAILS(GetVertexShaderDeclaration, (DWORD, void*, DWORD*))
FAILS(GetVertexShaderFunction, (DWORD, void*, DWORD*))
FAILS(SetStreamSource, (UINT, IDirect3DVertexBuffer8*, UINT))
FAILS(GetStreamSource, (UINT, IDirect3DVertexBuffer8**, UINT*))
FAILS(SetIndices, (IDirect3DIndexBuffer8*, UINT))
FAILS(GetIndices, (IDirect3DIndexBuffer8**, UINT*))
FAILS(CreatePixelShader, (const DWORD*, DWORD*))
FAILS(SetPixelShader, (DWORD))
FAILS(GetPixelShader, (DWORD*))
FAILS(DeletePixelShader, (DWORD))
FAILS(SetPixelShaderConstant, (DWORD, const void*, DWORD))
FAILS(GetPixelShaderConstant, (DWORD, void*, DWORD))
FAILS(GetPixelShaderFunction, (DWORD, void*, DWORD*))
FAILS(DrawRectPatch, (UINT, const float*, const D3DRECTPATCH_INFO*))
FAILS(DrawTriPatch, (UINT, const float*, const D3DTRIPATCH_INFO*))
FAILS(DeletePatch, (UINT))

#undef FAILS

// TransformDevice.

TransformDevice::TransformDevice() {
    // Zeroing comes first because the next line sets only the diagonal; the other twelve elements
    // rely on it to complete the identity matrix.
    std::memset(&view_, 0, sizeof view_);
    view_.m[0][0] = view_.m[1][1] = view_.m[2][2] = view_.m[3][3] = 1.0f;
    // Copied after the diagonal is set, so all three transforms start as the identity and
    // GetTransform has a defined answer before any SetTransform.
    projection_ = view_;
    world_ = view_;
    // The same 800 x 600 viewport with depth 0 to 1 as example_camera::Viewport().
    viewport_ = D3DVIEWPORT8{0, 0, 800, 600, 0.0f, 1.0f};
}

// Maps a transform state to the member that stores it, for both SetTransform and GetTransform, so
// the two accept the same states. The pointer refers into this object and lives as long as it
// does.
D3DMATRIX* TransformDevice::Slot(D3DTRANSFORMSTATETYPE state) {
    // D3DTS_WORLD is D3DTS_WORLDMATRIX(0), not one of the enumerators.
    if (state == D3DTS_VIEW) return &view_;
    if (state == D3DTS_PROJECTION) return &projection_;
    if (state == D3DTS_WORLD) return &world_;
    // Texture transforms and the further world matrices, D3DTS_WORLDMATRIX(1) for instance, are
    // not kept; the callers turn this null into D3DERR_INVALIDCALL.
    return nullptr;
}

HRESULT STDMETHODCALLTYPE TransformDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    D3DMATRIX* slot = Slot(state);
    // Both checks come before the copy, so a refused call leaves the stored matrix as it was.
    if (slot == nullptr || matrix == nullptr) return D3DERR_INVALIDCALL;
    *slot = *matrix;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE TransformDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    D3DMATRIX* slot = Slot(state);
    // On failure the caller's matrix is not written, the same as with DeviceDouble's version.
    if (slot == nullptr || matrix == nullptr) return D3DERR_INVALIDCALL;
    *matrix = *slot;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE TransformDevice::SetViewport(const D3DVIEWPORT8* viewport) {
    if (viewport == nullptr) return D3DERR_INVALIDCALL;
    // Stored as given, with no check of size or depth range, so a test can also set an unusual
    // viewport, such as one of zero width, and read it back.
    viewport_ = *viewport;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE TransformDevice::GetViewport(D3DVIEWPORT8* viewport) {
    // A null pointer is the only way this call fails; a viewport is there from construction on.
    if (viewport == nullptr) return D3DERR_INVALIDCALL;
    *viewport = viewport_;
    return D3D_OK;
}

// TestWindow.

namespace {

// A wide string, as the class is registered and looked up through the W functions; both uses must
// name the same class.
constexpr wchar_t kTestWindowClass[] = L"VopTestWindow";

// A window class needs a procedure; this one leaves every message to the default handling,
// including those sent during creation, which the system must see accepted for the window to come
// into being.
LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

// Registered once per program; the class goes when the program ends.
bool RegisterTestWindowClass() {
    // The initialiser of a local static runs once, on the first call, and its result is kept. A
    // second registration under the same name would fail, so later windows reuse the first answer,
    // a failure included.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        // RegisterClassExW checks this size to tell which layout of the structure it was given.
        // The fields not set here stay zero from the braces above: no icon, cursor, menu or
        // background brush.
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = TestWindowProc;
        // The same module handle is passed to CreateWindowExW, which looks the class up by name
        // and module.
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kTestWindowClass;
        // The call returns the class atom, and 0 means failure.
        return RegisterClassExW(&windowClass) != 0;
    }();
    return registered;
}

}  // namespace

// Failure is not thrown: window_ stays null, Handle() returns that null, and MoveTo and the
// destructor then do nothing. A test that needs the window has to check Handle() first.
TestWindow::TestWindow(LONG originX, LONG originY, int width, int height)
    : window_(nullptr), width_(width), height_(height) {
    if (!RegisterTestWindowClass()) return;
    // A popup has no frame: its client area is the whole window. Never
    // shown, so nothing is drawn and nothing takes the focus.
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kTestWindowClass, L"test window", WS_POPUP, originX, originY, width,
                              height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

TestWindow::~TestWindow() {
    // Windows lets only the thread that created a window destroy it, so a TestWindow should end on
    // the thread it was made on.
    if (window_ != nullptr) DestroyWindow(window_);
}

void TestWindow::MoveTo(LONG originX, LONG originY) {
    if (window_ != nullptr) {
        // The size is passed again unchanged, and SWP_NOZORDER makes the call ignore the null
        // second argument. After MoveTo(100, 50), ScreenToClient turns the screen point (130, 70)
        // into the client point (30, 20).
        SetWindowPos(window_, nullptr, originX, originY, width_, height_, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

#endif  // defined(_WIN32)
