/*
 * Builds random matrices, vectors and cameras from a generator the caller passes in and advances.
 * Results depend on the order of the draws, so adding or moving one changes every later input from
 * the same generator. Rotations underlie the affine and 4D matrices; the projective matrix and
 * most singular ones are affine matrices with elements overwritten, and the singular camera is an
 * ordinary one with a projection column cleared.
 */
#include "math_inputs.h"

#include <cmath>

namespace bench {
namespace {

D3DXVECTOR3 Sub(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
D3DXVECTOR3 Unit(const D3DXVECTOR3& v) {
    const float len = std::sqrt(Dot(v, v));
    return {v.x / len, v.y / len, v.z / len};
}

// Rows of the rotation of a random unit quaternion.
void RandomRotation(Pcg32& rng, float r[3][3]) {
    float q[4];
    float n2 = 0.0f;
    // Draws from the cube are kept only inside the unit ball, so that its corners do not favour
    // some rotations: (0.9, 0.9, 0, 0) has n2 = 1.62 and is drawn again. The lower bound keeps the
    // division by n well away from zero.
    do {
        n2 = 0.0f;
        for (float& c : q) {
            c = rng.Range(-1.0f, 1.0f);
            n2 += c * c;
        }
    } while (n2 < 0.01f || n2 > 1.0f);
    const float n = std::sqrt(n2);
    const float w = q[0] / n, x = q[1] / n, y = q[2] / n, z = q[3] / n;
    r[0][0] = 1 - 2 * (y * y + z * z);
    r[0][1] = 2 * (x * y + w * z);
    r[0][2] = 2 * (x * z - w * y);
    r[1][0] = 2 * (x * y - w * z);
    r[1][1] = 1 - 2 * (x * x + z * z);
    r[1][2] = 2 * (y * z + w * x);
    r[2][0] = 2 * (x * z + w * y);
    r[2][1] = 2 * (y * z - w * x);
    r[2][2] = 1 - 2 * (x * x + y * y);
}

D3DXMATRIX Zero() {
    D3DXMATRIX m;
    for (auto& row : m.m) {
        for (float& e : row) e = 0.0f;
    }
    return m;
}

// a x b in double, rounded once.
D3DXMATRIX Product(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    D3DXMATRIX out;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            // The product of two floats is exact in double, so only the additions round before the
            // final cast.
            for (int k = 0; k < 4; ++k) sum += static_cast<double>(a.m[i][k]) * b.m[k][j];
            out.m[i][j] = static_cast<float>(sum);
        }
    }
    return out;
}

}  // namespace

D3DXMATRIX Identity() {
    D3DXMATRIX m = Zero();
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

D3DXMATRIX RandomAffine(Pcg32& rng) {
    float r[3][3];
    RandomRotation(rng, r);
    D3DXMATRIX m = Zero();
    for (int i = 0; i < 3; ++i) {
        // One scale multiplies a whole row, so a row vector is scaled before it is rotated. The 3
        // x 3 determinant stays between about 0.125 and 8, which keeps the matrix invertible.
        const float s = rng.Range(0.5f, 2.0f);
        for (int j = 0; j < 3; ++j) m.m[i][j] = s * r[i][j];
    }
    for (int j = 0; j < 3; ++j) m.m[3][j] = rng.Range(-4.0f, 4.0f);
    m.m[3][3] = 1.0f;
    return m;
}

D3DXMATRIX RandomProjective(Pcg32& rng) {
    D3DXMATRIX m = RandomAffine(rng);
    // w is x, y and z times these three plus the last element: with coordinates up to 2 in size it
    // is at least 1.5 - 0.2 - 0.2 - 0.4 = 0.7.
    m.m[0][3] = rng.Range(-0.1f, 0.1f);
    m.m[1][3] = rng.Range(-0.1f, 0.1f);
    m.m[2][3] = rng.Range(-0.2f, 0.2f);
    m.m[3][3] = rng.Range(1.5f, 2.5f);
    return m;
}

D3DXMATRIX RandomOrthonormal(Pcg32& rng) {
    // A rotation of (x, y, z) times a rotation of (y, z, w).
    float r1[3][3];
    float r2[3][3];
    RandomRotation(rng, r1);
    RandomRotation(rng, r2);
    D3DXMATRIX a = Identity();
    D3DXMATRIX b = Identity();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            a.m[i][j] = r1[i][j];
            // The offset of one puts the second rotation on y, z and w, leaving x alone.
            b.m[i + 1][j + 1] = r2[i][j];
        }
    }
    return Product(a, b);
}

D3DXMATRIX RandomGeneral(Pcg32& rng) {
    D3DXMATRIX m;
    for (auto& row : m.m) {
        for (float& e : row) e = rng.Range(-2.0f, 2.0f);
    }
    return m;
}

D3DXMATRIX RandomSingular(Pcg32& rng) {
    const std::uint32_t kind = rng.Below(3u);
    if (kind == 2u) {
        D3DXMATRIX m = Zero();
        // The determinant, 1e-40, is below the smallest normal float, and its reciprocal, 1e40,
        // overflows to infinity.
        for (int i = 0; i < 4; ++i) m.m[i][i] = 1e-10f;
        return m;
    }
    D3DXMATRIX m = RandomAffine(rng);
    // k is drawn once, so the loop clears one whole row or column.
    const std::uint32_t k = rng.Below(4u);
    for (int i = 0; i < 4; ++i) {
        if (kind == 0u) {
            m.m[k][i] = 0.0f;
        } else {
            m.m[i][k] = 0.0f;
        }
    }
    return m;
}

D3DXVECTOR3 RandomPoint(Pcg32& rng, float extent) {
    // The braces fix the order of the three draws, x first; function arguments would not.
    return {rng.Range(-extent, extent), rng.Range(-extent, extent), rng.Range(-extent, extent)};
}

D3DXVECTOR3 RandomDirection(Pcg32& rng) {
    for (;;) {
        const D3DXVECTOR3 v = RandomPoint(rng, 1.0f);
        const float n2 = Dot(v, v);
        if (n2 > 0.01f && n2 <= 1.0f) return Unit(v);
    }
}

Camera RandomCamera(Pcg32& rng) {
    Camera c;
    c.eye = RandomPoint(rng, 10.0f);
    c.at = RandomPoint(rng, 2.0f);
    const D3DXVECTOR3 up{0.0f, 1.0f, 0.0f};
    const D3DXVECTOR3 z = Unit(Sub(c.at, c.eye));
    const D3DXVECTOR3 x = Unit(Cross(up, z));
    // Already of unit length, since z and x are perpendicular unit vectors.
    const D3DXVECTOR3 y = Cross(z, x);
    c.view = Identity();
    // The axes are the columns, so a row vector times the view gives its dot product with each;
    // the last row then takes the eye to the origin.
    c.view.m[0][0] = x.x, c.view.m[0][1] = y.x, c.view.m[0][2] = z.x;
    c.view.m[1][0] = x.y, c.view.m[1][1] = y.y, c.view.m[1][2] = z.y;
    c.view.m[2][0] = x.z, c.view.m[2][1] = y.z, c.view.m[2][2] = z.z;
    c.view.m[3][0] = -Dot(x, c.eye);
    c.view.m[3][1] = -Dot(y, c.eye);
    c.view.m[3][2] = -Dot(z, c.eye);

    const float fov = rng.Range(0.5235988f, 1.5707964f);
    const float aspect = rng.Range(1.0f, 2.0f);
    const float zn = rng.Range(0.5f, 2.0f);
    const float zf = rng.Range(20.0f, 100.0f);
    const float ys = 1.0f / std::tan(fov * 0.5f);
    c.projection = Zero();
    c.projection.m[0][0] = ys / aspect;
    c.projection.m[1][1] = ys;
    // Depth runs from 0 at zn to 1 at zf after the division by w = z. With zn = 1 and zf = 21 the
    // two terms are 1.05 and -1.05: z = 1 gives 0, and z = 21 gives 21 / 21 = 1.
    c.projection.m[2][2] = zf / (zf - zn);
    c.projection.m[2][3] = 1.0f;
    c.projection.m[3][2] = -zn * zf / (zf - zn);
    return c;
}

Camera RandomSingularCamera(Pcg32& rng) {
    Camera c = RandomCamera(rng);
    for (int i = 0; i < 4; ++i) c.projection.m[i][2] = 0.0f;
    return c;
}

__attribute__((noinline)) D3DXVECTOR3 Fetched(const D3DXVECTOR3& v) { return v; }
__attribute__((noinline)) void Delivered(D3DXVECTOR3* out, D3DXVECTOR3 value) { *out = value; }

}  // namespace bench
