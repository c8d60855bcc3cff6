#include "self_check.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "back_buffer.h"
#include "vop/operation_list.h"

namespace viewer {
namespace {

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

int Round(double v) { return static_cast<int>(std::floor(v + 0.5)); }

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
                     const Sketch& sketch, int width, int height) {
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
