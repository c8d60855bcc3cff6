/*
 * Turns mouse events and shown values into an orbit around a pivot, and that orbit back into a
 * view and a projection. Handle and FrameAll both call Grab when the camera is not yet in hand, so
 * the orbit starts from the view on the device. A press copies the orbit into drag_, and Follow
 * works out each move from that copy and the whole pointer offset, not from the move before. Pose
 * only reads the orbit, and inHand_ decides whether its result is set at all.
 */
#include "camera_control.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "camera_helpers/camera.h"
#include "vop/operation_list.h"

namespace viewer {
namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

// The view is copied, but the config pointer is borrowed from the channel and must not outlive it.
// The cast is unchecked, so the device has to be a CameraChannel. Without a Direct3D device the
// view stays all zeros.
SceneCamera SceneCameraOf(Kel_DeviceChannel& device) {
    SceneCamera scene;
    // The host's device channels are cameras of the host library
    // (SceneHost::Device): the scene's own or the default one.
    scene.config = &static_cast<vop_host::CameraChannel&>(device).Config();
    D3DMATRIX view{};
    if (IDirect3DDevice8* d3d = device.GetDevice()) d3d->GetTransform(D3DTS_VIEW, &view);
    static_assert(sizeof scene.view == sizeof view, "device matrices are sixteen float32");
    std::memcpy(&scene.view, &view, sizeof view);
    return scene;
}

namespace {

using V = Vector3d;
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator*(V a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V Cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Length(V a) { return std::sqrt(Dot(a, a)); }
// A zero vector comes back unchanged instead of being divided by zero, so callers test the length
// where a direction is required.
V Unit(V a) {
    const double l = Length(a);
    return l > 0.0 ? a * (1.0 / l) : a;
}
V Of(const std::vector<float>& v) { return v.size() >= 3 ? V{v[0], v[1], v[2]} : V{0, 0, 0}; }
D3DXVECTOR3 Float(V a) { return D3DXVECTOR3{static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z)}; }

}  // namespace

// Across, side and axis are perpendicular unit vectors, so dir has length one and the eye stays
// exactly distance from the pivot. At yaw 0 and pitch 0 it lies on across.
Vector3d CameraControl::Eye(const Orbit& o) {
    const V a = o.across, b = o.side, u = o.axis;
    const V dir = (a * std::cos(o.yaw) + b * std::sin(o.yaw)) * std::cos(o.pitch) + u * std::sin(o.pitch);
    return o.pivot + dir * o.distance;
}

void CameraControl::Grab(const SceneCamera& scene) {
    const D3DXMATRIX& m = scene.view;
    // Direct3D multiplies row vectors, so the columns of the view's rotation are the camera's axes
    // in world space.
    const V right{m.m[0][0], m.m[1][0], m.m[2][0]};
    const V up{m.m[0][1], m.m[1][1], m.m[2][1]};
    const V forward{m.m[0][2], m.m[1][2], m.m[2][2]};
    // The bottom row holds minus the eye's dot product with each axis. Summing the axes by those
    // amounts and negating gives the eye back, provided the axes are orthonormal.
    const V eye = (right * m.m[3][0] + up * m.m[3][1] + forward * m.m[3][2]) * -1.0;
    const vop_host::CameraConfig& config = *scene.config;

    Orbit o;
    o.distance = Dot(Of(config.at.At(0)) - eye, forward);
    // Written as a negated comparison so that NaN also takes the fallback, as does a target at or
    // behind the eye. With the eye at z = 20 and forward.z = -0.5, the plane z = 0 is met at t =
    // 40.
    if (!(o.distance > 1e-3)) {
        const double t = forward.z != 0.0 ? -eye.z / forward.z : -1.0;
        o.distance = t > 1e-3 ? t : 10.0;
    }
    o.pivot = eye + forward * o.distance;
    V axis = Unit(Of(config.up.At(0)));
    // An up vector that is zero or parallel to the line of sight cannot serve as a turning axis,
    // so the view's own up replaces it.
    if (!(Length(Cross(axis, forward)) > 1e-3)) axis = up;
    const V toEye = forward * -1.0;
    const double limit = kPitchLimitDegrees * kPi / 180.0;
    // The inner clamp keeps rounding from pushing asin out of its domain. The outer one tilts a
    // steeper scene camera to the limit as it is taken in hand.
    o.pitch = std::clamp(std::asin(std::clamp(Dot(toEye, axis), -1.0, 1.0)), -limit, limit);
    V across = toEye - axis * Dot(toEye, axis);
    if (!(Length(across) > 1e-9)) across = Cross(right, axis);
    across = Unit(across);
    o.axis = axis;
    o.across = across;
    o.side = Cross(axis, across);
    // Across was built from the eye's present direction, so yaw counts from there and taking the
    // camera causes no turn.
    o.yaw = 0.0;
    o.orthographic = config.orthographic;
    o.fovy = double(config.fovDegrees) * kPi / 180.0;
    o.volumeHeight = config.height;
    o.nearZ = config.nearZ;
    o.farZ = config.farZ;
    orbit_ = o;
    inHand_ = true;
}

bool CameraControl::Handle(const PointerEvent& event, const SceneCamera& scene, int width, int height) {
    switch (event.kind) {
        case PointerEvent::Kind::Press: {
            // A second button pressed during a drag is ignored, so the first one keeps control.
            if (dragging_ || (event.button != MouseButton::Right && event.button != MouseButton::Middle)) return false;
            if (!inHand_) Grab(scene);
            drag_ = Drag();
            drag_.button = event.button;
            drag_.x0 = event.x;
            drag_.y0 = event.y;
            drag_.start = orbit_;
            // Needs the orbit already in hand, or the pose comes back unset. The axes read from it
            // stay fixed for the whole drag.
            const vop_host::CameraPose pose = Pose(width, height);
            const D3DXMATRIX& m = pose.view;
            drag_.right = V{m.m[0][0], m.m[1][0], m.m[2][0]};
            drag_.up = V{m.m[0][1], m.m[1][1], m.m[2][1]};
            const double h = height > 0 ? height : 1;
            // With distance 10, a 90 degree fovy and a height of 500, one pixel is 2 * 10 * 1 /
            // 500 = 0.04 world units.
            drag_.pixel = orbit_.orthographic ? orbit_.volumeHeight / h
                                              : 2.0 * orbit_.distance * std::tan(orbit_.fovy / 2.0) / h;
            dragging_ = true;
            return true;
        }
        case PointerEvent::Kind::Move: {
            if (!dragging_) return false;
            Follow(event.x, event.y);
            // A release the window never saw (the mouse taken by another
            // window) ends the drag at the first move without the button.
            const unsigned button = drag_.button == MouseButton::Right ? MK_RBUTTON : MK_MBUTTON;
            if ((event.held & button) == 0) dragging_ = false;
            return true;
        }
        case PointerEvent::Kind::Release:
            if (!dragging_ || event.button != drag_.button) return false;
            Follow(event.x, event.y);
            dragging_ = false;
            return true;
        case PointerEvent::Kind::Wheel: {
            if (event.wheel == 0) return false;
            if (!inHand_) Grab(scene);
            // One notch forward gives 0.85, one back about 1.18, and half a notch from a fine
            // wheel about 0.92.
            const double factor = std::pow(kZoomPerNotch, double(event.wheel) / WHEEL_DELTA);
            if (orbit_.orthographic) {
                orbit_.volumeHeight = std::clamp(orbit_.volumeHeight * factor, 1e-4, 1e6);
            } else {
                orbit_.distance = std::clamp(orbit_.distance * factor, 1e-4, 1e6);
            }
            // A drag on its way goes on from the camera as it is now.
            if (dragging_) drag_.start = orbit_;
            return true;
        }
    }
    return false;
}

void CameraControl::Follow(int x, int y) {
    const double dx = x - drag_.x0, dy = y - drag_.y0;
    Orbit o = drag_.start;
    if (drag_.button == MouseButton::Right) {
        const double limit = kPitchLimitDegrees * kPi / 180.0;
        o.yaw = drag_.start.yaw + dx * kOrbitRadiansPerPixel;
        // Only the result is clamped: from level, 200 pixels down ask for 2 radians and get 89
        // degrees, about 1.55.
        o.pitch = std::clamp(drag_.start.pitch + dy * kOrbitRadiansPerPixel, -limit, limit);
    } else {
        // The pivot moves against the pointer, so the picture moves with it. Client y grows
        // downwards, hence the opposite signs.
        o.pivot = drag_.start.pivot + (drag_.right * -dx + drag_.up * dy) * drag_.pixel;
    }
    orbit_ = o;
}

bool CameraControl::FrameAll(const std::vector<ShownValue>& shown, const SceneCamera& scene, int width, int height) {
    bool any = false;
    V low{0, 0, 0}, high{0, 0, 0};
    for (const ShownValue& v : shown) {
        const vop::OperationEntry* entry = vop::FindOperation(v.code);
        // A code without a list entry still counts as a world point.
        if (v.components != 3 || (entry != nullptr && vop::GivesScreenPlace(*entry))) continue;
        const V p{v.value.x, v.value.y, v.value.z};
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
        if (!any) {
            low = high = p;
            any = true;
        }
        low = V{std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = V{std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    // Leaves before Grab, so with nothing to frame the scene's camera stays in use.
    if (!any) return false;
    if (!inHand_) Grab(scene);
    // Otherwise the next mouse move would overwrite the framing with an orbit built from the old
    // drag's start.
    dragging_ = false;
    const double r = std::max(Length(high - low) / 2.0, 1.0);
    const double aspect = width > 0 && height > 0 ? double(width) / double(height) : 1.0;
    orbit_.pivot = (low + high) * 0.5;
    if (orbit_.orthographic) {
        orbit_.volumeHeight = 2.0 * r * kFrameMargin * std::max(1.0, 1.0 / aspect);
    } else {
        const double vertical = orbit_.fovy / 2.0;
        const double horizontal = std::atan(std::tan(vertical) * aspect);
        // The sine fits a sphere of radius r against the view's sides, where a tangent would cut
        // it off. For r = 1 and a half angle of 30 degrees the distance is 1.15 / 0.5 = 2.3.
        orbit_.distance = r * kFrameMargin / std::sin(std::min(vertical, horizontal));
    }
    return true;
}

// The orbit keeps its old numbers, but the next Grab replaces them all.
void CameraControl::BackToScene() {
    inHand_ = false;
    dragging_ = false;
}

vop_host::CameraPose CameraControl::Pose(int width, int height) const {
    vop_host::CameraPose pose;
    if (!inHand_) return pose;
    pose.set = true;
    const V eye = Eye(orbit_);
    pose.view = camera::LookAtLeftHanded(Float(eye), Float(orbit_.pivot), Float(orbit_.axis));
    const double aspect = width > 0 && height > 0 ? double(width) / double(height) : 1.0;
    // Keeps the pivot between the planes at every zoom: distance 2 pulls a near plane of 1 in to
    // 0.5, and distance 1000 pushes a far plane of 100 out to 4000.
    const double nearZ = std::min(orbit_.nearZ, orbit_.distance / 4.0);
    const double farZ = std::max(orbit_.farZ, orbit_.distance * 4.0);
    if (orbit_.orthographic) {
        pose.projection = camera::OrthographicLeftHanded(static_cast<float>(orbit_.volumeHeight * aspect),
                                                         static_cast<float>(orbit_.volumeHeight),
                                                         static_cast<float>(nearZ), static_cast<float>(farZ));
    } else {
        pose.projection = camera::PerspectiveLeftHanded(static_cast<float>(orbit_.fovy), static_cast<float>(aspect),
                                                        static_cast<float>(nearZ), static_cast<float>(farZ));
    }
    return pose;
}

}  // namespace viewer
