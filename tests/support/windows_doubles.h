// Test doubles for the 32-bit Windows build, where the module talks to the
// real Direct3D 8 device interface and the real Win32 window functions:
//
// - DeviceDouble implements every method of mingw-w64's IDirect3DDevice8;
//   each fails with D3DERR_INVALIDCALL (or does nothing, or returns 0), so a
//   test sees a call it did not expect as a failed device call.
// - TransformDevice is a DeviceDouble that keeps what SetTransform and
//   SetViewport give it and hands it back through GetTransform and
//   GetViewport, without allocating (for tests that count allocations).
// - TestWindow is a real, hidden top-level window whose client area starts
//   at a given point of the screen, for the real ScreenToClient. Windows
//   need an X display under Wine (CTest runs under xvfb-run).
//
// MockDevice (support/mocks.h) is a DeviceDouble whose GetTransform and
// GetViewport are GoogleMock methods.
#ifndef TESTS_SUPPORT_WINDOWS_DOUBLES_H
#define TESTS_SUPPORT_WINDOWS_DOUBLES_H

#if defined(_WIN32)

#include "kel/platform.h"

// The interface is abstract, so every one of its methods needs an override before a double can be
// instantiated. With `override` on each, a signature that differs from the platform header's is a
// compile error and not a silent extra method. TransformDevice and MockDevice replace just the few
// methods they need.
class DeviceDouble : public IDirect3DDevice8 {
public:
    // Spelled out because declaring the copy constructor below, even as deleted, suppresses the
    // implicit default constructor that derived doubles need.
    DeviceDouble() = default;
    // Callers hold the device by pointer, so a copy would be a different device; the deletion
    // carries over to TransformDevice and MockDevice.
    DeviceDouble(const DeviceDouble&) = delete;
    DeviceDouble& operator=(const DeviceDouble&) = delete;
    // COM interfaces declare no virtual destructor. This one is added after the interface's own
    // slots, so their positions do not change. It makes deletion through a DeviceDouble pointer
    // correct; deletion through an IDirect3DDevice8 pointer would not reach it.
    virtual ~DeviceDouble() = default;

    // IUnknown: no other interface; the double is owned by the test, not
    // reference counted.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    // Returns 1 without counting, so extra references do not extend the double's life.
    ULONG STDMETHODCALLTYPE AddRef() override;
    // Returns 1 and never 0; the test must keep the double alive as long as anything still uses
    // it.
    ULONG STDMETHODCALLTYPE Release() override;

    // Gives D3DERR_INVALIDCALL like the rest, which is neither D3D_OK nor one of the codes for a
    // lost device.
    HRESULT STDMETHODCALLTYPE TestCooperativeLevel() override;
    // The result is a plain number and cannot carry an error code, so 0 stands in for one.
    UINT STDMETHODCALLTYPE GetAvailableTextureMem() override;
    HRESULT STDMETHODCALLTYPE ResourceManagerDiscardBytes(DWORD bytes) override;
    // `d3d` is not written, so there is no reference for the caller to release.
    HRESULT STDMETHODCALLTYPE GetDirect3D(IDirect3D8** d3d) override;
    // The structure is left untouched; a caller that ignores the result reads back whatever it put
    // there.
    HRESULT STDMETHODCALLTYPE GetDeviceCaps(D3DCAPS8* caps) override;
    HRESULT STDMETHODCALLTYPE GetDisplayMode(D3DDISPLAYMODE* mode) override;
    HRESULT STDMETHODCALLTYPE GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
    HRESULT STDMETHODCALLTYPE SetCursorProperties(UINT x, UINT y, IDirect3DSurface8* bitmap) override;
    // With a void result and an empty body, this call leaves no trace for the caller.
    void STDMETHODCALLTYPE SetCursorPosition(UINT x, UINT y, DWORD flags) override;
    // On a real device the result tells whether the cursor was visible before, so FALSE here reads
    // as "was hidden" and not as an error.
    WINBOOL STDMETHODCALLTYPE ShowCursor(WINBOOL show) override;
    HRESULT STDMETHODCALLTYPE CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters,
                                                        IDirect3DSwapChain8** swapChain) override;
    // Fails without touching any state; in a TransformDevice the stored transforms and viewport
    // survive the call.
    HRESULT STDMETHODCALLTYPE Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT STDMETHODCALLTYPE Present(const RECT* source, const RECT* destination, HWND window,
                                      const RGNDATA* dirty) override;
    HRESULT STDMETHODCALLTYPE GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** buffer) override;
    HRESULT STDMETHODCALLTYPE GetRasterStatus(D3DRASTER_STATUS* status) override;
    void STDMETHODCALLTYPE SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) override;
    // Writes nothing to `ramp`, so a caller sees its own contents again.
    void STDMETHODCALLTYPE GetGammaRamp(D3DGAMMARAMP* ramp) override;
    // This and the other creation methods below fail the same way: arguments are not looked at and
    // the result pointer is not written.
    HRESULT STDMETHODCALLTYPE CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, IDirect3DTexture8** texture) override;
    HRESULT STDMETHODCALLTYPE CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                                  D3DFORMAT format, D3DPOOL pool,
                                                  IDirect3DVolumeTexture8** texture) override;
    HRESULT STDMETHODCALLTYPE CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DCubeTexture8** texture) override;
    HRESULT STDMETHODCALLTYPE CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                                 IDirect3DVertexBuffer8** buffer) override;
    HRESULT STDMETHODCALLTYPE CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DIndexBuffer8** buffer) override;
    // `lockable` and the other arguments play no part in the outcome.
    HRESULT STDMETHODCALLTYPE CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                                 D3DMULTISAMPLE_TYPE multiSample, WINBOOL lockable,
                                                 IDirect3DSurface8** surface) override;
    HRESULT STDMETHODCALLTYPE CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                        D3DMULTISAMPLE_TYPE multiSample,
                                                        IDirect3DSurface8** surface) override;
    HRESULT STDMETHODCALLTYPE CreateImageSurface(UINT width, UINT height, D3DFORMAT format,
                                                 IDirect3DSurface8** surface) override;
    HRESULT STDMETHODCALLTYPE CopyRects(IDirect3DSurface8* source, const RECT* rects, UINT count,
                                        IDirect3DSurface8* destination, const POINT* points) override;
    HRESULT STDMETHODCALLTYPE UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination) override;
    HRESULT STDMETHODCALLTYPE GetFrontBuffer(IDirect3DSurface8* destination) override;
    HRESULT STDMETHODCALLTYPE SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depthStencil) override;
    // Unlike on a real device, no reference is handed out, so there is nothing to release after
    // the call.
    HRESULT STDMETHODCALLTYPE GetRenderTarget(IDirect3DSurface8** target) override;
    HRESULT STDMETHODCALLTYPE GetDepthStencilSurface(IDirect3DSurface8** depthStencil) override;
    // No scene state is kept: BeginScene and EndScene each fail on their own, in whatever order
    // they are called.
    HRESULT STDMETHODCALLTYPE BeginScene() override;
    HRESULT STDMETHODCALLTYPE EndScene() override;
    HRESULT STDMETHODCALLTYPE Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                                    DWORD stencil) override;
    // Nothing is stored at this level; TransformDevice overrides it to keep the matrix.
    HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    // Fails here, but a MockDevice replaces it: with no action set, GoogleMock returns the default
    // HRESULT of 0, which equals D3D_OK, and leaves the matrix unwritten. A test that reads the
    // matrix has to set an action.
    HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    // TransformDevice does not override this one, so there too it fails and leaves the stored
    // matrices alone; a product has to be computed by the test and given to SetTransform.
    HRESULT STDMETHODCALLTYPE MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT8* viewport) override;
    // Mocked in MockDevice in the same way as GetTransform, with the same default of 0 and an
    // unwritten viewport.
    HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT8* viewport) override;
    HRESULT STDMETHODCALLTYPE SetMaterial(const D3DMATERIAL8* material) override;
    HRESULT STDMETHODCALLTYPE GetMaterial(D3DMATERIAL8* material) override;
    HRESULT STDMETHODCALLTYPE SetLight(DWORD index, const D3DLIGHT8* light) override;
    HRESULT STDMETHODCALLTYPE GetLight(DWORD index, D3DLIGHT8* light) override;
    HRESULT STDMETHODCALLTYPE LightEnable(DWORD index, WINBOOL enable) override;
    HRESULT STDMETHODCALLTYPE GetLightEnable(DWORD index, WINBOOL* enable) override;
    HRESULT STDMETHODCALLTYPE SetClipPlane(DWORD index, const float* plane) override;
    // The caller's plane coefficients stay as they were.
    HRESULT STDMETHODCALLTYPE GetClipPlane(DWORD index, float* plane) override;
    HRESULT STDMETHODCALLTYPE SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    // SetRenderState keeps nothing, so there is no value to give back, and `value` is not written.
    HRESULT STDMETHODCALLTYPE GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT STDMETHODCALLTYPE BeginStateBlock() override;
    // `token` is not written, so it must not be passed on to the methods that apply, capture or
    // delete a block.
    HRESULT STDMETHODCALLTYPE EndStateBlock(DWORD* token) override;
    HRESULT STDMETHODCALLTYPE ApplyStateBlock(DWORD token) override;
    HRESULT STDMETHODCALLTYPE CaptureStateBlock(DWORD token) override;
    HRESULT STDMETHODCALLTYPE DeleteStateBlock(DWORD token) override;
    HRESULT STDMETHODCALLTYPE CreateStateBlock(D3DSTATEBLOCKTYPE type, DWORD* token) override;
    HRESULT STDMETHODCALLTYPE SetClipStatus(const D3DCLIPSTATUS8* status) override;
    HRESULT STDMETHODCALLTYPE GetClipStatus(D3DCLIPSTATUS8* status) override;
    // As with the other getters of interfaces, the pointer is left alone and no reference is
    // added.
    HRESULT STDMETHODCALLTYPE GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
    HRESULT STDMETHODCALLTYPE SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
    HRESULT STDMETHODCALLTYPE GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT STDMETHODCALLTYPE SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT STDMETHODCALLTYPE ValidateDevice(DWORD* passes) override;
    HRESULT STDMETHODCALLTYPE GetInfo(DWORD id, void* info, DWORD size) override;
    HRESULT STDMETHODCALLTYPE SetPaletteEntries(UINT palette, const PALETTEENTRY* entries) override;
    HRESULT STDMETHODCALLTYPE GetPaletteEntries(UINT palette, PALETTEENTRY* entries) override;
    HRESULT STDMETHODCALLTYPE SetCurrentTexturePalette(UINT palette) override;
    HRESULT STDMETHODCALLTYPE GetCurrentTexturePalette(UINT* palette) override;
    // The draw calls fail without reading any vertex or index data, so the pointers passed to the
    // UP variants are never followed.
    HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override;
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertices, UINT start,
                                                   UINT count) override;
    HRESULT STDMETHODCALLTYPE DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data,
                                              UINT stride) override;
    HRESULT STDMETHODCALLTYPE DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertices, UINT count,
                                                     const void* indices, D3DFORMAT format, const void* data,
                                                     UINT stride) override;
    HRESULT STDMETHODCALLTYPE ProcessVertices(UINT source, UINT destination, UINT count,
                                              IDirect3DVertexBuffer8* buffer, DWORD flags) override;
    // Neither the declaration nor the code is parsed, and `shader` gets no handle.
    HRESULT STDMETHODCALLTYPE CreateVertexShader(const DWORD* declaration, const DWORD* code, DWORD* shader,
                                                 DWORD usage) override;
    HRESULT STDMETHODCALLTYPE SetVertexShader(DWORD shader) override;
    HRESULT STDMETHODCALLTYPE GetVertexShader(DWORD* shader) override;
    HRESULT STDMETHODCALLTYPE DeleteVertexShader(DWORD shader) override;
    HRESULT STDMETHODCALLTYPE SetVertexShaderConstant(DWORD index, const void* data, DWORD count) override;
    // `data` is not filled, since the constants passed to SetVertexShaderConstant are not kept.
    HRESULT STDMETHODCALLTYPE GetVertexShaderConstant(DWORD index, void* data, DWORD count) override;
    HRESULT STDMETHODCALLTYPE GetVertexShaderDeclaration(DWORD shader, void* data, DWORD* size) override;
    HRESULT STDMETHODCALLTYPE GetVertexShaderFunction(DWORD shader, void* data, DWORD* size) override;
    HRESULT STDMETHODCALLTYPE SetStreamSource(UINT stream, IDirect3DVertexBuffer8* data, UINT stride) override;
    HRESULT STDMETHODCALLTYPE GetStreamSource(UINT stream, IDirect3DVertexBuffer8** data, UINT* stride) override;
    HRESULT STDMETHODCALLTYPE SetIndices(IDirect3DIndexBuffer8* indices, UINT baseVertex) override;
    HRESULT STDMETHODCALLTYPE GetIndices(IDirect3DIndexBuffer8** indices, UINT* baseVertex) override;
    HRESULT STDMETHODCALLTYPE CreatePixelShader(const DWORD* code, DWORD* shader) override;
    HRESULT STDMETHODCALLTYPE SetPixelShader(DWORD shader) override;
    HRESULT STDMETHODCALLTYPE GetPixelShader(DWORD* shader) override;
    HRESULT STDMETHODCALLTYPE DeletePixelShader(DWORD shader) override;
    HRESULT STDMETHODCALLTYPE SetPixelShaderConstant(DWORD index, const void* data, DWORD count) override;
    HRESULT STDMETHODCALLTYPE GetPixelShaderConstant(DWORD index, void* data, DWORD count) override;
    HRESULT STDMETHODCALLTYPE GetPixelShaderFunction(DWORD shader, void* data, DWORD* size) override;
    HRESULT STDMETHODCALLTYPE DrawRectPatch(UINT handle, const float* segments,
                                            const D3DRECTPATCH_INFO* info) override;
    HRESULT STDMETHODCALLTYPE DrawTriPatch(UINT handle, const float* segments, const D3DTRIPATCH_INFO* info) override;
    // No patch is ever created by the two draw methods above, so every handle is refused alike.
    HRESULT STDMETHODCALLTYPE DeletePatch(UINT handle) override;
};

// Keeps the view, projection and world transforms and the viewport.
class TransformDevice : public DeviceDouble {
public:
    // Starts with identity transforms and an 800 x 600 viewport, so both getters succeed before
    // any setter is called.
    TransformDevice();
    // Copies the matrix in, so the caller's may go away afterwards. Fails with D3DERR_INVALIDCALL
    // on a null matrix or a state that Slot() does not know.
    HRESULT STDMETHODCALLTYPE SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    // Hands back a copy of the matrix last set for that state; changing the copy does not change
    // the device.
    HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    // Replaces the whole viewport; only a null pointer is refused.
    HRESULT STDMETHODCALLTYPE SetViewport(const D3DVIEWPORT8* viewport) override;
    HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT8* viewport) override;

private:
    // Null for a state that is not kept, which both transform methods must check before they use
    // the result.
    D3DMATRIX* Slot(D3DTRANSFORMSTATETYPE state);

    // The matrices and the viewport are held by value inside the object, which is why setting and
    // reading them needs no allocation.
    D3DMATRIX view_;
    D3DMATRIX projection_;
    // World matrix 0 alone; the others that vertex blending would use have no place here and are
    // refused.
    D3DMATRIX world_;
    D3DVIEWPORT8 viewport_;
};

// A hidden borderless top-level window whose client area starts at
// (originX, originY) on the screen and measures width x height.
class TestWindow {
public:
    // The default size equals TransformDevice's initial viewport, so by default one client pixel
    // corresponds to one viewport pixel. The origin is in screen coordinates. Creation can fail
    // without an exception, leaving Handle() null.
    TestWindow(LONG originX, LONG originY, int width = 800, int height = 600);
    ~TestWindow();
    // The object owns its window; a copy would lead to the same handle being destroyed twice.
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    // Null when the window could not be created (no display).
    HWND Handle() const { return window_; }
    // Moves the client area's origin and keeps the size, without activating the window; does
    // nothing when there is no window.
    void MoveTo(LONG originX, LONG originY);

private:
    // Set once in the constructor and destroyed in the destructor; null for the whole life of the
    // object if creation failed.
    HWND window_;
    // Kept with height_ because MoveTo has to pass a size along with each new position.
    int width_;
    int height_;
};

#endif  // defined(_WIN32)

#endif  // TESTS_SUPPORT_WINDOWS_DOUBLES_H
