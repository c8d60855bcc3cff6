// Picking under the cursor: code 19, the point of the plane z = 0 (of the
// world, or of the frame of an optional matrix operand) under the mouse
// cursor in the render window.
//
// The cursor's client point becomes a line through the view volume: for a
// perspective camera from the camera through the point at view depth 1, for
// an orthographic one along the viewing direction from the point at depth 0
// of normalised device coordinates. The line, unbounded both ways, is then
// intersected with the plane.
//
// Checks, in order: device channel, device, cursor channel, cursor point
// (each missing: zero), cursor state 1 (unchanged). Past them the device is
// obtained afresh for each call made on it. Where the inputs cannot give a
// line (no device for a later call, no cursor point after the cursor channel
// is brought up to date, an empty viewport, a perspective scale of 0, a
// matrix without an inverse) the evaluation ends with zero instead of
// storing a point computed from them.
#include <cstdint>

#include "host/device_calls.h"
#include "math/vector_math_inline.h"
#include "operations/operands.h"
#include "operations/operations.h"

namespace vop {
namespace {

constexpr D3DXPLANE kPlaneZ0{0.0f, 0.0f, 1.0f, 0.0f};
constexpr float kOrthographicLineLength = 1000.0f;
constexpr std::int32_t kCursorStateHold = 1;

// (p, 1) * X without the division by w, in this operation's own order of
// additions; column 4 of X is not read.
VOP_STEP D3DXVECTOR3 AffineTransform(const D3DXVECTOR3& p, const D3DXMATRIX& X) {
    const D3DXVECTOR3 q = p;
    return D3DXVECTOR3{((q.x * X._11 + q.z * X._31) + q.y * X._21) + X._41,
                       ((q.z * X._32 + q.y * X._22) + q.x * X._12) + X._42,
                       ((q.z * X._33 + q.y * X._23) + q.x * X._13) + X._43};
}

// Strictly inside (-0.001, 0.001), compared in double against the double
// constants, so the float32 nearest to +-0.001 (just outside) and NaN fail.
bool NearZero(float element) {
    const double e = element;
    return e > -0.001 && e < 0.001;
}

// A projection with no w term in column 4 (_44 aside) is orthographic.
bool IsOrthographic(const D3DXMATRIX& P) { return NearZero(P._14) && NearZero(P._24) && NearZero(P._34); }

// The inverse of the view transform, read through a device obtained for the
// read; false when there is no device or no inverse.
VOP_STEP bool ReadInverseView(Kel_DeviceChannel* channel, D3DXMATRIX* inverseView) {
    IDirect3DDevice8* device = channel->GetDevice();
    if (device == nullptr) return false;
    D3DXMATRIX view;
    GetDeviceTransform(device, D3DTS_VIEW, &view);
    return inlined::MatrixInverse(inverseView, &view) != nullptr;
}

struct Line {
    D3DXVECTOR3 start;
    D3DXVECTOR3 end;
};

// From the point under the cursor at depth 0 along the view-space z axis.
// (nx, ny) are the normalised device coordinates of the cursor.
VOP_STEP bool OrthographicLine(Kel_DeviceChannel* channel, const D3DXMATRIX& P, float nx, float ny, Line* line) {
    D3DXMATRIX inverseProjection;
    if (inlined::MatrixInverse(&inverseProjection, &P) == nullptr) return false;
    const D3DXVECTOR3 inView = AffineTransform(D3DXVECTOR3{nx, ny, 0.0f}, inverseProjection);
    D3DXMATRIX Vi;
    if (!ReadInverseView(channel, &Vi)) return false;
    line->start = AffineTransform(inView, Vi);
    line->end = D3DXVECTOR3{Vi._31 * kOrthographicLineLength + line->start.x,
                            Vi._32 * kOrthographicLineLength + line->start.y,
                            Vi._33 * kOrthographicLineLength + line->start.z};
    return true;
}

// From the camera through the cursor's point at view depth 1. Only _11 and
// _22 of P enter; a zero there has no line. yDown is the normalised y
// counted downward, negated after the division.
VOP_STEP bool PerspectiveLine(Kel_DeviceChannel* channel, const D3DXMATRIX& P, float nx, float yDown, Line* line) {
    if (P._11 == 0.0f || P._22 == 0.0f) return false;
    const D3DXVECTOR3 direction{nx / P._11, -(yDown / P._22), 1.0f};
    D3DXMATRIX Vi;
    if (!ReadInverseView(channel, &Vi)) return false;
    line->start = D3DXVECTOR3{Vi._41, Vi._42, Vi._43};
    line->end = AffineTransform(direction, Vi);
    return true;
}

}  // namespace

D3DXVECTOR3 RunCursorPlanePick(Vop_VectorOperator& op) {
    Kel_DeviceChannel* deviceChannel = op.deviceChannel;
    if (deviceChannel == nullptr || deviceChannel->GetDevice() == nullptr) return Zero();
    Kel_CursorChannel* cursor = op.cursorChannel;
    if (cursor == nullptr || cursor->GetCursorPoint() == nullptr) return Zero();
    if (cursor->GetCursorState() == kCursorStateHold) return Unchanged(op);

    D3DVIEWPORT8 viewport{};
    IDirect3DDevice8* device = deviceChannel->GetDevice();
    if (device == nullptr) return Zero();
    device->GetViewport(&viewport);
    D3DXMATRIX P;
    device = deviceChannel->GetDevice();
    if (device == nullptr) return Zero();
    GetDeviceTransform(device, D3DTS_PROJECTION, &P);

    // The cursor channel's point is copied, never written through.
    cursor->CallChannel();
    const CursorPoint* screenPoint = cursor->GetCursorPoint();
    if (screenPoint == nullptr) return Zero();
    POINT client{screenPoint->x, screenPoint->y};
    ScreenToClient(deviceChannel->GetWindowHandle(), &client);

    // The client area's top-left corner stands for the viewport's; the
    // point is not clamped to the viewport.
    if (viewport.Width == 0 || viewport.Height == 0) return Zero();
    const float width = static_cast<float>(viewport.Width);
    const float height = static_cast<float>(viewport.Height);
    // x from -1 at the left to 1 at the right; yDown from -1 at the top to 1
    // at the bottom, as client y runs. Each line negates it in its own way.
    const float nx = 2.0f * static_cast<float>(client.x) / width - 1.0f;
    const float yDown = 2.0f * static_cast<float>(client.y) / height - 1.0f;
    Line line;
    const bool haveLine = IsOrthographic(P) ? OrthographicLine(deviceChannel, P, nx, -yDown, &line)
                                            : PerspectiveLine(deviceChannel, P, nx, yDown, &line);
    if (!haveLine) return Zero();

    // With a matrix operand the line is taken into its frame, intersected
    // with that frame's plane z = 0, and the point taken back to the world.
    Kel_MatrixChannel* frame = FindMatrixOperand(op);
    if (frame != nullptr) {
        const D3DXMATRIX M = frame->GetMatrix();
        D3DXMATRIX Mi;
        if (inlined::MatrixInverse(&Mi, &M) == nullptr) return Zero();
        line.end = inlined::Vec3TransformedCoord(line.end, Mi);
        line.start = inlined::Vec3TransformedCoord(line.start, Mi);
    }
    // The evaluation's result vector, (0, 0, 0) until the intersection: a
    // parallel line (or one whose parameter is not finite) leaves it there,
    // the origin of the frame.
    D3DXVECTOR3 result = Zero();
    inlined::PlaneIntersectLine(&result, &kPlaneZ0, &line.start, &line.end);
    if (frame != nullptr) {
        const D3DXMATRIX M = frame->GetMatrix();
        result = inlined::Vec3TransformedCoord(result, M);
    }
    return Stored(op, result);
}

}  // namespace vop
