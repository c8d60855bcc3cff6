// The camera device on Windows: a double implementing the whole Direct3D 8
// device interface. GetTransform (view and projection) and GetViewport give
// the camera's values; every other method fails (or does nothing).
#if defined(_WIN32)

#include <cstring>

#include "same_bits.h"

namespace same_bits {

namespace {

// Stands in for a Direct3D 8 device so that code reading a camera from one can run without a
// window or driver. CameraDevice owns the double; Set stores a camera in it, and code given the
// Device pointer reads that camera back through GetTransform and GetViewport. Both getters count
// their calls until ResetCalls clears the counts. This macro writes the overrides that just report
// failure.
#define SAME_BITS_FAIL(name, ...) \
    HRESULT STDMETHODCALLTYPE name(__VA_ARGS__) override { return D3DERR_INVALIDCALL; }

// The interface is abstract, so every one of its methods needs an override before an object can be
// created, even those no caller is expected to use. The camera is a public member because
// SetTransform and SetViewport fail here: CameraDevice::Set assigns it directly.
class DeviceDouble : public IDirect3DDevice8 {
public:
    // A read before the first Set therefore gives zero matrices and an empty viewport, not
    // indeterminate values. Clearing by memset requires Camera to stay plain data, without members
    // that manage memory.
    DeviceDouble() {
        std::memset(&camera, 0, sizeof camera);
    }
    // The interface itself has no virtual destructor, so the double must not be deleted through an
    // IDirect3DDevice8 pointer. It is destroyed as a member of Impl.
    virtual ~DeviceDouble() = default;

    // IUnknown: no interfaces to hand out; the double is not reference counted.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        // COM callers expect a null result pointer when the query fails.
        if (object != nullptr) *object = nullptr;
        return E_NOINTERFACE;
    }
    // The constant count keeps Release from ending the object's life: it is a member of Impl, not
    // a separate allocation, and lasts as long as its CameraDevice. Callers may pair AddRef and
    // Release as usual without effect.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override {
        // Counted before the checks, so refused calls count too: one call with a null matrix and
        // one for D3DTS_VIEW make 2.
        ++transformCalls;
        if (matrix == nullptr) return D3DERR_INVALIDCALL;
        switch (state) {
            // A byte copy hands over the matrix with its exact bits, NaN payloads and negative
            // zeros included.
            case D3DTS_VIEW: std::memcpy(matrix, &camera.view, sizeof *matrix); return D3D_OK;
            case D3DTS_PROJECTION: std::memcpy(matrix, &camera.projection, sizeof *matrix); return D3D_OK;
            // Other states, such as a world matrix, are refused and leave the caller's matrix
            // untouched.
            default: return D3DERR_INVALIDCALL;
        }
    }
    HRESULT STDMETHODCALLTYPE GetViewport(D3DVIEWPORT8* viewport) override {
        // As in GetTransform, a call with a null pointer is counted and then refused.
        ++viewportCalls;
        if (viewport == nullptr) return D3DERR_INVALIDCALL;
        *viewport = camera.viewport;
        return D3D_OK;
    }

    // The first argument is the method name and the rest are its parameter types; a method without
    // parameters passes only the name. The override in the macro makes the compiler reject a
    // signature that differs from the interface. The methods written out by hand between these
    // lines do not return an HRESULT, so the macro cannot serve them.
    SAME_BITS_FAIL(TestCooperativeLevel)
    UINT STDMETHODCALLTYPE GetAvailableTextureMem() override { return 0; }
    SAME_BITS_FAIL(ResourceManagerDiscardBytes, DWORD)
    SAME_BITS_FAIL(GetDirect3D, IDirect3D8**)
    SAME_BITS_FAIL(GetDeviceCaps, D3DCAPS8*)
    SAME_BITS_FAIL(GetDisplayMode, D3DDISPLAYMODE*)
    SAME_BITS_FAIL(GetCreationParameters, D3DDEVICE_CREATION_PARAMETERS*)
    SAME_BITS_FAIL(SetCursorProperties, UINT, UINT, IDirect3DSurface8*)
    void STDMETHODCALLTYPE SetCursorPosition(UINT, UINT, DWORD) override {}
    // The return value stands for the previous cursor state, so the cursor counts as hidden
    // whatever was asked for.
    BOOL STDMETHODCALLTYPE ShowCursor(BOOL) override { return FALSE; }
    SAME_BITS_FAIL(CreateAdditionalSwapChain, D3DPRESENT_PARAMETERS*, IDirect3DSwapChain8**)
    SAME_BITS_FAIL(Reset, D3DPRESENT_PARAMETERS*)
    SAME_BITS_FAIL(Present, const RECT*, const RECT*, HWND, const RGNDATA*)
    SAME_BITS_FAIL(GetBackBuffer, UINT, D3DBACKBUFFER_TYPE, IDirect3DSurface8**)
    SAME_BITS_FAIL(GetRasterStatus, D3DRASTER_STATUS*)
    void STDMETHODCALLTYPE SetGammaRamp(DWORD, const D3DGAMMARAMP*) override {}
    // With no return value there is no way to report failure, and the caller's ramp is left
    // unwritten.
    void STDMETHODCALLTYPE GetGammaRamp(D3DGAMMARAMP*) override {}
    // Like the other failing methods with output parameters, this leaves the output pointer as it
    // was, so a caller must test the HRESULT before using it.
    SAME_BITS_FAIL(CreateTexture, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DTexture8**)
    SAME_BITS_FAIL(CreateVolumeTexture, UINT, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DVolumeTexture8**)
    SAME_BITS_FAIL(CreateCubeTexture, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DCubeTexture8**)
    SAME_BITS_FAIL(CreateVertexBuffer, UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer8**)
    SAME_BITS_FAIL(CreateIndexBuffer, UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer8**)
    SAME_BITS_FAIL(CreateRenderTarget, UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, BOOL, IDirect3DSurface8**)
    SAME_BITS_FAIL(CreateDepthStencilSurface, UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, IDirect3DSurface8**)
    SAME_BITS_FAIL(CreateImageSurface, UINT, UINT, D3DFORMAT, IDirect3DSurface8**)
    SAME_BITS_FAIL(CopyRects, IDirect3DSurface8*, const RECT*, UINT, IDirect3DSurface8*, const POINT*)
    SAME_BITS_FAIL(UpdateTexture, IDirect3DBaseTexture8*, IDirect3DBaseTexture8*)
    SAME_BITS_FAIL(GetFrontBuffer, IDirect3DSurface8*)
    SAME_BITS_FAIL(SetRenderTarget, IDirect3DSurface8*, IDirect3DSurface8*)
    SAME_BITS_FAIL(GetRenderTarget, IDirect3DSurface8**)
    SAME_BITS_FAIL(GetDepthStencilSurface, IDirect3DSurface8**)
    SAME_BITS_FAIL(BeginScene)
    SAME_BITS_FAIL(EndScene)
    SAME_BITS_FAIL(Clear, DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD)
    SAME_BITS_FAIL(SetTransform, D3DTRANSFORMSTATETYPE, const D3DMATRIX*)
    SAME_BITS_FAIL(MultiplyTransform, D3DTRANSFORMSTATETYPE, const D3DMATRIX*)
    SAME_BITS_FAIL(SetViewport, const D3DVIEWPORT8*)
    SAME_BITS_FAIL(SetMaterial, const D3DMATERIAL8*)
    SAME_BITS_FAIL(GetMaterial, D3DMATERIAL8*)
    SAME_BITS_FAIL(SetLight, DWORD, const D3DLIGHT8*)
    SAME_BITS_FAIL(GetLight, DWORD, D3DLIGHT8*)
    SAME_BITS_FAIL(LightEnable, DWORD, BOOL)
    SAME_BITS_FAIL(GetLightEnable, DWORD, BOOL*)
    SAME_BITS_FAIL(SetClipPlane, DWORD, const float*)
    SAME_BITS_FAIL(GetClipPlane, DWORD, float*)
    SAME_BITS_FAIL(SetRenderState, D3DRENDERSTATETYPE, DWORD)
    SAME_BITS_FAIL(GetRenderState, D3DRENDERSTATETYPE, DWORD*)
    SAME_BITS_FAIL(BeginStateBlock)
    SAME_BITS_FAIL(EndStateBlock, DWORD*)
    SAME_BITS_FAIL(ApplyStateBlock, DWORD)
    SAME_BITS_FAIL(CaptureStateBlock, DWORD)
    SAME_BITS_FAIL(DeleteStateBlock, DWORD)
    SAME_BITS_FAIL(CreateStateBlock, D3DSTATEBLOCKTYPE, DWORD*)
    SAME_BITS_FAIL(SetClipStatus, const D3DCLIPSTATUS8*)
    SAME_BITS_FAIL(GetClipStatus, D3DCLIPSTATUS8*)
    SAME_BITS_FAIL(GetTexture, DWORD, IDirect3DBaseTexture8**)
    SAME_BITS_FAIL(SetTexture, DWORD, IDirect3DBaseTexture8*)
    SAME_BITS_FAIL(GetTextureStageState, DWORD, D3DTEXTURESTAGESTATETYPE, DWORD*)
    SAME_BITS_FAIL(SetTextureStageState, DWORD, D3DTEXTURESTAGESTATETYPE, DWORD)
    SAME_BITS_FAIL(ValidateDevice, DWORD*)
    SAME_BITS_FAIL(GetInfo, DWORD, void*, DWORD)
    SAME_BITS_FAIL(SetPaletteEntries, UINT, const PALETTEENTRY*)
    SAME_BITS_FAIL(GetPaletteEntries, UINT, PALETTEENTRY*)
    SAME_BITS_FAIL(SetCurrentTexturePalette, UINT)
    SAME_BITS_FAIL(GetCurrentTexturePalette, UINT*)
    SAME_BITS_FAIL(DrawPrimitive, D3DPRIMITIVETYPE, UINT, UINT)
    SAME_BITS_FAIL(DrawIndexedPrimitive, D3DPRIMITIVETYPE, UINT, UINT, UINT, UINT)
    SAME_BITS_FAIL(DrawPrimitiveUP, D3DPRIMITIVETYPE, UINT, const void*, UINT)
    SAME_BITS_FAIL(DrawIndexedPrimitiveUP, D3DPRIMITIVETYPE, UINT, UINT, UINT, const void*, D3DFORMAT, const void*,
                   UINT)
    SAME_BITS_FAIL(ProcessVertices, UINT, UINT, UINT, IDirect3DVertexBuffer8*, DWORD)
    SAME_BITS_FAIL(CreateVertexShader, const DWORD*, const DWORD*, DWORD*, DWORD)
    SAME_BITS_FAIL(SetVertexShader, DWORD)
    SAME_BITS_FAIL(GetVertexShader, DWORD*)
    SAME_BITS_FAIL(DeleteVertexShader, DWORD)
    SAME_BITS_FAIL(SetVertexShaderConstant, DWORD, const void*, DWORD)
    SAME_BITS_FAIL(GetVertexShaderConstant, DWORD, void*, DWORD)
    SAME_BITS_FAIL(GetVertexShaderDeclaration, DWORD, void*, DWORD*)
    SAME_BITS_FAIL(GetVertexShaderFunction, DWORD, void*, DWORD*)
    SAME_BITS_FAIL(SetStreamSource, UINT, IDirect3DVertexBuffer8*, UINT)
    SAME_BITS_FAIL(GetStreamSource, UINT, IDirect3DVertexBuffer8**, UINT*)
    SAME_BITS_FAIL(SetIndices, IDirect3DIndexBuffer8*, UINT)
    SAME_BITS_FAIL(GetIndices, IDirect3DIndexBuffer8**, UINT*)
    SAME_BITS_FAIL(CreatePixelShader, const DWORD*, DWORD*)
    SAME_BITS_FAIL(SetPixelShader, DWORD)
    SAME_BITS_FAIL(GetPixelShader, DWORD*)
    SAME_BITS_FAIL(DeletePixelShader, DWORD)
    SAME_BITS_FAIL(SetPixelShaderConstant, DWORD, const void*, DWORD)
    SAME_BITS_FAIL(GetPixelShaderConstant, DWORD, void*, DWORD)
    SAME_BITS_FAIL(GetPixelShaderFunction, DWORD, void*, DWORD*)
    SAME_BITS_FAIL(DrawRectPatch, UINT, const float*, const D3DRECTPATCH_INFO*)
    SAME_BITS_FAIL(DrawTriPatch, UINT, const float*, const D3DTRIPATCH_INFO*)
    SAME_BITS_FAIL(DeletePatch, UINT)

    Camera camera;
    // Plain integers without locking: the device is meant to be read from one thread at a time.
    int transformCalls = 0;
    int viewportCalls = 0;
};

#undef SAME_BITS_FAIL

}  // namespace

// Held by value, so the double is created and destroyed together with Impl.
struct CameraDevice::Impl {
    DeviceDouble device;
};

CameraDevice::CameraDevice() : impl_(new Impl()) {}

CameraDevice::~CameraDevice() { delete impl_; }

// The address stays the same across calls to Set, so a caller can keep the pointer and see each
// new camera through it until the CameraDevice is destroyed.
IDirect3DDevice8* CameraDevice::Device() { return &impl_->device; }

// Copies the whole camera, so the caller's object need not live on. Its screen matrix comes along,
// though no device method returns it. The counters keep running; call ResetCalls to count from a
// new camera.
void CameraDevice::Set(const Camera& camera) { impl_->device.camera = camera; }

int CameraDevice::TransformCalls() const { return impl_->device.transformCalls; }

int CameraDevice::ViewportCalls() const { return impl_->device.viewportCalls; }

void CameraDevice::ResetCalls() { impl_->device.transformCalls = impl_->device.viewportCalls = 0; }

// No window object is made here, so DestroyWindowDouble has nothing to free. Callers should still
// pair the two, because the implementation for other platforms allocates a window.
HWND MakeWindow() { return nullptr; }

void DestroyWindowDouble(HWND) {}

}  // namespace same_bits

#endif
