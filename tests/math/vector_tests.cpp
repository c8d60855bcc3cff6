// Tests of WithinEpsilon, Vec3LengthSq, Vec3Divide, Vec3DivideInPlace,
// Vec3Lerp and Vec3Normalize.
//
// Expected values are exact by hand unless a comment says otherwise. Where a
// comment says "Python float32", the value was computed with Python, rounding
// every single operation to float32 through struct.pack('<f', ...); a single
// +, -, *, / or sqrt done in double and rounded once to float32 gives the
// correctly rounded float32 result.
#include <gtest/gtest.h>

#include "float_checks.h"
#include "math/vector_math.h"

namespace vop_test {
namespace {

using vop::Vec3Divide;
using vop::Vec3DivideInPlace;
using vop::Vec3LengthSq;
using vop::Vec3Lerp;
using vop::Vec3Normalize;
using vop::WithinEpsilon;

// ---------------------------------------------------------------- WithinEpsilon

struct EpsilonCase {
    const char* name;
    float a;
    float b;
    bool expected;
};

TEST(WithinEpsilon, BoundsAreInclusiveAndExactToTheBit) {
    const float tiny = FromBits(0x00000001u);  // smallest subnormal
    const EpsilonCase cases[] = {
        {"a - b = +eps", kEps, 0.0f, true},
        {"a - b = -eps", 0.0f, kEps, true},
        {"a - b = eps, b negative", 0.0f, -kEps, true},
        {"a - b = -eps, a negative", -kEps, 0.0f, true},
        {"one ulp inside +eps", kEpsDown, 0.0f, true},
        {"one ulp beyond +eps", kEpsUp, 0.0f, false},
        {"one ulp beyond -eps", 0.0f, kEpsUp, false},
        {"zero difference", 1.0f, 1.0f, true},
        // 1.000005f is 1 + 42 * 2^-23 = 1 + 5.0067901611328125e-06.
        {"1.000005 vs 1", 1.000005f, 1.0f, true},
        // 1.00001f is 1 + 84 * 2^-23 = 1 + 1.0013580322265625e-05 > eps.
        {"1.00001 vs 1", 1.00001f, 1.0f, false},
        // 83 * 2^-23 = 9.894371e-06 <= eps: the last float above 1 inside.
        {"1 + 83 ulps vs 1", OnePlusUlps(83), 1.0f, true},
        // Below 1 an ulp is 2^-24: 167 of them 9.953976e-06, 168 1.001358e-05.
        {"1 - 167 ulps vs 1", OnePlusUlps(-167), 1.0f, true},
        {"1 - 168 ulps vs 1", OnePlusUlps(-168), 1.0f, false},
        // The difference is a float32: an ulp of eps is 2^-40, so eps + 2^-50
        // rounds to eps, and eps + 1 ulp - 2^-41 (a tie) rounds to the even
        // eps. In wider precision both would fall outside.
        {"difference rounds down to eps", kEps, -8.8817841970012523e-16f, true},
        {"difference ties to even eps", kEpsUp, 4.5474735088646412e-13f, true},
        {"smallest subnormal does not move eps", kEps, -tiny, true},
        {"NaN a", kNaN, 1.0f, false},
        {"NaN b", 1.0f, kNaN, false},
        {"+inf - +inf is NaN", kInf, kInf, false},
        {"-inf - -inf is NaN", -kInf, -kInf, false},
        {"+inf difference", kInf, 0.0f, false},
        {"-inf difference", 0.0f, kInf, false},
    };
    for (const EpsilonCase& c : cases) {
        EXPECT_EQ(WithinEpsilon(c.a, c.b), c.expected) << c.name;
    }
}

// ----------------------------------------------------------------- Vec3LengthSq

struct LengthSqCase {
    const char* name;
    D3DXVECTOR3 v;
    float expected;
};

TEST(Vec3LengthSq, SumsXAndYFirstThenZ) {
    const LengthSqCase cases[] = {
        {"small integers", {1, 2, 3}, 14.0f},
        {"signs squared away", {-3, 0, -4}, 25.0f},
        // (2^24 + 1) + 1: each addition rounds back to 2^24 (tie to even).
        // x*x + (y*y + z*z) would give 2^24 + 2.
        {"x and y before z", {4096, 1, 1}, 16777216.0f},
        // (1 + 1) + 2^24 is exact; x*x + (y*y + z*z) would round to 2^24.
        {"z last", {1, 1, 4096}, 16777218.0f},
        {"overflow to infinity", {2e19f, 0, 0}, kInf},
        {"NaN passes through", {0, kNaN, 0}, kNaN},
    };
    for (const LengthSqCase& c : cases) {
        EXPECT_FLOAT_BITS(Vec3LengthSq(&c.v), c.expected) << c.name;
    }
}

// ------------------------------------------- Vec3Divide and Vec3DivideInPlace

struct DivideCase {
    const char* name;
    D3DXVECTOR3 v;
    float s;
    D3DXVECTOR3 expected;
};

// Both divide by one reciprocal: v.c * (1/s), never v.c / s.
const DivideCase kDivideCases[] = {
    {"exact halves", {2, 4, -6}, 2.0f, {1, 2, -3}},
    // Python float32: 1/3 = 0x3EAAAAAB; 5 * that = 0x3FD55556, whereas the
    // correctly rounded 5/3 is 0x3FD55555. 9 and 3 times it round to 3 and 1.
    {"multiplies by the reciprocal", {5, 9, 3}, 3.0f, {FromBits(0x3FD55556u), 3, 1}},
    {"zero divisor gives infinities and NaN", {1, -1, 0}, 0.0f, {kInf, -kInf, kNaN}},
    {"negative zero divisor", {1, 2, 3}, -0.0f, {-kInf, -kInf, -kInf}},
    {"infinite divisor gives zeros", {1, -2, 3}, kInf, {0.0f, -0.0f, 0.0f}},
    {"NaN divisor", {1, 2, 3}, kNaN, {kNaN, kNaN, kNaN}},
};

TEST(Vec3Divide, ScalesByTheReciprocalAndLeavesVUnchanged) {
    for (const DivideCase& c : kDivideCases) {
        const D3DXVECTOR3 v = c.v;
        const D3DXVECTOR3 result = Vec3Divide(&v, c.s);
        EXPECT_VEC_BITS(result, c.expected) << c.name;
        EXPECT_TRUE(SameBytes(v, c.v)) << c.name;
    }
}

TEST(Vec3Divide, ResultMayBeStoredOverItsInput) {
    for (const DivideCase& c : kDivideCases) {
        D3DXVECTOR3 v = c.v;
        v = Vec3Divide(&v, c.s);
        EXPECT_VEC_BITS(v, c.expected) << c.name;
    }
}

TEST(Vec3DivideInPlace, ScalesVItselfAndReturnsIt) {
    for (const DivideCase& c : kDivideCases) {
        D3DXVECTOR3 v = c.v;
        EXPECT_EQ(Vec3DivideInPlace(&v, c.s), &v) << c.name;
        EXPECT_VEC_BITS(v, c.expected) << c.name;
    }
}

// -------------------------------------------------------------------- Vec3Lerp

struct LerpCase {
    const char* name;
    D3DXVECTOR3 a;
    D3DXVECTOR3 b;
    float s;
    D3DXVECTOR3 expected;
};

const LerpCase kLerpCases[] = {
    {"s = 0 gives a", {1, 2, 3}, {5, 6, 7}, 0.0f, {1, 2, 3}},
    {"midpoint", {0, 0, 0}, {2, 4, -8}, 0.5f, {1, 2, -4}},
    {"s = 1 gives b when b - a is exact", {1, 2, 3}, {5, -6, 7}, 1.0f, {5, -6, 7}},
    {"extrapolates beyond b", {1, 2, 3}, {2, 4, 6}, 2.0f, {3, 6, 9}},
    {"extrapolates before a", {1, 2, 3}, {2, 4, 6}, -1.0f, {0, 0, 0}},
    // x: b - a = 1 - 2^25 rounds to -2^25 (tie to even), + 2^25 gives 0.
    // a*(1 - s) + b*s would give exactly 1.
    {"(b - a)*s + a, so s = 1 can miss b", {33554432.0f, 0, 0}, {1, 5, -7}, 1.0f, {0, 5, -7}},
    // Float32 step-by-step (tools/order_search): in every lane a*(1 - s) +
    // b*s and (b*s - a*s) + a give other bits.
    {"(b - a)*s + a in every lane",
     {1.2f, -0.4f, -7},
     {6.6f, -4.5f, -1},
     -0.91f,
     {FromBits(0xC06DB22Bu), FromBits(0x40552F1Au), FromBits(0xC1475C29u)}},
};

TEST(Vec3Lerp, ComputesBMinusATimesSPlusA) {
    for (const LerpCase& c : kLerpCases) {
        D3DXVECTOR3 out = Sentinel<D3DXVECTOR3>();
        EXPECT_EQ(Vec3Lerp(&out, &c.a, &c.b, c.s), &out) << c.name;
        EXPECT_VEC_BITS(out, c.expected) << c.name;
    }
}

TEST(Vec3Lerp, OutMayBeEitherInput) {
    for (const LerpCase& c : kLerpCases) {
        D3DXVECTOR3 a = c.a;
        EXPECT_EQ(Vec3Lerp(&a, &a, &c.b, c.s), &a) << c.name;
        EXPECT_VEC_BITS(a, c.expected) << c.name << " (out is a)";

        D3DXVECTOR3 b = c.b;
        EXPECT_EQ(Vec3Lerp(&b, &c.a, &b, c.s), &b) << c.name;
        EXPECT_VEC_BITS(b, c.expected) << c.name << " (out is b)";
    }
}

// --------------------------------------------------------------- Vec3Normalize

struct NormalizeCase {
    const char* name;
    D3DXVECTOR3 v;
    D3DXVECTOR3 expected;
};

const NormalizeCase kNormalizeCases[] = {
    // len = 5, 1/5 = 0.2f; 3 * 0.2f = 0.6000000238418579 (0x3F19999A),
    // 4 * 0.2f = 0.800000011920929 (0x3F4CCCCD).
    {"3-4-5", {3, 4, 0}, {FromBits(0x3F19999Au), FromBits(0x3F4CCCCDu), 0}},
    {"sign of components kept", {0, -2, -0.0f}, {0, -1, -0.0f}},
    // len = 7. Python float32: 1/7 = 0x3E124925; times 2, 3, 6 gives
    // 0x3E924925, 0x3EDB6DB8, 0x3F5B6DB8. Dividing by 7 directly would give
    // 0x3EDB6DB7 and 0x3F5B6DB7 for the last two.
    {"multiplies by the reciprocal of the length",
     {2, 3, 6},
     {FromBits(0x3E924925u), FromBits(0x3EDB6DB8u), FromBits(0x3F5B6DB8u)}},
    // Squared length 1.0000081 is within eps of 1: copied, not rescaled.
    {"near unit length kept as it is", {1.000004f, 0, 0}, {1.000004f, 0, 0}},
    // Squared length 1.00002 is not: sqrt gives 1.00001f back, and
    // Python float32: 1.00001f * (1 / 1.00001f) = 1.
    {"just outside unit tolerance", {1.00001f, 0, 0}, {1, 0, 0}},
    {"zero vector", {0, 0, 0}, {0, 0, 0}},
    // eps * eps rounds to the threshold itself; at the threshold is zero.
    {"squared length at the threshold", {kEps, 0, 0}, {0, 0, 0}},
    // Python float32: eps^2 + (0x313504F3)^2 = 0x2EDBE6FF, one ulp above the
    // threshold; its sqrt is eps and 1/eps = 100000 exactly, so x = 1 and
    // y = 0x313504F3 * 100000 = 0x398A1B57.
    {"squared length one ulp above the threshold",
     {kEps, FromBits(0x313504F3u), 0},
     {1, FromBits(0x398A1B57u), 0}},
    // 2^-16: squared 2^-32 > threshold, len 2^-16, 1/len 2^16: exactly 1.
    {"short but above the threshold", {0, 0, 1.52587890625e-05f}, {0, 0, 1}},
    // 2^-17: squared 2^-34 = 5.8e-11 < threshold.
    {"below the threshold", {0, 7.62939453125e-06f, 0}, {0, 0, 0}},
    // Float32 step-by-step (tools/order_search): x*x + (y*y + z*z) and
    // (x*x + z*z) + y*y give other bits, and so does dividing each lane by
    // the length instead of multiplying by its reciprocal.
    {"order of the squared length and one reciprocal",
     {6.9f, 0.7f, 8.8f},
     {FromBits(0x3F1DA6C5u), FromBits(0x3D7FE5E3u), FromBits(0x3F49100Eu)}},
    {"NaN component", {kNaN, 1, 1}, {0, 0, 0}},
    {"NaN in the last component", {1, 0, kNaN}, {0, 0, 0}},
    // Squared length overflows to +inf: len = +inf, 1/len = +0, so every
    // component becomes zero rather than the direction of v.
    {"squared length overflows", {1e20f, 0, -0.0f}, {0, 0, -0.0f}},
    {"infinite component", {kInf, 0, 0}, {kNaN, 0, 0}},
};

TEST(Vec3Normalize, ScalesToUnitLengthOrCopiesOrZeroes) {
    for (const NormalizeCase& c : kNormalizeCases) {
        D3DXVECTOR3 out = Sentinel<D3DXVECTOR3>();
        EXPECT_EQ(Vec3Normalize(&out, &c.v), &out) << c.name;
        EXPECT_VEC_BITS(out, c.expected) << c.name;
    }
}

TEST(Vec3Normalize, OutMayBeV) {
    for (const NormalizeCase& c : kNormalizeCases) {
        D3DXVECTOR3 v = c.v;
        EXPECT_EQ(Vec3Normalize(&v, &v), &v) << c.name;
        EXPECT_VEC_BITS(v, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace vop_test
