// The camera in the user's hand: orbit with the right button, pan with the
// middle one, zoom with the wheel, frame every shown value, and back to the
// scene's camera. What it makes is a pose (a view and a projection) that the
// frame step puts on the device in place of the scene's camera, so that the
// picks, the projections and what is drawn all see the same camera.
//
// The model, in double precision (tests/viewer/driver.py repeats it):
// - Taken in hand from the camera on the device: the eye and the axes of its
//   view; the pivot on the view's axis at the depth of the scene's `at`
//   (frame 0), else where the axis meets z = 0, else 10 ahead; the turning
//   axis U the scene's `up` (frame 0). Then eye = pivot + distance *
//   (cos(pitch) * (cos(yaw) * A + sin(yaw) * B) + sin(pitch) * U), with A the
//   direction from the pivot to the eye taken across U, B = U x A, yaw 0.
// - A drag is a function of where it started and how far the pointer is
//   from there (dx, dy in client pixels): orbit yaw = yaw0 + dx * k, pitch =
//   pitch0 + dy * k (k = kOrbitRadiansPerPixel, pitch held within
//   kPitchLimitDegrees of level); pan moves the pivot by (-dx * right + dy *
//   up) * s, right and up the view's axes and s the world size of a pixel at
//   the pivot (2 * distance * tan(fovy / 2) / height, or the orthographic
//   volume's height / height), so the pivot's depth follows the pointer.
// - A wheel step of n notches away from the user multiplies the distance
//   (perspective) or the view volume (orthographic) by kZoomPerNotch^n.
// - Frame all: the pivot at the middle of the shown world points' bounding
//   box, r half its diagonal (at least 1), the distance r * kFrameMargin /
//   sin(a), a the smaller of the vertical and horizontal half angles (or the
//   volume's height 2 * r * kFrameMargin * max(1, height / width)).
// - The projection follows the client area: aspect = width / height (the
//   orthographic volume width = height * aspect), near = min(scene's near,
//   distance / 4), far = max(scene's far, 4 * distance).
#ifndef VIEWER_CAMERA_CONTROL_H
#define VIEWER_CAMERA_CONTROL_H

#include <vector>

#include "channel_types.h"
#include "frame_step.h"
#include "input_events.h"
#include "scene_host.h"

namespace viewer {

inline constexpr double kOrbitRadiansPerPixel = 0.01;
inline constexpr double kPitchLimitDegrees = 89.0;
inline constexpr double kZoomPerNotch = 0.85;
inline constexpr double kFrameMargin = 1.15;

// The scene's camera as the control takes it: the view on the device now
// and the camera's settings.
// A point or a direction, in double precision.
struct Vector3d {
    double x = 0.0, y = 0.0, z = 0.0;
};

struct SceneCamera {
    D3DXMATRIX view = {};
    const vop_host::CameraConfig* config = nullptr;
};
// The camera of a host's device channel (a CameraChannel) as it stands.
SceneCamera SceneCameraOf(Kel_DeviceChannel& device);

class CameraControl {
public:
    // A mouse event; true when it changed the camera.
    bool Handle(const PointerEvent& event, const SceneCamera& scene, int width, int height);
    // Every shown world point in view (nothing without one); true when done.
    bool FrameAll(const std::vector<ShownValue>& shown, const SceneCamera& scene, int width, int height);
    // The scene's own camera again.
    void BackToScene();
    bool InHand() const { return inHand_; }
    // The pose for a client area of this size (set only while in hand).
    vop_host::CameraPose Pose(int width, int height) const;

private:
    struct Orbit {
        Vector3d pivot, axis, across, side;  // axis U, across A, side B
        double distance = 10.0;
        double yaw = 0.0;
        double pitch = 0.0;
        bool orthographic = false;
        double fovy = 0.0;          // radians
        double volumeHeight = 15.0;  // orthographic
        double nearZ = 1.0;
        double farZ = 100.0;
    };
    struct Drag {
        MouseButton button = MouseButton::Right;
        int x0 = 0, y0 = 0;
        Orbit start;
        Vector3d right, up;
        double pixel = 0.0;  // the world size of a pixel at the pivot
    };

    void Grab(const SceneCamera& scene);
    void Follow(int x, int y);
    static Vector3d Eye(const Orbit& o);

    Orbit orbit_;
    Drag drag_;
    bool dragging_ = false;
    bool inHand_ = false;
};

}  // namespace viewer

#endif  // VIEWER_CAMERA_CONTROL_H
