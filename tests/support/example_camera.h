// The example camera of the camera operations' tests: at (3, 4, -10)
// looking at (0, 1, 0) with up (0, 1, 0); a perspective projection of pi/4,
// aspect 4/3, near 1, far 100; an orthographic one of 20 x 15, near 1, far
// 100; an 800 x 600 viewport. Plain C++ (no test framework), for the test
// programs of every leg, the host programs of the leg in the Microsoft C++
// ABI too.
//
// Its matrices come in two forms: computed by camera_helpers (View(),
// Perspective(), Orthographic()), for results checked to a tolerance and
// for the real devices; and fixed (Fixed...()), for the rows whose expected
// bits come from the float32 step-by-step reference (tools/order_search).
// Each fixed element was computed in double from its definition and rounded
// once (as camera_helpers does), then written down here so that the rows
// depend on no platform's trigonometry.
#ifndef TESTS_SUPPORT_EXAMPLE_CAMERA_H
#define TESTS_SUPPORT_EXAMPLE_CAMERA_H

#include <cmath>

#include "camera_helpers/camera.h"
#include "kel/d3dx_types.h"
#include "support/matrix_literal.h"

namespace example_camera {

const D3DXVECTOR3 kEye{3.0f, 4.0f, -10.0f};
const D3DXVECTOR3 kAt{0.0f, 1.0f, 0.0f};
const D3DXVECTOR3 kUp{0.0f, 1.0f, 0.0f};
constexpr float kNear = 1.0f;
constexpr float kFar = 100.0f;
constexpr double kPi = 3.14159265358979323846;

inline D3DXMATRIX View() { return camera::LookAtLeftHanded(kEye, kAt, kUp); }
inline D3DXMATRIX Perspective() {
    return camera::PerspectiveLeftHanded(static_cast<float>(kPi / 4), 4.0f / 3.0f, kNear, kFar);
}
inline D3DXMATRIX Orthographic() { return camera::OrthographicLeftHanded(20.0f, 15.0f, kNear, kFar); }
inline D3DVIEWPORT8 Viewport() { return D3DVIEWPORT8{0, 0, 800, 600, 0.0f, 1.0f}; }

// The distance from the eye to the point looked at, in double.
inline double SightLength() {
    const double d[3] = {double(kAt.x) - kEye.x, double(kAt.y) - kEye.y, double(kAt.z) - kEye.z};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// The point at `distance` from the eye on its line of sight, in double
// before rounding.
inline D3DXVECTOR3 OnLineOfSight(double distance) {
    const double length = SightLength();
    return D3DXVECTOR3{static_cast<float>(kEye.x + (double(kAt.x) - kEye.x) / length * distance),
                       static_cast<float>(kEye.y + (double(kAt.y) - kEye.y) / length * distance),
                       static_cast<float>(kEye.z + (double(kAt.z) - kEye.z) / length * distance)};
}

// The projected depth of the point looked at, at view depth d: far / (far -
// near) * (1 - near / d) for the perspective projection, (d - near) / (far -
// near) for the orthographic one.
inline double PerspectiveTargetDepth() {
    return double(kFar) / (double(kFar) - kNear) * (1.0 - kNear / SightLength());
}
inline double OrthographicTargetDepth() { return (SightLength() - kNear) / (double(kFar) - kNear); }

inline D3DXMATRIX FixedView() {
    return Matrix({0.95782626f, -0.07935755f, -0.2761724f, 0,  //
                   -0.0f, 0.9611081f, -0.2761724f, 0,          //
                   0.28734788f, 0.26452518f, 0.9205746f, 0,    //
                   -0.0f, -0.9611081f, 11.138953f, 1});
}

inline D3DXMATRIX FixedPerspective() {
    return Matrix({1.8106601f, 0, 0, 0, 0, 2.4142137f, 0, 0, 0, 0, 1.010101f, 1, 0, 0, -1.010101f, 0});
}

inline D3DXMATRIX FixedOrthographic() {
    return Matrix({0.1f, 0, 0, 0, 0, 0.13333334f, 0, 0, 0, 0, 0.01010101f, 0, 0, 0, -0.01010101f, 1});
}

// Normalised device coordinates to the pixels of the 800 x 600 viewport.
inline D3DXMATRIX FixedScreen() { return Matrix({400, 0, 0, 0, 0, -300, 0, 0, 0, 0, 1, 0, 400, 300, 0, 1}); }

}  // namespace example_camera

#endif  // TESTS_SUPPORT_EXAMPLE_CAMERA_H
