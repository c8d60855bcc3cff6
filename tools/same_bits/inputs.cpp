// The fixed inputs: edge values, designed vectors, matrices, planes and
// cameras, and generated ones from a seeded generator. Only + - * / and the
// square root enter their construction, so both legs build the same bits.
#include <cmath>
#include <cstdio>

#include "same_bits.h"

namespace same_bits {
namespace {

// Builds the lists of numbers, vectors, matrices, planes and cameras to compute with, and prints
// the matrices and cameras. BuildInputs fills the edge values first, because the random helpers
// pick from them, and then draws everything generated from a single generator. Adding or removing
// one draw therefore changes all the values generated after it. Designed entries come before
// generated ones in each list, and the recorded counts let PrintTables tell them apart.
constexpr std::uint32_t kSignalling = 0x00400000U;  // the quiet bit of a NaN

// Written as bit patterns because a decimal literal cannot express a NaN payload. The NaNs listed
// here all have the quiet bit set. The patterns for epsilon squared and 1e-10 are direct
// neighbours, so a threshold test using the wrong one of them can give a different answer.
const std::uint32_t kEdgeBits[] = {
    0x00000000U,  // +0
    0x80000000U,  // -0
    0x7F800000U,  // +infinity
    0xFF800000U,  // -infinity
    0x7FC12345U,  // quiet NaN with a payload
    0xFFC00001U,  // negative quiet NaN with a payload
    0x7FC00000U,  // the default quiet NaN
    0x00000001U,  // the smallest denormal
    0x80000001U,  // its negative
    0x00400000U,  // a larger denormal
    0x007FFFFFU,  // the largest denormal
    0x00800000U,  // FLT_MIN
    0x80800000U,  // -FLT_MIN
    0x7F7FFFFFU,  // FLT_MAX
    0xFF7FFFFFU,  // -FLT_MAX
    0x3727C5ACU,  // epsilon, the float nearest to 1e-5
    0xB727C5ACU,  // -epsilon
    0x2EDBE6FEU,  // epsilon squared, the normalisation threshold
    0x2EDBE6FFU,  // the float nearest to 1e-10
    0x3F800000U,  // 1
    0x3F7FFFFFU,  // the float below 1
    0x3F800001U,  // the float above 1
};

// Several of these matter once squared: 2e19 and 1e20 overflow to infinity, while 1e-20 gives
// 1e-40, a denormal. The values near 1 lie inside and outside a distance of 1e-5.
const float kEdgeValues[] = {
    1.000005f, 0.999995f, 1.00001f, 0.99999f, 1.000004f, 1.0000081f,
    1e-10f,    1e10f,     1e20f,    1e-20f,   2e19f,     -1.0f,
    0.5f,      2.0f,      3.0f,     4.0f,     -2.5f,     0.1f,
    0.6f,      0.8f,      100.0f,   -1000.0f, 3.14159265f, 0.33333334f,
    0.001f,    -0.001f,   0.04f,    25.0f,    -7.75f,    65536.0f,
};

D3DXVECTOR3 Vec(float x, float y, float z) { return D3DXVECTOR3{x, y, z}; }

D3DXMATRIX Identity() {
    D3DXMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

D3DXMATRIX Diagonal(float a, float b, float c, float d) {
    D3DXMATRIX m{};
    m._11 = a;
    m._22 = b;
    m._33 = c;
    m._44 = d;
    return m;
}

// i / 4 is the row and i % 4 the column, so e[12] to e[14] land in _41 to _43, the translation.
D3DXMATRIX FromRows(const float (&e)[16]) {
    D3DXMATRIX m{};
    for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = e[i];
    return m;
}

D3DXVECTOR3 Sub(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return Vec(a.x - b.x, a.y - b.y, a.z - b.z); }

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return Vec(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The sum is grouped as x and y first, then z. Float addition depends on the grouping: (1e20 -
// 1e20) + 1 is 1, but 1e20 + (-1e20 + 1) is 0. Regrouping could change the bits of every matrix
// built on this.
float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

// (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0). The vector must not have length zero: 0 / 0
// would make the components NaN.
D3DXVECTOR3 Unit(const D3DXVECTOR3& v) {
    const float length = std::sqrt(Dot(v, v));
    return Vec(v.x / length, v.y / length, v.z / length);
}

// World to view space, left-handed, eye looking at `at`.
D3DXMATRIX LookAt(const D3DXVECTOR3& eye, const D3DXVECTOR3& at, const D3DXVECTOR3& up) {
    const D3DXVECTOR3 z = Unit(Sub(at, eye));
    // up must not be parallel to the viewing direction, or this cross product is zero and has no
    // unit vector.
    const D3DXVECTOR3 x = Unit(Cross(up, z));
    // Needs no Unit: z and x are perpendicular unit vectors, so their product has length 1 up to
    // rounding.
    const D3DXVECTOR3 y = Cross(z, x);
    // The axes stand in the columns and the last row moves the eye to the origin. For an eye at
    // (0, 0, -5) looking at the origin with up (0, 1, 0), the axes are the identity and the last
    // row is (0, 0, 5, 1), which puts the origin at depth 5.
    const float rows[16] = {x.x, y.x, z.x, 0.0f, x.y, y.y, z.y, 0.0f, x.z, y.z, z.z, 0.0f,
                            -Dot(x, eye), -Dot(y, eye), -Dot(z, eye), 1.0f};
    return FromRows(rows);
}

// Perspective projection from its two scales and the clip depths.
D3DXMATRIX Perspective(float scaleX, float scaleY, float nearZ, float farZ) {
    D3DXMATRIX m{};
    // Depth becomes (z - nearZ) * q / z after the division by w. With 1 and 100, q is 100/99, so z
    // = 1 maps to 0 and z = 100 to 1. The two depths must differ.
    const float q = farZ / (farZ - nearZ);
    m._11 = scaleX;
    m._22 = scaleY;
    m._33 = q;
    // Copies z into w, which is what makes distant points shrink.
    m._34 = 1.0f;
    m._43 = -nearZ * q;
    return m;
}

// w stays 1, so size does not depend on depth. With width 20, x = 10 maps to 1; with depths 1 and
// 100, z = 1 maps to 0 and z = 100 to 1.
D3DXMATRIX Orthographic(float width, float height, float nearZ, float farZ) {
    D3DXMATRIX m{};
    m._11 = 2.0f / width;
    m._22 = 2.0f / height;
    m._33 = 1.0f / (farZ - nearZ);
    m._43 = -nearZ / (farZ - nearZ);
    m._44 = 1.0f;
    return m;
}

D3DVIEWPORT8 Viewport(DWORD x, DWORD y, DWORD width, DWORD height) {
    D3DVIEWPORT8 vp;
    vp.X = x;
    vp.Y = y;
    vp.Width = width;
    vp.Height = height;
    vp.MinZ = 0.0f;
    vp.MaxZ = 1.0f;
    return vp;
}

// Normalised device coordinates to the viewport's pixels.
D3DXMATRIX ScreenMatrix(const D3DVIEWPORT8& vp) {
    D3DXMATRIX m{};
    const float halfWidth = static_cast<float>(vp.Width) / 2.0f;
    const float halfHeight = static_cast<float>(vp.Height) / 2.0f;
    m._11 = halfWidth;
    // Negative because pixel rows count downwards while y points up. For 800x600 at (0, 0), the
    // point (-1, 1) maps to pixel (0, 0) and (1, -1) to (800, 600).
    m._22 = -halfHeight;
    m._33 = vp.MaxZ - vp.MinZ;
    m._41 = static_cast<float>(vp.X) + halfWidth;
    m._42 = static_cast<float>(vp.Y) + halfHeight;
    m._43 = vp.MinZ;
    m._44 = 1.0f;
    return m;
}

Camera MakeCamera(const D3DXMATRIX& view, const D3DXMATRIX& projection, const D3DVIEWPORT8& vp) {
    Camera c;
    c.view = view;
    c.projection = projection;
    c.viewport = vp;
    // Derived from the viewport here, so that the two agree; changing the viewport of a finished
    // camera would leave this matrix behind.
    c.screen = ScreenMatrix(vp);
    return c;
}

float Quiet(std::uint32_t bits) {
    // All exponent bits set with a non-zero fraction means NaN. 0x7F800001 becomes 0x7FC00001,
    // while infinity, 0x7F800000, has no fraction and passes unchanged. Loading a signalling NaN
    // can itself make it quiet on some floating point units, so its bits would not be a dependable
    // input.
    if ((bits & 0x7F800000U) == 0x7F800000U && (bits & 0x007FFFFFU) != 0) bits |= kSignalling;
    return FromBits(bits);
}

// A float in [lo, hi) from 24 random bits.
float Between(Pcg32& rng, float lo, float hi) {
    // The shift leaves at most 16777215, which a float holds exactly, and dividing by 2^24 is
    // exact too, so unit runs from 0 to just below 1.
    const float unit = static_cast<float>(rng.Next() >> 8) / 16777216.0f;
    return lo + (hi - lo) * unit;
}

// kind selects the family, and any value other than 0, 1 or 2 takes the last one. That family
// picks from inputs.edges, which must already be filled.
D3DXMATRIX RandomMatrix(Pcg32& rng, const Inputs& inputs, int kind) {
    D3DXMATRIX m{};
    switch (kind) {
        case 0:  // ordinary elements
            for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = OrdinaryFloat(rng);
            break;
        case 1: {  // affine: an orthonormal frame, a scale and a translation
            const D3DXVECTOR3 a = Unit(Vec(Between(rng, -1, 1), Between(rng, -1, 1), Between(rng, -1, 1)));
            const D3DXVECTOR3 b = Unit(Cross(a, Vec(Between(rng, -1, 1), Between(rng, -1, 1), 1.0f)));
            const D3DXVECTOR3 c = Cross(a, b);
            // One scale for all three axes makes the determinant s cubed, roughly between 0.016
            // and 64, so these matrices can be inverted.
            const float s = Between(rng, 0.25f, 4.0f);
            const float rows[16] = {a.x * s, a.y * s, a.z * s, 0.0f, b.x * s, b.y * s, b.z * s, 0.0f,
                                    c.x * s, c.y * s, c.z * s, 0.0f, Between(rng, -50, 50), Between(rng, -50, 50),
                                    Between(rng, -50, 50), 1.0f};
            m = FromRows(rows);
            break;
        }
        case 2:  // small multiples of 1/8: exact products, frequent cancellation
            // The elements are at most 3 in size. 1.125 * 0.875, for instance, is exactly 63/64,
            // so a difference of such products can be exactly zero.
            for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = static_cast<float>(rng.Range(-24, 24)) / 8.0f;
            break;
        default:  // ordinary with edge values here and there
            for (int i = 0; i < 16; ++i) {
                // About one element in five comes from the edge list.
                m.m[i / 4][i % 4] = rng.Below(5) == 0 ? inputs.edges[rng.Below(
                                                            static_cast<std::uint32_t>(inputs.edges.size()))]
                                                      : OrdinaryFloat(rng);
            }
            break;
    }
    return m;
}

}  // namespace

// Puts a float together from a random sign, exponent and fraction. The exponent range keeps the
// size between 2^-10 and 2^11, so the result is never zero, denormal, infinite or NaN. Sign 0,
// exponent 127 + 1 and fraction 0x400000 give 0x40400000, which is 3.
float OrdinaryFloat(Pcg32& rng) {
    const std::uint32_t sign = rng.Below(2) << 31;
    const std::uint32_t exponent = static_cast<std::uint32_t>(127 + rng.Range(-10, 10)) << 23;
    return FromBits(sign | exponent | (rng.Next() & 0x7FFFFFU));
}

float RandomFloat(Pcg32& rng, const Inputs& inputs) {
    const std::uint32_t kind = rng.Below(100);
    if (kind < 45) return OrdinaryFloat(rng);
    if (kind < 60) return static_cast<float>(rng.Range(-128, 128)) / 8.0f;
    // Adding to the bits of 1.0 steps through neighbouring floats. A distance of 1e-5 is about 84
    // steps above 1 and 168 below, so 200 steps reach past it on both sides. The signed type
    // allows for negative steps.
    if (kind < 70) return FromBits(static_cast<std::uint32_t>(static_cast<std::int32_t>(0x3F800000) + rng.Range(-200, 200)));
    if (kind < 85) {
        // Any finite pattern: denormals, tiny and huge values.
        const std::uint32_t bits = rng.Next();
        // Infinities and NaNs have all exponent bits set; clearing the top one turns them into
        // values from 1 up to 2. 0x7F800000 becomes 0x3F800000, which is 1.
        return (bits & 0x7F800000U) == 0x7F800000U ? FromBits(bits & 0xBFFFFFFFU) : FromBits(bits);
    }
    if (kind < 95) return inputs.edges[rng.Below(static_cast<std::uint32_t>(inputs.edges.size()))];
    return Quiet(rng.Next());
}

D3DXVECTOR3 RandomVector(Pcg32& rng, const Inputs& inputs) {
    // Drawn into named variables so that x, y and z come in this order; C++ does not fix the order
    // in which function arguments are evaluated.
    const float x = RandomFloat(rng, inputs);
    const float y = RandomFloat(rng, inputs);
    const float z = RandomFloat(rng, inputs);
    return Vec(x, y, z);
}

Inputs BuildInputs() {
    Inputs in;
    // Has to come before any call to RandomFloat or RandomMatrix, which index this list.
    for (std::uint32_t bits : kEdgeBits) in.edges.push_back(FromBits(bits));
    for (float value : kEdgeValues) in.edges.push_back(value);

    // A fixed seed, so each run repeats the same sequence. Changing it replaces all generated
    // inputs.
    Pcg32 rng(0x5A3EB175ULL);

    // The 52 edge values followed by 250 random ones make 302 scalars.
    in.scalars = in.edges;
    for (int i = 0; i < 250; ++i) in.scalars.push_back(RandomFloat(rng, in));

    // Vectors: designed, then every edge value in each component of an
    // ordinary vector, then generated.
    const float nan = FromBits(0x7FC12345U);
    const float inf = FromBits(0x7F800000U);
    const float eps = FromBits(0x3727C5ACU);
    const float denormal = FromBits(0x00400000U);
    // Many of these probe the squared length. (1e19, 1e19, 0) sums to 2e38, still finite, but 1e20
    // squared overflows although the vector is finite. (eps, 0, 0) sits at the normalisation
    // threshold and (0, eps, eps) at twice it.
    in.vectors = {
        Vec(0, 0, 0),          Vec(-0.0f, -0.0f, -0.0f), Vec(3, 4, 0),        Vec(1.000004f, 0, 0),
        Vec(1.00001f, 0, 0),   Vec(eps, 0, 0),           Vec(0, eps, eps),    Vec(1, 0, 0),
        Vec(0, 1, 0),          Vec(0, 0, 1),             Vec(1, 2, 3),        Vec(4, 5, 6),
        Vec(-1, 2, -3),        Vec(nan, 1, 1),           Vec(1, inf, 1),      Vec(inf, inf, inf),
        Vec(-inf, inf, 0),     Vec(3.4e38f, 3.4e38f, 3.4e38f), Vec(1e20f, 0, 0), Vec(1e-20f, 1e-20f, 1e-20f),
        Vec(denormal, denormal, denormal), Vec(0.6f, 0.8f, 0), Vec(0.57735026f, 0.57735026f, 0.57735026f),
        Vec(1, 2, 4),          Vec(1, 2, 0),             Vec(0, 2, 0),        Vec(1, 1, 0),
        Vec(0, 3, 0),          Vec(-5, 0.25f, 1e-5f),    Vec(0.999995f, 0, 0), Vec(1e19f, 1e19f, 0),
    };
    const D3DXVECTOR3 base = Vec(1.5f, -2.25f, 0.75f);
    // One component changes at a time, so an unusual result can be traced to that component. The
    // 52 edge values give 156 vectors.
    for (float e : in.edges) {
        in.vectors.push_back(Vec(e, base.y, base.z));
        in.vectors.push_back(Vec(base.x, e, base.z));
        in.vectors.push_back(Vec(base.x, base.y, e));
    }
    for (int i = 0; i < 250; ++i) in.vectors.push_back(RandomVector(rng, in));

    // Matrices: designed first.
    {
        const D3DXMATRIX identity = Identity();
        in.matrices.push_back(identity);
        D3DXMATRIX wIsZ = identity;  // column 4 = (0, 0, 1, 0)
        // With w taken from z, a point such as (1, 2, 0) gets w = 0 and (1, 2, 4) gets w = 4.
        wIsZ._34 = 1.0f;
        wIsZ._44 = 0.0f;
        in.matrices.push_back(wIsZ);
        D3DXMATRIX nearOne = identity;
        nearOne._44 = 1.000005f;
        in.matrices.push_back(nearOne);
        D3DXMATRIX translation = identity;
        translation._41 = 2.0f;
        translation._42 = 3.0f;
        translation._43 = 4.0f;
        in.matrices.push_back(translation);
        D3DXMATRIX zeroRow = translation;
        // A row of zeros makes the determinant exactly 0, so there is no inverse.
        zeroRow._21 = zeroRow._22 = zeroRow._23 = zeroRow._24 = 0.0f;
        in.matrices.push_back(zeroRow);
        // The elements are normal floats, but the determinant is 1e-40, a denormal.
        in.matrices.push_back(Diagonal(1e-10f, 1e-10f, 1e-10f, 1e-10f));
        in.matrices.push_back(D3DXMATRIX{});
        in.matrices.push_back(Diagonal(2.0f, 3.0f, 0.5f, 1.0f));
        // A quarter turn: as a row vector, (1, 0, 0) goes to (0, 1, 0). The next matrix turns by
        // 30 degrees about y and adds the translation (1, -2, 3).
        const float rotZ[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        in.matrices.push_back(FromRows(rotZ));
        const float rotY[16] = {0.8660254f, 0, -0.5f, 0, 0, 1, 0, 0, 0.5f, 0, 0.8660254f, 0, 1, -2, 3, 1};
        in.matrices.push_back(FromRows(rotY));
        in.matrices.push_back(Perspective(1.81066017f, 2.41421356f, 1.0f, 100.0f));
        in.matrices.push_back(Orthographic(20.0f, 15.0f, 1.0f, 100.0f));
        in.matrices.push_back(LookAt(Vec(3, 4, -10), Vec(0, 1, 0), Vec(0, 1, 0)));
        D3DXMATRIX withNan = identity;
        withNan._22 = nan;
        in.matrices.push_back(withNan);
        D3DXMATRIX withInf = identity;
        withInf._41 = inf;
        in.matrices.push_back(withInf);
        // Products overflow to infinity, and subtracting two such products gives NaN.
        D3DXMATRIX allMax{};
        for (int i = 0; i < 16; ++i) allMax.m[i / 4][i % 4] = FromBits(0x7F7FFFFFU);
        in.matrices.push_back(allMax);
        in.matrices.push_back(Diagonal(denormal, denormal, denormal, denormal));
        // A product of two elements, 1e38, still fits in a float; a third factor overflows.
        in.matrices.push_back(Diagonal(1e19f, 1e19f, 1e19f, 1e19f));
        // The second row is twice the first except for 4.000001, which leaves a determinant of
        // only about 1.3e-5 after heavy cancellation.
        const float nearSingular[16] = {1, 2, 3, 4, 2, 4.000001f, 6, 8, 0, 1, 0, 1, 5, 0, 1, 2};
        in.matrices.push_back(FromRows(nearSingular));
        in.matrices.push_back(ScreenMatrix(Viewport(0, 0, 800, 600)));
        const float negativeZeros[16] = {-0.0f, 1, 0, 0, 1, -0.0f, 0, 0, 0, 0, -1, -0.0f, -0.0f, 0, 0, 1};
        in.matrices.push_back(FromRows(negativeZeros));
        // Distinct primes make a misplaced element show up. The determinant is the product of the
        // diagonal, 2 * 11 * 19 * 29 = 12122.
        const float upper[16] = {2, 3, 5, 7, 0, 11, 13, 17, 0, 0, 19, 23, 0, 0, 0, 29};
        in.matrices.push_back(FromRows(upper));
        const float denormalDet[16] = {1e-20f, 0, 0, 0, 0, 1e-20f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        in.matrices.push_back(FromRows(denormalDet));
    }
    // Must be taken between the last designed matrix and the first generated one, since
    // PrintTables labels entries by this boundary. It is 23 here.
    in.designedMatrices = in.matrices.size();
    // The kinds take turns, 25 matrices of each.
    for (int i = 0; i < 100; ++i) in.matrices.push_back(RandomMatrix(rng, in, i % 4));

    // Planes: designed, then generated.
    in.planes = {
        D3DXPLANE{0, 1, 0, 0},  D3DXPLANE{0, 1, 0, -1}, D3DXPLANE{0, 0, 1, 0},   D3DXPLANE{1, 0, 0, 0},
        D3DXPLANE{1, 1, 1, -3}, D3DXPLANE{0, 0, 0, 0},  D3DXPLANE{0, 0, 0, 1},   D3DXPLANE{nan, 0, 1, 0},
        D3DXPLANE{0, inf, 0, 0}, D3DXPLANE{0, 1e-20f, 0, 1}, D3DXPLANE{0.6f, 0.8f, 0, -5},
        D3DXPLANE{-0.0f, -1, -0.0f, 2},
    };
    for (int i = 0; i < 28; ++i) {
        const float a = RandomFloat(rng, in);
        const float b = RandomFloat(rng, in);
        const float c = RandomFloat(rng, in);
        const float d = RandomFloat(rng, in);
        in.planes.push_back(D3DXPLANE{a, b, c, d});
    }

    // Cameras: designed, then generated.
    {
        const D3DXMATRIX perspective = Perspective(1.81066017f, 2.41421356f, 1.0f, 100.0f);
        const D3DXMATRIX orthographic = Orthographic(20.0f, 15.0f, 1.0f, 100.0f);
        const D3DXMATRIX view = LookAt(Vec(3, 4, -10), Vec(0, 1, 0), Vec(0, 1, 0));
        const D3DVIEWPORT8 vp = Viewport(0, 0, 800, 600);
        in.cameras.push_back(MakeCamera(view, perspective, vp));
        in.cameras.push_back(MakeCamera(view, orthographic, vp));
        in.cameras.push_back(MakeCamera(LookAt(Vec(0, 1, 0), Vec(10, 1, 0), Vec(0, 1, 0)), perspective, vp));
        in.cameras.push_back(MakeCamera(Identity(), Identity(), Viewport(10, 20, 640, 480)));
        in.cameras.push_back(MakeCamera(D3DXMATRIX{}, perspective, vp));
        D3DXMATRIX flat = perspective;
        // With no x scale the projection drops x and cannot be inverted.
        flat._11 = 0.0f;
        in.cameras.push_back(MakeCamera(view, flat, vp));
        // An empty viewport gives a screen matrix with zero x and y scales.
        in.cameras.push_back(MakeCamera(view, perspective, Viewport(0, 0, 0, 0)));
        in.cameras.push_back(MakeCamera(view, Perspective(1.0f, 1.0f, 0.5f, 50.0f), Viewport(3, 4, 1, 1)));
        D3DXMATRIX nanView = view;
        nanView._42 = nan;
        in.cameras.push_back(MakeCamera(nanView, perspective, vp));
        in.cameras.push_back(MakeCamera(view, D3DXMATRIX{}, vp));
        in.cameras.push_back(MakeCamera(LookAt(Vec(0, 0, -5), Vec(0, 0, 0), Vec(0, 1, 0)), perspective,
                                        Viewport(100, 50, 1024, 768)));
        // The view is straight down, parallel to the usual up vector, so z serves as up instead.
        in.cameras.push_back(MakeCamera(LookAt(Vec(0, 10, 0), Vec(0, 0, 0), Vec(0, 0, 1)), orthographic, vp));
    }
    in.designedCameras = in.cameras.size();
    for (int i = 0; i < 24; ++i) {
        const D3DXVECTOR3 eye = Vec(Between(rng, -20, 20), Between(rng, -20, 20), Between(rng, -20, 20));
        const D3DXVECTOR3 at = Vec(Between(rng, -5, 5), Between(rng, -5, 5), Between(rng, -5, 5));
        // Every third camera gets a tilted up vector. The remainder also picks the projection: 1
        // is orthographic, 0 and 2 are perspective.
        const D3DXVECTOR3 up = i % 3 == 0 ? Vec(Between(rng, -1, 1), 1, Between(rng, -1, 1)) : Vec(0, 1, 0);
        const float nearZ = Between(rng, 0.1f, 5.0f);
        // nearZ stays around 5 or less and farZ starts at 10, so the projections do not divide by
        // zero.
        const float farZ = Between(rng, 10.0f, 1000.0f);
        const D3DXMATRIX projection =
            i % 3 == 1 ? Orthographic(Between(rng, 1, 100), Between(rng, 1, 100), nearZ, farZ)
                       : Perspective(Between(rng, 0.5f, 3.0f), Between(rng, 0.5f, 3.0f), nearZ, farZ);
        // Starts at 1, which leaves the empty viewport to the designed cameras.
        const auto width = static_cast<DWORD>(rng.Range(1, 2000));
        const auto height = static_cast<DWORD>(rng.Range(1, 1500));
        const auto x = static_cast<DWORD>(rng.Range(0, 100));
        const auto y = static_cast<DWORD>(rng.Range(0, 100));
        in.cameras.push_back(MakeCamera(LookAt(eye, at, up), projection, Viewport(x, y, width, height)));
    }

    // Includes the centre, the last pixel and the first point outside an 800x600 area, then
    // negative and extreme coordinates. The smallest int is written as a subtraction because
    // 2147483648 does not fit in an int before the minus sign applies.
    in.cursorPoints = {
        CursorPoint{400, 300}, CursorPoint{0, 0},     CursorPoint{799, 599},     CursorPoint{800, 600},
        CursorPoint{-1, -1},   CursorPoint{123, 456}, CursorPoint{320, 240},     CursorPoint{-250, 900},
        CursorPoint{2147483647, -2147483647 - 1},     CursorPoint{1, 599},       CursorPoint{512, 384},
    };
    return in;
}

// Writes one line per matrix and per camera, labelled with its index. Inserting an entry in the
// middle of a list renumbers the lines after it.
void PrintTables(const Inputs& inputs) {
    for (std::size_t i = 0; i < inputs.matrices.size(); ++i) {
        Line("matrix", i).Word(i < inputs.designedMatrices ? "designed" : "generated").M(inputs.matrices[i]).Emit();
    }
    for (std::size_t i = 0; i < inputs.cameras.size(); ++i) {
        const Camera& c = inputs.cameras[i];
        Line("camera", i)
            .Word("view")
            .M(c.view)
            .Word("projection")
            .M(c.projection)
            .Word("viewport")
            .Int(c.viewport.X)
            .Int(c.viewport.Y)
            .Int(c.viewport.Width)
            .Int(c.viewport.Height)
            .F(c.viewport.MinZ)
            .F(c.viewport.MaxZ)
            .Word("screen")
            .M(c.screen)
            .Emit();
    }
}

}  // namespace same_bits
