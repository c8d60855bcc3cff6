#include "self_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "back_buffer.h"
#include "vop/operation_list.h"

namespace viewer {
namespace {

// The point is projected onto the line and t clamped to the segment's ends. For (0, 0)-(10, 0) and
// the point (13, 4), t is 1.3, clamped to 1, and the distance is 5. A segment of no length is
// measured from its point a.
double Distance(double x, double y, const Sketch::Segment& s) {
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0.0 ? ((x - s.a.x) * dx + (y - s.a.y) * dy) / length2 : 0.0;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    const double px = s.a.x + dx * t - x, py = s.a.y + dy * t - y;
    return std::sqrt(px * px + py * py);
}

// How far a point is from a marker's edge (0 inside it).
double Distance(double x, double y, const Sketch::Box& b) {
    // How far the point lies beyond the edge on each axis, negative within it. For a box at (10,
    // 10) with half 3, the point (17, 10) gives 4 and -3; the negative one counts as 0, so the
    // distance is 4.
    const double dx = std::fabs(x - b.x) - b.half, dy = std::fabs(y - b.y) - b.half;
    const double ox = dx > 0.0 ? dx : 0.0, oy = dy > 0.0 ? dy : 0.0;
    return std::sqrt(ox * ox + oy * oy);
}

double Clearance(double x, double y, const Sketch& sketch, bool withLines) {
    double nearest = 1e30;
    if (withLines) {
        for (const Sketch::Segment& s : sketch.lines) nearest = std::fmin(nearest, Distance(x, y, s));
    }
    for (const Sketch::Box& b : sketch.boxes) nearest = std::fmin(nearest, Distance(x, y, b));
    for (const Sketch::Box& b : sketch.picks) nearest = std::fmin(nearest, Distance(x, y, b));
    for (const TextBox& t : sketch.text) {
        const double dx = std::fmax(std::fmax(t.x - x, x - (t.x + t.w)), 0.0);
        const double dy = std::fmax(std::fmax(t.y - y, y - (t.y + t.h)), 0.0);
        nearest = std::fmin(nearest, std::sqrt(dx * dx + dy * dy));
    }
    return nearest;
}

// Floor, because a bare cast rounds towards zero: -0.9 becomes -1, off the frame, where casting
// -0.4 would give 0.
int Round(double v) { return static_cast<int>(std::floor(v + 0.5)); }

// The inverse of a 4 x 4 matrix (Gauss-Jordan with pivoting); false when
// it has none.
bool Invert(const double in[4][4], double out[4][4]) {
    double a[4][8];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            a[r][c] = in[r][c];
            a[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    }
    for (int c = 0; c < 4; ++c) {
        int pivot = c;
        for (int r = c + 1; r < 4; ++r) {
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        }
        if (!(std::fabs(a[pivot][c]) > 1e-300)) return false;
        for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
        const double d = a[c][c];
        for (int k = 0; k < 8; ++k) a[c][k] /= d;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            const double f = a[r][c];
            for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
        }
    }
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) out[r][c] = a[r][c + 4];
    }
    return true;
}

template <class Matrix>
void ToDouble(const Matrix& m, double out[4][4]) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) out[r][c] = m.m[r][c];
    }
}

void Multiply(const double a[4][4], const double b[4][4], double out[4][4]) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] + a[r][3] * b[3][c];
        }
    }
}

// The world line under a client point: its points at the near and the far
// plane, through the inverse of view x projection x screen (its own
// composition, read from the device and the channel, not the viewer's
// projection); false when the matrices have no inverse.
bool LineUnder(Kel_DeviceChannel& channel, IDirect3DDevice8* device, double x, double y, double nearPoint[3],
               double farPoint[3]) {
    D3DMATRIX view{}, projection{};
    device->GetTransform(D3DTS_VIEW, &view);
    device->GetTransform(D3DTS_PROJECTION, &projection);
    D3DXMATRIX screen;
    channel.GetScreenMatrix(&screen);
    double v[4][4], p[4][4], s[4][4], vp[4][4], all[4][4], inverse[4][4];
    ToDouble(view, v);
    ToDouble(projection, p);
    ToDouble(screen, s);
    Multiply(v, p, vp);
    Multiply(vp, s, all);
    if (!Invert(all, inverse)) return false;
    for (int end = 0; end < 2; ++end) {
        const double point[4] = {x, y, double(end), 1.0};
        double w[4];
        for (int c = 0; c < 4; ++c) {
            w[c] = point[0] * inverse[0][c] + point[1] * inverse[1][c] + point[2] * inverse[2][c] +
                   point[3] * inverse[3][c];
        }
        if (w[3] == 0.0) return false;
        double* out = end == 0 ? nearPoint : farPoint;
        for (int c = 0; c < 3; ++c) out[c] = w[c] / w[3];
    }
    return true;
}

// How far a point is from the line through a and b, over how far it is
// from a: the sine of the angle the line misses it by, seen from a.
double OffLine(const double a[3], const double b[3], const D3DXVECTOR3& value) {
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double q[3] = {double(value.x) - a[0], double(value.y) - a[1], double(value.z) - a[2]};
    const double cross[3] = {d[1] * q[2] - d[2] * q[1], d[2] * q[0] - d[0] * q[2], d[0] * q[1] - d[1] * q[0]};
    const double lengthD = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double lengthQ = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
    if (!(lengthD > 0.0) || !(lengthQ > 0.0)) return 0.0;
    return std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]) / (lengthD * lengthQ);
}

// A pick's value may miss the pointer's line by this much (about a tenth
// of a pixel at the examples' fields of view): float32's rounding, not a
// pixel of another place.
constexpr double kOffLine = 2e-4;

class Counter {
public:
    void Check(bool ok, const char* what, double x, double y, DWORD found) {
        if (ok) {
            ++count_.passed;
            return;
        }
        ++count_.failed;
        std::printf("self-check: FAILED: %s at (%.1f, %.1f): found %06lx\n", what, x, y,
                    static_cast<unsigned long>(found));
    }
    void Fail(const std::string& what) {
        ++count_.failed;
        std::printf("self-check: FAILED: %s\n", what.c_str());
    }
    CheckCount Count() const { return count_; }

private:
    CheckCount count_;
};

}  // namespace

CheckCount SelfCheck(IDirect3DDevice8* device, const SceneHost& host, const Projection& projection,
                     const Sketch& sketch, int width, int height, const Pointer& pointer) {
    Counter counter;
    std::string error;
    BackBuffer pixels(device, &error);
    if (!pixels.Ok()) {
        counter.Fail("reading the back buffer: " + error);
        return counter.Count();
    }

    // The clear colour at up to four places at least 6 pixels from
    // anything drawn.
    int clearPlaces = 0;
    for (int y = 10; y < height - 10 && clearPlaces < 4; y += 17) {
        for (int x = 10; x < width - 10 && clearPlaces < 4; x += 23) {
            if (Clearance(x, y, sketch, true) < 6.0) continue;
            counter.Check(pixels.At(x, y) == kClearColour, "the clear colour where nothing is drawn", x, y,
                          pixels.At(x, y));
            ++clearPlaces;
        }
    }
    if (clearPlaces == 0) counter.Fail("no place of the frame is clear of what is drawn");

    // Each pick's marker under its projected value (a pick under a cursor
    // in the window lies in the frame).
    const std::vector<ShownValue>& shown = host.Shown();
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const ShownValue& v = shown[i];
        if (v.code != vop::CursorPlanePick) continue;
        const ScreenPoint p = projection.OfValue(v.code, v.value);
        const int x = Round(p.x), y = Round(p.y);
        if (!p.visible || !pixels.Inside(x, y)) {
            counter.Fail("the marker of " + v.name + " lies off the frame");
            continue;
        }
        counter.Check(pixels.At(x, y) == ValueColour(v, i), ("the marker of " + v.name).c_str(), p.x, p.y, pixels.At(x, y));
    }

    // Each pick against the real pointer: under it the pick's marker, and
    // the pick's value on the pointer's line through the world. A held
    // button keeps the picks where they were; a pointer off the window has
    // no line to check.
    const bool inside = pointer.onScreen && pixels.Inside(pointer.client.x, pointer.client.y);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const ShownValue& v = shown[i];
        if (v.code != vop::CursorPlanePick || pointer.state == 1) continue;
        if (!inside) {
            counter.Fail("the pointer is off the window: " + v.name + " cannot be checked against it");
            continue;
        }
        const double x = pointer.client.x, y = pointer.client.y;
        counter.Check(pixels.At(pointer.client.x, pointer.client.y) == ValueColour(v, i),
                      ("the marker of " + v.name + " under the pointer").c_str(), x, y,
                      pixels.At(pointer.client.x, pointer.client.y));
        double nearPoint[3], farPoint[3];
        if (!LineUnder(host.Device(), device, x, y, nearPoint, farPoint)) {
            counter.Fail("the device's matrices have no inverse: no line under the pointer");
            continue;
        }
        const double off = OffLine(nearPoint, farPoint, v.value);
        if (off <= kOffLine) {
            counter.Check(true, "", x, y, 0);
        } else {
            char text[200];
            std::snprintf(text, sizeof text, "%s = (%g, %g, %g) is off the line under the pointer at (%ld, %ld) by %.3g",
                          v.name.c_str(), double(v.value.x), double(v.value.y), double(v.value.z),
                          static_cast<long>(pointer.client.x), static_cast<long>(pointer.client.y), off);
            counter.Fail(text);
        }
    }

    // The axes where the matrices put them: points of each axis, away from
    // markers and from the other lines, within a pixel of their place. The
    // device draws the axes, so this holds its transforms against the
    // matrices; an axis out of sight fails too (the check is for scenes
    // that show the plane).
    const DWORD axisColours[2] = {kXAxisColour, kYAxisColour};
    for (int axis = 0; axis < 2; ++axis) {
        int checked = 0;
        for (int t = -kGridExtent + 1; t < kGridExtent; ++t) {
            if (t == 0) continue;
            const D3DXVECTOR3 point = axis == 0 ? D3DXVECTOR3{float(t) + 0.5f, 0.0f, 0.0f}
                                                : D3DXVECTOR3{0.0f, float(t) + 0.5f, 0.0f};
            const ScreenPoint p = projection.World(point);
            const int x = Round(p.x), y = Round(p.y);
            if (!p.visible || x < 2 || y < 2 || x >= width - 2 || y >= height - 2) continue;
            if (Clearance(p.x, p.y, sketch, false) < 4.0) continue;
            bool crossed = false;
            for (const Sketch::Segment& s : sketch.lines) {
                const bool own = s.a.x == sketch.axes[axis].a.x && s.a.y == sketch.axes[axis].a.y &&
                                 s.b.x == sketch.axes[axis].b.x && s.b.y == sketch.axes[axis].b.y;
                if (!own && Distance(p.x, p.y, s) < 4.0) crossed = true;
            }
            if (crossed) continue;
            counter.Check(pixels.Near(x, y, axisColours[axis]), axis == 0 ? "the x axis" : "the y axis", p.x, p.y,
                          pixels.At(x, y));
            ++checked;
        }
        if (checked == 0) {
            counter.Fail(std::string(axis == 0 ? "the x axis" : "the y axis") + " has no place to check");
        }
    }
    return counter.Count();
}

}  // namespace viewer
