/*
 * Copies the view, projection and screen matrices once, in the constructor, and maps points with
 * them without asking the device again; after the matrices change, a new Projection is needed. A
 * world point goes through Clip to homogeneous coordinates, then through FromClip, which tests it
 * against the near plane, divides by w and applies the screen matrix. Points already in device
 * coordinates need only that last matrix.
 */
#include "projection.h"

#include <cstring>

#include "vop/operation_list.h"

namespace viewer {
namespace {

void ToDouble(const D3DXMATRIX& m, double out[4][4]) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) out[r][c] = m.m[r][c];
    }
}

// out = a x b, row vectors on the left.
void Multiply(const double a[4][4], const double b[4][4], double out[4][4]) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] + a[r][3] * b[3][c];
        }
    }
}

void Transform(const double p[4], const double m[4][4], double out[4]) {
    for (int c = 0; c < 4; ++c) out[c] = p[0] * m[0][c] + p[1] * m[1][c] + p[2] * m[2][c] + p[3] * m[3][c];
}

// Clip space keeps what lies in front of the near plane: z > 0 (and w > 0).
constexpr double kNearEpsilon = 1e-6;

}  // namespace

// Without a Direct3D device both transforms stay zero, so every clip w is 0 and World reports its
// points as not visible.
Projection::Projection(Kel_DeviceChannel& device) {
    D3DXMATRIX screen;
    device.GetScreenMatrix(&screen);
    ToDouble(screen, screen_);
    D3DMATRIX view{};
    D3DMATRIX projection{};
    IDirect3DDevice8* d3d = device.GetDevice();
    if (d3d != nullptr) {
        d3d->GetTransform(D3DTS_VIEW, &view);
        d3d->GetTransform(D3DTS_PROJECTION, &projection);
    }
    D3DXMATRIX v, p;
    static_assert(sizeof v == sizeof view, "device matrices are sixteen float32");
    std::memcpy(&v, &view, sizeof v);
    std::memcpy(&p, &projection, sizeof p);
    double vd[4][4], pd[4][4];
    ToDouble(v, vd);
    ToDouble(p, pd);
    Multiply(vd, pd, viewProjection_);
}

void Projection::Clip(const D3DXVECTOR3& p, double out[4]) const {
    const double point[4] = {p.x, p.y, p.z, 1.0};
    Transform(point, viewProjection_, out);
}

ScreenPoint Projection::FromClip(const double c[4]) const {
    ScreenPoint s;
    // Negated comparisons turn away a NaN as well; the w test also keeps the division below from
    // meeting zero.
    if (!(c[3] > kNearEpsilon) || !(c[2] >= 0.0)) return s;
    const double ndc[4] = {c[0] / c[3], c[1] / c[3], c[2] / c[3], 1.0};
    double out[4];
    Transform(ndc, screen_, out);
    s.x = out[0];
    s.y = out[1];
    s.visible = true;
    return s;
}

ScreenPoint Projection::World(const D3DXVECTOR3& p) const {
    double c[4];
    Clip(p, c);
    return FromClip(c);
}

// There is no near-plane test here: the result is marked visible whatever the point is.
ScreenPoint Projection::Device(const D3DXVECTOR3& p) const {
    const double ndc[4] = {p.x, p.y, p.z, 1.0};
    double out[4];
    Transform(ndc, screen_, out);
    ScreenPoint s;
    s.x = out[0];
    s.y = out[1];
    s.visible = true;
    return s;
}

bool Projection::Segment(const D3DXVECTOR3& a, const D3DXVECTOR3& b, ScreenPoint* from, ScreenPoint* to) const {
    double ca[4], cb[4];
    Clip(a, ca);
    Clip(b, cb);
    // The near plane of clip space, z = 0, with a margin so that w stays
    // positive too.
    const double da = ca[2] - kNearEpsilon * ca[3];
    const double db = cb[2] - kNearEpsilon * cb[3];
    // Past this line at most one end is behind the plane, so neither divisor below can be zero.
    if (da < 0.0 && db < 0.0) return false;
    auto cut = [](const double p[4], const double q[4], double t, double out[4]) {
        for (int i = 0; i < 4; ++i) out[i] = p[i] + (q[i] - p[i]) * t;
    };
    double pa[4], pb[4];
    std::memcpy(pa, ca, sizeof pa);
    std::memcpy(pb, cb, sizeof pb);
    // The cut runs from the hidden end towards the other: da = -1 and db = 3 give t = -1 / (-1 -
    // 3) = 0.25, a quarter of the way from a to b. It is done before the division by w, while z
    // and w still change linearly along the segment.
    if (da < 0.0) cut(ca, cb, da / (da - db), pa);
    if (db < 0.0) cut(cb, ca, db / (db - da), pb);
    *from = FromClip(pa);
    *to = FromClip(pb);
    return from->visible && to->visible;
}

ScreenPoint Projection::OfValue(int code, const D3DXVECTOR3& value) const {
    const vop::OperationEntry* entry = vop::FindOperation(code);
    // A code the operation list does not know counts as Operands and so is drawn as a world point.
    switch (entry != nullptr ? entry->space : vop::ResultSpace::Operands) {
        case vop::ResultSpace::Screen: {
            ScreenPoint s;
            s.x = value.x;
            s.y = value.y;
            s.visible = true;
            return s;
        }
        case vop::ResultSpace::Device: return Device(value);
        case vop::ResultSpace::World:
        case vop::ResultSpace::Operands: break;
    }
    return World(value);
}

}  // namespace viewer
