// Tests of Vec3TransformCoord and Vec3TransformNormal.
//
// Expected values are exact by hand unless a comment says "Python float32":
// then they were computed with Python, rounding each single operation to
// float32 through struct.pack('<f', ...).
#include <gtest/gtest.h>

#include <vector>

#include "float_checks.h"
#include "math/vector_math.h"

namespace vop_test {
namespace {

using vop::Vec3TransformCoord;
using vop::Vec3TransformNormal;

constexpr float k2p24 = 16777216.0f;  // 2^24: above it, odd integers round

// Identity except for _44, the w of every transformed point.
D3DXMATRIX IdentityWithW(float w44) {
    D3DXMATRIX m = Identity();
    m._44 = w44;
    return m;
}

struct TransformCase {
    const char* name;
    D3DXVECTOR3 v;
    D3DXMATRIX m;
    D3DXVECTOR3 expected;
};

std::vector<TransformCase> CoordCases() {
    // Column 4 = (0, 0, 1, 0): w = z.
    const D3DXMATRIX w_is_z = Mat({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}});
    return {
        {"identity", {1.5f, -2, 3}, Identity(), {1.5f, -2, 3}},
        // By hand: x = ((1*1 + 2*0) + 3*2) + 5 = 12, y = ((1*2 + 2*1) + 3*0) - 1
        // = 3, z = ((1*0 + 2*3) + 3*1) + 2 = 11, w = 1.
        {"affine integer matrix",
         {1, 2, 3},
         Mat({{1, 2, 0, 0}, {0, 1, 3, 0}, {2, 0, 1, 0}, {5, -1, 2, 1}}),
         {12, 3, 11}},
        {"w = z divides by z", {1, 2, 4}, w_is_z, {0.25f, 0.5f, 1}},
        // 1/0 = +inf: 1 and 2 become +inf, the zero z becomes 0*inf = NaN.
        {"w = 0 is not treated apart", {1, 2, 0}, w_is_z, {kInf, kInf, kNaN}},
        {"w = 2", {1, 2, 3}, IdentityWithW(2), {0.5f, 1, 1.5f}},
        // Python float32: 1/3 = 0x3EAAAAAB, 5 * 1/3 = 0x3FD55556 (5/3 would be
        // 0x3FD55555): one reciprocal, three multiplications.
        {"divides by the reciprocal of w", {5, 9, 3}, IdentityWithW(3),
         {FromBits(0x3FD55556u), 3, 1}},
        {"w = 1.000005 is within eps: no division", {1, 2, 3}, IdentityWithW(1.000005f),
         {1, 2, 3}},
        {"w = 1 + 83 ulps: no division", {1, 2, 3}, IdentityWithW(OnePlusUlps(83)), {1, 2, 3}},
        // Python float32: 1/(1 + 84 ulps) = 0x3F7FFF58, times 2 = 0x3FFFFF58,
        // times 3 = 0x403FFF82.
        {"w = 1 + 84 ulps: divided",
         {1, 2, 3},
         IdentityWithW(OnePlusUlps(84)),
         {FromBits(0x3F7FFF58u), FromBits(0x3FFFFF58u), FromBits(0x403FFF82u)}},
        {"w = 1 - 167 ulps: no division", {1, 2, 3}, IdentityWithW(OnePlusUlps(-167)),
         {1, 2, 3}},
        // Python float32: 1/(1 - 168 ulps) = 0x3F800054, times 2 = 0x40000054,
        // times 3 = 0x4040007E.
        {"w = 1 - 168 ulps: divided",
         {1, 2, 3},
         IdentityWithW(OnePlusUlps(-168)),
         {FromBits(0x3F800054u), FromBits(0x40000054u), FromBits(0x4040007Eu)}},
        {"NaN w", {1, 2, 3}, IdentityWithW(kNaN), {kNaN, kNaN, kNaN}},
        {"infinite w gives zeros", {1, -2, 3}, IdentityWithW(kInf), {0.0f, -0.0f, 0.0f}},
        // Each sum runs x, y, z, then row 4: ((A + B) + C) + D. With
        // v = (1, 1, 1) the terms are the matrix entries.
        // x: ((2^24 + 1) + 1) + 1 = 2^24, each step rounding back (tie to
        //    even); (A + B) + (C + D) gives 2^24 + 2, D first 2^24 + 4.
        // y: ((1 + 1) + 1) + 2^24 = 2^24 + 3, a tie, rounds to 2^24 + 4;
        //    (A + B) + (C + D) gives 2^24 + 2, D first 2^24.
        // z: ((1 + 2^24) + 1) + 1 = 2^24; (A + B) + (C + D) gives 2^24 + 2.
        {"order of the sums",
         {1, 1, 1},
         Mat({{k2p24, 1, 1, 0}, {1, 1, k2p24, 0}, {1, 1, 1, 0}, {1, k2p24, 1, 1}}),
         {k2p24, k2p24 + 4, k2p24}},
        // w: ((2^24 + 1) + 1) + (1 - 2^24) = 2^24 - 16777215 = 1, so no
        // division; (A + B) + (C + D) gives 2 and halves the point, the
        // reverse order gives 3.
        {"order of the sum for w",
         {1, 1, 1},
         Mat({{1, 0, 0, k2p24}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 0, 0, 1 - k2p24}}),
         {1, 1, 1}},
        // Float32 step-by-step (tools/order_search): in each lane every other
        // order of the four terms gives other bits; w = 1 + 3 ulps is within
        // eps of 1, and dividing by it would change every lane.
        {"every order of the sums, w near 1 not divided",
         {2.2f, 4.4f, 5.3f},
         Mat({{7.5f, -0.1f, 7.6f, 0}, {4.8f, 6.1f, 2.7f, 0}, {-6.1f, -6.6f, -4.6f, 0}, {5.3f, 4.2f, -5.1f, OnePlusUlps(3)}}),
         {FromBits(0x412970A5u), FromBits(0xC0851EB6u), FromBits(0xBF6147D8u)}},
        // Float32 step-by-step (tools/order_search): every other order of
        // the terms in each lane, and three divisions by w, give other bits.
        {"every order of the sums, then divided by w",
         {-7.9f, -6.2f, -2},
         Mat({{0.5f, 4.4f, -4, -5.2f}, {-4.6f, -7.3f, 1.9f, -7.4f}, {7.6f, 4.8f, 6.1f, -5.8f}, {-4.1f, -0.3f, -1.4f, 4.1f}}),
         {FromBits(0x3D52441Cu), FromBits(0x3BBF832Du), FromBits(0x3D782B7Eu)}},
    };
}

TEST(Vec3TransformCoord, TransformsThePointAndDividesByW) {
    for (const TransformCase& c : CoordCases()) {
        D3DXVECTOR3 out = Sentinel<D3DXVECTOR3>();
        EXPECT_EQ(Vec3TransformCoord(&out, &c.v, &c.m), &out) << c.name;
        EXPECT_VEC_BITS(out, c.expected) << c.name;
    }
}

TEST(Vec3TransformCoord, OutMayBeV) {
    for (const TransformCase& c : CoordCases()) {
        D3DXVECTOR3 v = c.v;
        EXPECT_EQ(Vec3TransformCoord(&v, &v, &c.m), &v) << c.name;
        EXPECT_VEC_BITS(v, c.expected) << c.name;
    }
}

std::vector<TransformCase> NormalCases() {
    return {
        {"translation is ignored",
         {1.5f, -2, 3},
         Mat({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {7, -8, 9, 1}}),
         {1.5f, -2, 3}},
        // Row 4 and column 4 are never read: NaN there leaves no trace.
        // By hand: x = (1*1 + 2*0) + 3*2 = 7, y = (1*2 + 2*1) + 3*0 = 4,
        // z = (1*0 + 2*3) + 3*1 = 9.
        {"row 4 and column 4 are not read",
         {1, 2, 3},
         Mat({{1, 2, 0, kNaN}, {0, 1, 3, kNaN}, {2, 0, 1, kNaN}, {kNaN, kNaN, kNaN, kNaN}}),
         {7, 4, 9}},
        // With v = (1, 1, 1): x = (2^24 + 1) + 1 = 2^24, y = (1 + 1) + 2^24 =
        // 2^24 + 2, z = (1 + 2^24) + 1 = 2^24.
        {"order of the sums",
         {1, 1, 1},
         Mat({{k2p24, 1, 1, 0}, {1, 1, k2p24, 0}, {1, k2p24, 1, 0}, {0, 0, 0, 1}}),
         {k2p24, k2p24 + 2, k2p24}},
        {"infinity times zero is NaN", {kInf, 0, 0}, Identity(), {kInf, kNaN, kNaN}},
        // Float32 step-by-step (tools/order_search): in each lane x + (y + z)
        // and (x + z) + y give other bits.
        {"every order of the sums",
         {3.4f, 3.9f, -0.5f},
         Mat({{-0.7f, -3.9f, -8.3f, -0.6f}, {2.1f, -5.6f, 6.5f, 6.8f}, {6.4f, 5.7f, -0.2f, -5.8f}, {-4.1f, 4.3f, 8.7f, -7}}),
         {FromBits(0x40270A3Bu), FromBits(0xC217CCCCu), FromBits(0xC03147B2u)}},
    };
}

TEST(Vec3TransformNormal, MultipliesByTheUpperLeft3x3) {
    for (const TransformCase& c : NormalCases()) {
        D3DXVECTOR3 out = Sentinel<D3DXVECTOR3>();
        EXPECT_EQ(Vec3TransformNormal(&out, &c.v, &c.m), &out) << c.name;
        EXPECT_VEC_BITS(out, c.expected) << c.name;
    }
}

TEST(Vec3TransformNormal, OutMayBeV) {
    for (const TransformCase& c : NormalCases()) {
        D3DXVECTOR3 v = c.v;
        EXPECT_EQ(Vec3TransformNormal(&v, &v, &c.m), &v) << c.name;
        EXPECT_VEC_BITS(v, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace vop_test
