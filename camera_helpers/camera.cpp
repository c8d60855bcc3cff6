/*
 * Builds view, projection and viewport matrices for row vectors. Each function widens its float
 * inputs to double, fills a 4 x 4 array of rows and passes it to FromRows, the one place where
 * values are rounded to float32. The view matrix also needs the small double vector helpers.
 * Nothing is checked: degenerate input ends in infinities or NaN.
 */
#include "camera_helpers/camera.h"

#include <cmath>

namespace camera {
namespace {

struct Vec3d {
    double x, y, z;
};

Vec3d Sub(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return {double(a.x) - double(b.x), double(a.y) - double(b.y), double(a.z) - double(b.z)};
}

Vec3d Cross(const Vec3d& a, const Vec3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Dot(const Vec3d& a, const Vec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// A zero vector gives 0 / 0, so NaN in each component.
Vec3d Normalized(const Vec3d& v) {
    const double length = std::sqrt(Dot(v, v));
    return {v.x / length, v.y / length, v.z / length};
}

// Rows given in double, rounded once to float32.
D3DXMATRIX FromRows(const double (&rows)[4][4]) {
    D3DXMATRIX m{};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) m.m[r][c] = static_cast<float>(rows[r][c]);
    }
    return m;
}

}  // namespace

// The eye must differ from the target, and up must not be parallel to the line of sight, or an
// axis has no length to divide by.
D3DXMATRIX LookAtLeftHanded(const D3DXVECTOR3& eye, const D3DXVECTOR3& at, const D3DXVECTOR3& up) {
    const Vec3d upD{up.x, up.y, up.z};
    const Vec3d eyeD{eye.x, eye.y, eye.z};
    const Vec3d zAxis = Normalized(Sub(at, eye));
    const Vec3d xAxis = Normalized(Cross(upD, zAxis));
    // Needs no normalising, as the cross product of two perpendicular unit vectors has length 1.
    const Vec3d yAxis = Cross(zAxis, xAxis);
    const double rows[4][4] = {
        {xAxis.x, yAxis.x, zAxis.x, 0.0},
        {xAxis.y, yAxis.y, zAxis.y, 0.0},
        {xAxis.z, yAxis.z, zAxis.z, 0.0},
        {-Dot(xAxis, eyeD), -Dot(yAxis, eyeD), -Dot(zAxis, eyeD), 1.0},
    };
    return FromRows(rows);
}

D3DXMATRIX PerspectiveLeftHanded(float fovy, float aspect, float nearZ, float farZ) {
    const double yScale = 1.0 / std::tan(double(fovy) / 2.0);
    const double xScale = yScale / double(aspect);
    const double n = nearZ;
    const double f = farZ;
    // With n = 1 and f = 5, row 3 holds 1.25 and row 4 holds -1.25: depth 1 gives 0 / 1 = 0, depth
    // 5 gives 5 / 5 = 1.
    const double rows[4][4] = {
        {xScale, 0.0, 0.0, 0.0},
        {0.0, yScale, 0.0, 0.0},
        {0.0, 0.0, f / (f - n), 1.0},
        {0.0, 0.0, -n * f / (f - n), 0.0},
    };
    return FromRows(rows);
}

D3DXMATRIX OrthographicLeftHanded(float width, float height, float nearZ, float farZ) {
    const double n = nearZ;
    const double f = farZ;
    const double rows[4][4] = {
        {2.0 / double(width), 0.0, 0.0, 0.0},
        {0.0, 2.0 / double(height), 0.0, 0.0},
        {0.0, 0.0, 1.0 / (f - n), 0.0},
        {0.0, 0.0, n / (n - f), 1.0},
    };
    return FromRows(rows);
}

D3DXMATRIX ScreenMatrix(const D3DVIEWPORT8& viewport) {
    const double halfWidth = double(viewport.Width) / 2.0;
    const double halfHeight = double(viewport.Height) / 2.0;
    const double depth = double(viewport.MaxZ) - double(viewport.MinZ);
    // For 640 x 480 at the origin, (1, 1) lands on x = 320 + 320 = 640 and y = -240 + 240 = 0, the
    // top right corner.
    const double rows[4][4] = {
        {halfWidth, 0.0, 0.0, 0.0},
        {0.0, -halfHeight, 0.0, 0.0},
        {0.0, 0.0, depth, 0.0},
        {halfWidth + double(viewport.X), halfHeight + double(viewport.Y), double(viewport.MinZ), 1.0},
    };
    return FromRows(rows);
}

}  // namespace camera
