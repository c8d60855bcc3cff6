// Bit-level float32 checks for the math tests.
//
// Results are compared by their bit patterns wherever the arithmetic is exact
// or its order is fixed, so that a different rounding, a lost sign of zero or
// a reordered sum shows up as a failure. NaN is the one exception: its
// payload is not part of any contract, so an expected NaN matches any NaN.
#ifndef VOP_TESTS_MATH_FLOAT_CHECKS_H
#define VOP_TESTS_MATH_FLOAT_CHECKS_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "math/float_bits.h"
#include "math/vector_math.h"

namespace vop_test {

using vop::Bits;
using vop::FromBits;

// The float32 n units in the last place above (n > 0) or below (n < 0) 1.0.
// Above 1.0 an ulp is 2^-23, below it 2^-24; both are exact bit steps.
inline float OnePlusUlps(int n) { return FromBits(static_cast<std::uint32_t>(0x3F800000 + n)); }

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// epsilon and its neighbours, by bit pattern.
const float kEps = FromBits(0x3727C5ACu);
const float kEpsUp = FromBits(0x3727C5ADu);    // one ulp above epsilon
const float kEpsDown = FromBits(0x3727C5ABu);  // one ulp below epsilon

inline std::string Describe(float f) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.9g (0x%08X)", static_cast<double>(f),
                  static_cast<unsigned>(Bits(f)));
    return buf;
}

inline bool SameFloat(float actual, float expected) {
    if (std::isnan(expected)) {
        return std::isnan(actual);
    }
    return Bits(actual) == Bits(expected);
}

inline ::testing::AssertionResult FloatBitsEq(const char* actual_expr, const char* expected_expr,
                                              float actual, float expected) {
    if (SameFloat(actual, expected)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual_expr << " is " << Describe(actual) << ", "
                                         << expected_expr << " is " << Describe(expected);
}

inline ::testing::AssertionResult VecBitsEq(const char* actual_expr, const char* expected_expr,
                                            const D3DXVECTOR3& actual,
                                            const D3DXVECTOR3& expected) {
    const float a[3] = {actual.x, actual.y, actual.z};
    const float e[3] = {expected.x, expected.y, expected.z};
    const char* names[3] = {"x", "y", "z"};
    bool ok = true;
    std::string diff;
    for (int i = 0; i < 3; ++i) {
        if (!SameFloat(a[i], e[i])) {
            ok = false;
            diff += std::string("\n  ") + names[i] + ": " + Describe(a[i]) + ", expected " +
                    Describe(e[i]);
        }
    }
    if (ok) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual_expr << " differs from " << expected_expr
                                         << diff;
}

inline ::testing::AssertionResult MatBitsEq(const char* actual_expr, const char* expected_expr,
                                            const D3DXMATRIX& actual, const D3DXMATRIX& expected) {
    bool ok = true;
    std::string diff;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (!SameFloat(actual.m[r][c], expected.m[r][c])) {
                ok = false;
                diff += "\n  _" + std::to_string(r + 1) + std::to_string(c + 1) + ": " +
                        Describe(actual.m[r][c]) + ", expected " + Describe(expected.m[r][c]);
            }
        }
    }
    if (ok) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual_expr << " differs from " << expected_expr
                                         << diff;
}

// As MatBitsEq, but +0 and -0 match: for exact results whose zeros get
// their signs from the order of intermediate steps, which the expected
// values (exact rationals) do not carry.
inline ::testing::AssertionResult MatValuesEq(const char* actual_expr, const char* expected_expr,
                                              const D3DXMATRIX& actual,
                                              const D3DXMATRIX& expected) {
    bool ok = true;
    std::string diff;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const float a = actual.m[r][c];
            const float e = expected.m[r][c];
            if (!(a == e || (std::isnan(a) && std::isnan(e)))) {
                ok = false;
                diff += "\n  _" + std::to_string(r + 1) + std::to_string(c + 1) + ": " +
                        Describe(a) + ", expected " + Describe(e);
            }
        }
    }
    if (ok) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << actual_expr << " differs from " << expected_expr
                                         << diff;
}

#define EXPECT_FLOAT_BITS(actual, expected) \
    EXPECT_PRED_FORMAT2(::vop_test::FloatBitsEq, actual, expected)
#define EXPECT_VEC_BITS(actual, expected) \
    EXPECT_PRED_FORMAT2(::vop_test::VecBitsEq, actual, expected)
#define EXPECT_MAT_BITS(actual, expected) \
    EXPECT_PRED_FORMAT2(::vop_test::MatBitsEq, actual, expected)
#define EXPECT_MAT_VALUES(actual, expected) \
    EXPECT_PRED_FORMAT2(::vop_test::MatValuesEq, actual, expected)

// A matrix from sixteen values given row by row.
inline D3DXMATRIX Mat(const float (&rows)[4][4]) {
    D3DXMATRIX m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m.m[r][c] = rows[r][c];
        }
    }
    return m;
}

inline D3DXMATRIX Identity() {
    return Mat({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
}

// Fills an output with a byte pattern that no computation here produces, so
// that a failing call that wrote anything is caught by SameBytes.
template <typename T>
T Sentinel() {
    T value;
    std::memset(&value, 0xA5, sizeof value);
    return value;
}

template <typename T>
bool SameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace vop_test

#endif  // VOP_TESTS_MATH_FLOAT_CHECKS_H
