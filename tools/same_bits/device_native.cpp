// The camera device and window without Win32: the host's software device
// and window.
#if !defined(_WIN32)

#include <cstring>

#include "platform/software_device.h"
#include "same_bits.h"

namespace same_bits {

namespace {

// Serves a camera through the Direct3D device interface and counts how often its transforms and
// viewport are read. Set copies the camera into the software device through the setters, and the
// overridden getters add one and pass the call on, so the answers are the base class's own. Set
// does not clear the counters; ResetCalls does.
class CountingDevice : public Kel_SoftwareDevice {
public:
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override {
        ++transformCalls;
        return Kel_SoftwareDevice::GetTransform(state, matrix);
    }
    HRESULT GetViewport(D3DVIEWPORT8* viewport) override {
        ++viewportCalls;
        return Kel_SoftwareDevice::GetViewport(viewport);
    }
    int transformCalls = 0;
    int viewportCalls = 0;
};

// Copies bytes, not float values, so NaN payloads and signed zeros keep their bits.
D3DMATRIX ToDevice(const D3DXMATRIX& m) {
    D3DMATRIX out;
    std::memcpy(&out, &m, sizeof out);
    return out;
}

}  // namespace

struct CameraDevice::Impl {
    CountingDevice device;
};

CameraDevice::CameraDevice() : impl_(new Impl()) {}

CameraDevice::~CameraDevice() { delete impl_; }

// The pointer is into impl_, so it must not outlive this CameraDevice.
IDirect3DDevice8* CameraDevice::Device() { return &impl_->device; }

void CameraDevice::Set(const Camera& camera) {
    const D3DMATRIX view = ToDevice(camera.view);
    const D3DMATRIX projection = ToDevice(camera.projection);
    impl_->device.SetTransform(D3DTS_VIEW, &view);
    impl_->device.SetTransform(D3DTS_PROJECTION, &projection);
    impl_->device.SetViewport(&camera.viewport);
}

int CameraDevice::TransformCalls() const { return impl_->device.transformCalls; }

int CameraDevice::ViewportCalls() const { return impl_->device.viewportCalls; }

void CameraDevice::ResetCalls() { impl_->device.transformCalls = impl_->device.viewportCalls = 0; }

// The caller owns the window and hands it back to DestroyWindowDouble.
HWND MakeWindow() { return new Kel_SoftwareWindow(0, 0); }

void DestroyWindowDouble(HWND window) { delete window; }

}  // namespace same_bits

#endif
