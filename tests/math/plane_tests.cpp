// Tests of PlaneDotCoord and PlaneIntersectLine.
//
// Every expected value here is exact and worked out by hand in the comment
// beside it, but those marked "float32 step-by-step": they come from a
// float32 reference that rounds each operation (tools/order_search).
#include <gtest/gtest.h>

#include <vector>

#include "float_checks.h"
#include "math/vector_math.h"

namespace vop_test {
namespace {

using vop::PlaneDotCoord;
using vop::PlaneIntersectLine;

constexpr float k2p24 = 16777216.0f;  // 2^24

// ---------------------------------------------------------------- PlaneDotCoord

struct DotCase {
    const char* name;
    D3DXPLANE p;
    D3DXVECTOR3 v;
    float expected;
};

TEST(PlaneDotCoord, SumsCThenBThenAThenD) {
    const DotCase cases[] = {
        {"small integers", {1, 2, 3, 4}, {5, 6, 7}, 42.0f},  // 5 + 12 + 21 + 4
        {"point on the plane", {0, 1, 0, -1}, {7, 1, -3}, 0.0f},
        // ((2^24 + 1) + 1) + 0 = 2^24, each addition rounding back (tie to
        // even); the a, b, c order would give (1 + 1) + 2^24 = 2^24 + 2.
        {"c term first", {1, 1, 1, 0}, {1, 1, k2p24}, k2p24},
        // ((2^24 + 1) + 1) - 2^24 = 0; adding d any earlier gives 2.
        {"d last", {1, 1, 1, -k2p24}, {1, 1, k2p24}, 0.0f},
        {"NaN passes through", {1, 0, 0, 0}, {kNaN, 0, 0}, kNaN},
        {"infinity passes through", {0, 0, 1, 0}, {0, 0, -kInf}, -kInf},
        // Float32 step-by-step (tools/order_search): each of the fourteen
        // other orders of the four terms gives other bits.
        {"every other order differs", {-1.9f, 6.4f, 2.6f, -7.2f}, {8.8f, -5.2f, -4.4f}, FromBits(0xC28947ADu)},
    };
    for (const DotCase& c : cases) {
        EXPECT_FLOAT_BITS(PlaneDotCoord(&c.p, &c.v), c.expected) << c.name;
    }
}

// ----------------------------------------------------------- PlaneIntersectLine

struct IntersectCase {
    const char* name;
    D3DXPLANE p;
    D3DXVECTOR3 start;
    D3DXVECTOR3 end;
    D3DXVECTOR3 expected;
};

// Below, ns and ne are the normal dotted with start and end, den = ns - ne,
// t = PlaneDotCoord(p, start) / den, and the point is (end - start)*t + start.
std::vector<IntersectCase> HitCases() {
    return {
        // ns = 2, ne = 1, den = 1, t = 2 / 1 = 2.
        {"beyond end", {0, 1, 0, 0}, {0, 2, 0}, {1, 1, 0}, {2, 0, 0}},
        // ns = 2, ne = 3, den = -1, t = -2; y = (3 - 2)*-2 + 2 = 0.
        {"before start", {0, 1, 0, 0}, {0, 2, 0}, {0, 3, 0}, {0, 0, 0}},
        // Plane y = 1: ns = 3, ne = 2, den = 1, t = (3 - 1) / 1 = 2.
        {"plane with offset", {0, 1, 0, -1}, {0, 3, 0}, {0, 2, 0}, {0, 1, 0}},
        // Plane z = 1: ns = 0, ne = 4, den = -4, t = -1 / -4 = 0.25.
        {"between start and end", {0, 0, 1, -1}, {0, 0, 0}, {4, 2, 4}, {1, 0.5f, 1}},
        // Plane 2y = 4: ns = 0, ne = 8, t = -4 / -8 = 0.5.
        {"normal not of unit length", {0, 2, 0, -4}, {1, 0, 0}, {1, 4, 0}, {1, 2, 0}},
        // On x + y + z = 2: PlaneDotCoord = 0, den = 2 - 8 = -6, t = -0; each
        // component (e - s)*(-0) + s is s.
        {"start on the plane", {1, 1, 1, -2}, {1, 2, -1}, {3, 0, 5}, {1, 2, -1}},
        // ns = 2, ne = 0, den = 2, t = 1: exactly end.
        {"end on the plane", {0, 1, 0, 0}, {1, 2, 3}, {5, 0, -1}, {5, 0, -1}},
        // ne = -inf, den = +inf, t = 1 / inf = 0, which is finite:
        // y = (-inf - 1)*0 + 1 is NaN. Only den = 0 and t are tested.
        {"infinite end", {0, 1, 0, 0}, {0, 1, 0}, {0, -kInf, 0}, {0, kNaN, 0}},
        // Float32 step-by-step (tools/order_search): other bits come from t as
        // the numerator times 1/den, from any other order of the numerator,
        // from x first in ns and ne, from den as the normal dotted with
        // start - end, and in every lane from s*(1 - t) + e*t or
        // (e*t - s*t) + s.
        {"inexact hit", {-7.5f, -7.6f, -2.1f, 1.8f}, {-5.3f, -2, 3.5f}, {-4.9f, 1.9f, -4.6f},
         {FromBits(0xC08124FBu), FromBits(0x41253883u), FromBits(0xC1B0CE61u)}},
    };
}

TEST(PlaneIntersectLine, FindsThePointOnTheUnboundedLine) {
    for (const IntersectCase& c : HitCases()) {
        D3DXVECTOR3 out = Sentinel<D3DXVECTOR3>();
        EXPECT_EQ(PlaneIntersectLine(&out, &c.p, &c.start, &c.end), &out) << c.name;
        EXPECT_VEC_BITS(out, c.expected) << c.name;
    }
}

TEST(PlaneIntersectLine, OutMayBeStartOrEnd) {
    for (const IntersectCase& c : HitCases()) {
        D3DXVECTOR3 start = c.start;
        EXPECT_EQ(PlaneIntersectLine(&start, &c.p, &start, &c.end), &start) << c.name;
        EXPECT_VEC_BITS(start, c.expected) << c.name << " (out is start)";

        D3DXVECTOR3 end = c.end;
        EXPECT_EQ(PlaneIntersectLine(&end, &c.p, &c.start, &end), &end) << c.name;
        EXPECT_VEC_BITS(end, c.expected) << c.name << " (out is end)";
    }
}

struct MissCase {
    const char* name;
    D3DXPLANE p;
    D3DXVECTOR3 start;
    D3DXVECTOR3 end;
};

std::vector<MissCase> MissCases() {
    return {
        // ns = 2, ne = 2: den = 0.
        {"parallel line", {0, 1, 0, 0}, {0, 2, 0}, {1, 2, 0}},
        {"parallel line in the plane", {0, 1, 0, 0}, {0, 0, 0}, {1, 0, 5}},
        {"start equal to end", {1, 2, 3, 4}, {1, 1, 1}, {1, 1, 1}},
        // ns = (-0 + -0) + -0 = -0, ne = +0: den = -0, which equals 0.
        {"denominator negative zero", {1, 1, 1, 0}, {-0.0f, -0.0f, -0.0f}, {0, 0, 0}},
        // ns = (1 + 2^24) + 1 = 2^24 in float32, ne = (0 + 2^24) + 0 = 2^24:
        // den = 0, so the line counts as parallel although the exact den is 2.
        {"den zero by rounding", {1, 1, 1, 0}, {1, 1, k2p24}, {0, 0, k2p24}},
        // den = 1e-20, PlaneDotCoord = 1e30: t = 1e50 overflows to +inf.
        {"t overflows", {0, 1, 0, 1e30f}, {0, 1e-20f, 0}, {0, 0, 0}},
        // ns is NaN, so den is NaN, which is not 0; t is NaN.
        {"NaN start", {1, 0, 0, 0}, {kNaN, 0, 0}, {1, 0, 0}},
        {"NaN plane", {0, 1, 0, kNaN}, {0, 2, 0}, {0, 1, 0}},
        // ns = ne = +inf: den = inf - inf = NaN, t NaN.
        {"infinite start and end", {0, 1, 0, 0}, {0, kInf, 0}, {0, kInf, 0}},
    };
}

TEST(PlaneIntersectLine, FailsWithoutWritingOut) {
    for (const MissCase& c : MissCases()) {
        const D3DXVECTOR3 sentinel = Sentinel<D3DXVECTOR3>();
        D3DXVECTOR3 out = sentinel;
        EXPECT_EQ(PlaneIntersectLine(&out, &c.p, &c.start, &c.end), nullptr) << c.name;
        EXPECT_TRUE(SameBytes(out, sentinel)) << c.name << ": out was written";
    }
}

TEST(PlaneIntersectLine, FailsWithoutWritingOutWhenOutIsStartOrEnd) {
    for (const MissCase& c : MissCases()) {
        D3DXVECTOR3 start = c.start;
        EXPECT_EQ(PlaneIntersectLine(&start, &c.p, &start, &c.end), nullptr) << c.name;
        EXPECT_TRUE(SameBytes(start, c.start)) << c.name << ": start was written";

        D3DXVECTOR3 end = c.end;
        EXPECT_EQ(PlaneIntersectLine(&end, &c.p, &c.start, &end), nullptr) << c.name;
        EXPECT_TRUE(SameBytes(end, c.end)) << c.name << ": end was written";
    }
}

}  // namespace
}  // namespace vop_test
