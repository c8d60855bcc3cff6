// Camera matrices for tests and examples: a left-handed look-at view, left-
// handed perspective and orthographic projections, and the matrix from
// normalised device coordinates to the pixels of a viewport. Not part of the
// module.
//
// Row vectors on the left (p' = p * M), translation in row 4. The
// projections map view depth near to 0 and far to 1; the perspective one
// puts the view-space z into w. Each is computed in double from its textbook
// definition and rounded once to float32.
#ifndef CAMERA_HELPERS_CAMERA_H
#define CAMERA_HELPERS_CAMERA_H

#include "kel/platform.h"

namespace camera {

// World to view space for an eye at `eye` looking at `at`, `up` giving the
// upward direction: view x to the right, y up, z toward `at`.
D3DXMATRIX LookAtLeftHanded(const D3DXVECTOR3& eye, const D3DXVECTOR3& at, const D3DXVECTOR3& up);

// A centred perspective projection: vertical field of view fovy (radians),
// aspect = width / height, near and far the view depths of the clip planes.
D3DXMATRIX PerspectiveLeftHanded(float fovy, float aspect, float nearZ, float farZ);

// A centred orthographic projection of a width x height view volume.
D3DXMATRIX OrthographicLeftHanded(float width, float height, float nearZ, float farZ);

// Normalised device coordinates to the viewport's pixels:
// x' = (x + 1) * W / 2 + X, y' = (1 - y) * H / 2 + Y, z' = z * (MaxZ - MinZ) + MinZ.
D3DXMATRIX ScreenMatrix(const D3DVIEWPORT8& viewport);

}  // namespace camera

#endif  // CAMERA_HELPERS_CAMERA_H
