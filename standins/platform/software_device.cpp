/*
 * Keeps three transforms, a viewport and a window origin in plain members and hands them back on
 * request, in builds outside Windows only. What a Set call stores, the matching Get call copies
 * out unchanged. The window turns screen points into client points by subtracting the origin that
 * its constructor or MoveTo last stored.
 */
#include "platform/software_device.h"

#if !defined(_WIN32)

#include <cstring>
#include <limits>

namespace {

// The loop writes only the diagonal, so the zeroing has to come first.
D3DMATRIX IdentityMatrix() {
    D3DMATRIX m;
    std::memset(&m, 0, sizeof m);
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

}  // namespace

Kel_SoftwareDevice::Kel_SoftwareDevice()
    : view_(IdentityMatrix()),
      projection_(IdentityMatrix()),
      world_(IdentityMatrix()),
      viewport_{0, 0, 640, 480, 0.0f, 1.0f} {}

HRESULT Kel_SoftwareDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    if (matrix == nullptr) return D3DERR_INVALIDCALL;
    switch (state) {
        case D3DTS_VIEW: *matrix = view_; return D3D_OK;
        case D3DTS_PROJECTION: *matrix = projection_; return D3D_OK;
        case D3DTS_WORLD: *matrix = world_; return D3D_OK;
        // Other states are refused, and the caller's matrix keeps its contents.
        default: return D3DERR_INVALIDCALL;
    }
}

HRESULT Kel_SoftwareDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (matrix == nullptr) return D3DERR_INVALIDCALL;
    switch (state) {
        case D3DTS_VIEW: view_ = *matrix; return D3D_OK;
        case D3DTS_PROJECTION: projection_ = *matrix; return D3D_OK;
        case D3DTS_WORLD: world_ = *matrix; return D3D_OK;
        default: return D3DERR_INVALIDCALL;
    }
}

HRESULT Kel_SoftwareDevice::GetViewport(D3DVIEWPORT8* viewport) {
    if (viewport == nullptr) return D3DERR_INVALIDCALL;
    *viewport = viewport_;
    return D3D_OK;
}

HRESULT Kel_SoftwareDevice::SetViewport(const D3DVIEWPORT8* viewport) {
    if (viewport == nullptr) return D3DERR_INVALIDCALL;
    // Copied whole, with no check of its size or depth range.
    viewport_ = *viewport;
    return D3D_OK;
}

Kel_SoftwareWindow::Kel_SoftwareWindow(LONG originX, LONG originY) : originX_(originX), originY_(originY) {}

namespace {

// a - b, held to the range of LONG instead of overflowing.
LONG Difference(LONG a, LONG b) {
    // The subtraction runs in 64 bits, where it cannot overflow: 2000000000 minus -2000000000 is
    // 4000000000, returned as 2147483647.
    const long long d = static_cast<long long>(a) - static_cast<long long>(b);
    if (d > std::numeric_limits<LONG>::max()) return std::numeric_limits<LONG>::max();
    if (d < std::numeric_limits<LONG>::min()) return std::numeric_limits<LONG>::min();
    return static_cast<LONG>(d);
}

}  // namespace

// A point far off the window (a screen point near one end of the range, a
// window near the other) gives the nearest client point there is.
BOOL Kel_SoftwareWindow::ScreenToClient(POINT* point) {
    // The point is rewritten in place: (100, 50) with the origin (30, 20) becomes (70, 30).
    point->x = Difference(point->x, originX_);
    point->y = Difference(point->y, originY_);
    return TRUE;
}

void Kel_SoftwareWindow::MoveTo(LONG originX, LONG originY) {
    originX_ = originX;
    originY_ = originY;
}

#endif
