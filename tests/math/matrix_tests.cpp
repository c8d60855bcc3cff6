// Tests of MatrixMultiply and MatrixInverse.
//
// Products of integer matrices and inverses of integer matrices were
// computed exactly with Python integers and fractions.Fraction; all of them
// are small integers or dyadic fractions, so float32 holds them exactly and
// every intermediate step of the float32 computation is exact too. Values
// marked "Python float32" were computed with Python, rounding each single
// operation to float32 through struct.pack('<f', ...).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "float_checks.h"
#include "math/vector_math.h"

namespace vop_test {
namespace {

using vop::MatrixInverse;
using vop::MatrixMultiply;

constexpr float k2p24 = 16777216.0f;  // 2^24

// ---------------------------------------------------------------- MatrixMultiply

const D3DXMATRIX kA = Mat({{1, 2, 0, -1}, {3, -1, 2, 0}, {0, 1, 1, 2}, {-2, 0, 3, 1}});
const D3DXMATRIX kB = Mat({{2, 0, 1, -1}, {1, 3, 0, 2}, {-1, 2, 1, 0}, {0, 1, -2, 3}});

// Row 1 times column 1 of kOrder is 1 + (-2^24) + 2^24 + 1, exactly 2. In the
// documented grouping (a3*b3 + a1*b1) + (a2*b2 + a4*b4) it is
// (2^24 + 1) + (-2^24 + 1) = 2^24 + (-16777215) = 1, since 2^24 + 1 rounds to
// 2^24 (tie to even). Every other element is a single nonzero term.
const D3DXMATRIX kOrder = Mat({{1, 1, 1, 1}, {-k2p24, 0, 0, 0}, {k2p24, 0, 0, 0}, {1, 0, 0, 0}});

// A matrix from sixteen bit patterns given row by row.
D3DXMATRIX MatFromBits(const std::uint32_t (&rows)[4][4]) {
    D3DXMATRIX m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m.m[r][c] = FromBits(rows[r][c]);
        }
    }
    return m;
}

// Identity with _21 = +inf: 0 * inf is NaN in every row of column 1 but
// row 2, where 1 * inf = inf; zero terms are not skipped.
D3DXMATRIX IdentityWithInf21() {
    D3DXMATRIX m = Identity();
    m._21 = kInf;
    return m;
}

struct ProductCase {
    const char* name;
    D3DXMATRIX a;
    D3DXMATRIX b;
    D3DXMATRIX expected;
};

std::vector<ProductCase> ProductCases() {
    return {
        {"A * B", kA, kB,
         Mat({{4, 5, 3, 0}, {3, 1, 5, -5}, {0, 7, -3, 8}, {-7, 7, -1, 5}})},
        {"B * A", kB, kA,
         Mat({{4, 5, -2, -1}, {6, -1, 12, 1}, {5, -3, 5, 3}, {-3, -3, 9, -1}})},
        {"A * A", kA, kA,
         Mat({{9, 0, 1, -2}, {0, 9, 0, 1}, {-1, 0, 9, 4}, {-4, -1, 6, 9}})},
        {"order of the additions", kOrder, kOrder,
         Mat({{1, 1, 1, 1},
              {-k2p24, -k2p24, -k2p24, -k2p24},
              {k2p24, k2p24, k2p24, k2p24},
              {1, 1, 1, 1}})},
        {"identity * B", Identity(), kB, kB},
        {"A * identity", kA, Identity(), kA},
        {"zero times infinity is not skipped", Identity(), IdentityWithInf21(),
         Mat({{kNaN, 0, 0, 0}, {kInf, 1, 0, 0}, {kNaN, 0, 1, 0}, {kNaN, 0, 0, 1}})},
        // Float32 step-by-step (tools/order_search): each of the fourteen
        // other ways to add the four terms changes some element.
        {"every other grouping differs",
         Mat({{-0.7f, -2.3f, -6.5f, 6.6f}, {-8.9f, 0.1f, 7.2f, -7.5f}, {1, 2.1f, -8.3f, -2.2f}, {3.7f, -0.9f, 4.1f, -6.2f}}),
         Mat({{-4.7f, -7, 0.1f, 7.6f}, {1.6f, 4.9f, -2.1f, 4.4f}, {-7.2f, -3.8f, 3.1f, 4.1f}, {-1.4f, -7.4f, -4.2f, -5.2f}}),
         MatFromBits({{0x4214AE14, 0xC1F4147C, 0xC22C70A3, 0xC298D1EB},
                      {0x3F266680, 0x42B5DC28, 0x4252E147, 0x3FA8F5A0},
                      {0x4275FFFF, 0x424C70A4, 0xC1A66666, 0xC0B7FFFC},
                      {0xC21EAE14, 0xBC23D000, 0x42240A3C, 0x42926B85}})},
    };
}

// Each case is run with out distinct from both inputs, out the same as a,
// and out the same as b; when a and b are equal, also with a and b one
// matrix, with and without out the same matrix too. All give the same bits.
TEST(MatrixMultiply, OutDistinctFromBothInputs) {
    for (const ProductCase& c : ProductCases()) {
        D3DXMATRIX out = Sentinel<D3DXMATRIX>();
        EXPECT_EQ(MatrixMultiply(&out, &c.a, &c.b), &out) << c.name;
        EXPECT_MAT_BITS(out, c.expected) << c.name;
    }
}

TEST(MatrixMultiply, OutIsA) {
    for (const ProductCase& c : ProductCases()) {
        D3DXMATRIX a = c.a;
        EXPECT_EQ(MatrixMultiply(&a, &a, &c.b), &a) << c.name;
        EXPECT_MAT_BITS(a, c.expected) << c.name;
    }
}

TEST(MatrixMultiply, OutIsB) {
    for (const ProductCase& c : ProductCases()) {
        D3DXMATRIX b = c.b;
        EXPECT_EQ(MatrixMultiply(&b, &c.a, &b), &b) << c.name;
        EXPECT_MAT_BITS(b, c.expected) << c.name;
    }
}

TEST(MatrixMultiply, AAndBOneMatrix) {
    for (const ProductCase& c : ProductCases()) {
        if (!SameBytes(c.a, c.b)) {
            continue;
        }
        D3DXMATRIX ab = c.a;
        D3DXMATRIX out = Sentinel<D3DXMATRIX>();
        EXPECT_EQ(MatrixMultiply(&out, &ab, &ab), &out) << c.name;
        EXPECT_MAT_BITS(out, c.expected) << c.name;
        EXPECT_TRUE(SameBytes(ab, c.a)) << c.name;
    }
}

TEST(MatrixMultiply, OutIsBothInputs) {
    for (const ProductCase& c : ProductCases()) {
        if (!SameBytes(c.a, c.b)) {
            continue;
        }
        D3DXMATRIX m = c.a;
        EXPECT_EQ(MatrixMultiply(&m, &m, &m), &m) << c.name;
        EXPECT_MAT_BITS(m, c.expected) << c.name;
    }
}

// ----------------------------------------------------------------- MatrixInverse

// kUnimodular = L * U with L unit lower and U unit upper triangular integer
// matrices: determinant 1, so its inverse (the adjugate) is an integer
// matrix; Python fractions.Fraction gave it, and kUnimodular times it is the
// identity.
const D3DXMATRIX kUnimodular =
    Mat({{1, -1, 2, 0}, {2, -1, 5, -3}, {-1, 4, 2, -7}, {0, -2, -1, 9}});
const D3DXMATRIX kUnimodularInverse =
    Mat({{-121, 55, -12, 9}, {-64, 29, -6, 5}, {29, -13, 3, -2}, {-11, 5, -1, 1}});

// kUnimodular * diag(2, 1, 4, 1): determinant 8, so 1/det = 0.125 exactly
// and the inverse has dyadic entries (Python fractions.Fraction).
const D3DXMATRIX kDet8 = Mat({{2, -1, 8, 0}, {4, -1, 20, -3}, {-2, 4, 8, -7}, {0, -2, -4, 9}});
const D3DXMATRIX kDet8Inverse = Mat({{-60.5f, 27.5f, -6, 4.5f},
                                     {-64, 29, -6, 5},
                                     {7.25f, -3.25f, 0.75f, -0.5f},
                                     {-11, 5, -1, 1}});

// A quarter turn about z (x -> y, y -> -x) followed by a translation by
// (3, -4, 5). By hand: the inverse turns back (the transpose of the 3x3
// block) after translating by -(3, -4, 5) turned back, that is by
// (-3, 4, -5) * transpose = (4, 3, -5).
const D3DXMATRIX kRigid = Mat({{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {3, -4, 5, 1}});
const D3DXMATRIX kRigidInverse = Mat({{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {4, 3, -5, 1}});

// diag(5, 3, 1, 1): det = 15. Python float32: 1/15 = 0x3D888889; the
// cofactor 3 of _11 times it is 0x3E4CCCCE, whereas 3/15 = 1/5 rounds to
// 0x3E4CCCCD; 5 times it is 0x3EAAAAAB; 15 times it is 1. The inverse
// multiplies by the one reciprocal rather than dividing sixteen times.
const D3DXMATRIX kDiag531 = Mat({{5, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
D3DXMATRIX Diag531Inverse() {
    return Mat({{FromBits(0x3E4CCCCEu), 0, 0, 0},
                {0, FromBits(0x3EAAAAABu), 0, 0},
                {0, 0, 1, 0},
                {0, 0, 0, 1}});
}

struct InverseCase {
    const char* name;
    D3DXMATRIX m;
    D3DXMATRIX expected;
    // Compare +0 and -0 as equal: the expected inverse is an exact rational
    // matrix and carries no sign for its zeros.
    bool zeros_unsigned;
};

std::vector<InverseCase> InverseCases() {
    return {
        // Every intermediate of the identity is +0 or 1, so its zeros are +0.
        {"identity", Identity(), Identity(), false},
        {"unimodular integer matrix", kUnimodular, kUnimodularInverse, false},
        {"determinant 8", kDet8, kDet8Inverse, false},
        {"rigid motion", kRigid, kRigidInverse, true},
        {"one reciprocal", kDiag531, Diag531Inverse(), false},
        // Float32 step-by-step (tools/order_search), three matrices between
        // them telling apart from the documented order: the determinant
        // summed from N11 up, in two pairs, or along row 1 of m; each
        // cofactor sum as first - (second -+ third) or as (first +- third) -
        // second; and sixteen divisions by the determinant. Those the first
        // tells apart: the determinant from N11 up and in pairs, the
        // divisions, N11, N13, N22, N33, N34, N41, N42, N44 both ways, N14
        // and N32 as first - (...), N21 and N24 as (...) - second.
        {"inexact, first",
         Mat({{1.7f, -3.7f, -6.7f, -6.7f}, {-6.8f, -8.7f, 2.2f, -7.4f}, {-7.7f, 5.3f, -6.8f, -0.6f}, {-7.5f, 4.3f, -1.2f, 8}}),
         MatFromBits({{0x3D09CBF2, 0xBD659671, 0xBD3E6AC6, 0xBCDE7D82},
                      {0xBE073699, 0xBD2779EA, 0x3E109566, 0xBE0D204F},
                      {0xBE17A690, 0x3D0AA7AD, 0x3CD39CDB, 0xBDB9EB4B},
                      {0x3DA47387, 0xBCD0D7E6, 0xBDECBFFA, 0x3E23D69E}}),
         false},
        // The determinant along row 1; N12, N23 both ways; N21, N24, N31,
        // N43 as first - (...); N14, N32 as (...) - second.
        {"inexact, second",
         Mat({{5.8f, 7, 5.4f, 0.5f}, {-0.9f, -5.7f, -3.8f, -2.9f}, {-5.5f, -7.7f, -7.6f, 8.9f}, {5.8f, 8.4f, 7.3f, -7.7f}}),
         MatFromBits({{0x3E874EA6, 0x3E81588F, 0x3DF9E875, 0x3D8123D7},
                      {0xBE7A33E3, 0xBDB3258D, 0x3F83C5D3, 0x3F9A7EAD},
                      {0x3E532B3A, 0xBE1CF515, 0xBFB9B127, 0xBFCD871A},
                      {0x3E031713, 0xBD4EA51F, 0xBE243A37, 0xBE936B6B}}),
         false},
        // N31 and N43 as (...) - second.
        {"inexact, third",
         Mat({{-3.4f, -1.4f, -7.9f, -7.1f}, {4.6f, -3.8f, 0.7f, 3.6f}, {-1.7f, -2.3f, -0.4f, -6.2f}, {6.1f, -2.3f, -6.7f, 6.4f}}),
         MatFromBits({{0xBF1EBEAC, 0xBF329E81, 0x3F6D6521, 0x3F1A5799},
                      {0xBEE369C6, 0xBF2EF9F6, 0x3F0B8A2F, 0x3ED6EB93},
                      {0xBDB2069A, 0x3CBBCDAC, 0x3D815F10, 0xBD452855},
                      {0x3EAE49B8, 0x3EE30433, 0xBF1F30C8, 0xBEA2C71C}}),
         false},
    };
}

TEST(MatrixInverse, InvertsExactly) {
    for (const InverseCase& c : InverseCases()) {
        D3DXMATRIX out = Sentinel<D3DXMATRIX>();
        EXPECT_EQ(MatrixInverse(&out, &c.m), &out) << c.name;
        if (c.zeros_unsigned) {
            EXPECT_MAT_VALUES(out, c.expected) << c.name;
        } else {
            EXPECT_MAT_BITS(out, c.expected) << c.name;
        }
    }
}

TEST(MatrixInverse, OutMayBeM) {
    for (const InverseCase& c : InverseCases()) {
        D3DXMATRIX m = c.m;
        EXPECT_EQ(MatrixInverse(&m, &m), &m) << c.name;
        if (c.zeros_unsigned) {
            EXPECT_MAT_VALUES(m, c.expected) << c.name;
        } else {
            EXPECT_MAT_BITS(m, c.expected) << c.name;
        }
    }
}

// The product of a matrix and its computed inverse, both exact here, is the
// identity: a check of the inverse through MatrixMultiply, not through the
// cofactor table.
TEST(MatrixInverse, TimesTheMatrixIsTheIdentity) {
    for (const D3DXMATRIX& m : {kUnimodular, kDet8}) {
        D3DXMATRIX inverse;
        ASSERT_NE(MatrixInverse(&inverse, &m), nullptr);
        D3DXMATRIX product;
        MatrixMultiply(&product, &m, &inverse);
        EXPECT_MAT_VALUES(product, Identity());
        MatrixMultiply(&product, &inverse, &m);
        EXPECT_MAT_VALUES(product, Identity());
    }
}

D3DXMATRIX Diagonal(float d) {
    return Mat({{d, 0, 0, 0}, {0, d, 0, 0}, {0, 0, d, 0}, {0, 0, 0, d}});
}

struct SingularCase {
    const char* name;
    D3DXMATRIX m;
};

TEST(MatrixInverse, FailsWhenTheReciprocalOfTheDeterminantIsNotFinite) {
    D3DXMATRIX zero_row = kUnimodular;
    zero_row._31 = zero_row._32 = zero_row._33 = zero_row._34 = 0.0f;
    D3DXMATRIX zero_column = kUnimodular;
    zero_column._12 = zero_column._22 = zero_column._32 = zero_column._42 = 0.0f;
    D3DXMATRIX equal_rows = kUnimodular;
    equal_rows._41 = equal_rows._21;
    equal_rows._42 = equal_rows._22;
    equal_rows._43 = equal_rows._23;
    equal_rows._44 = equal_rows._24;
    D3DXMATRIX nan_element = kUnimodular;
    nan_element._23 = kNaN;

    const SingularCase cases[] = {
        {"row of zeros", zero_row},
        {"column of zeros", zero_column},
        {"two equal rows", equal_rows},
        {"all zeros", Diagonal(0.0f)},
        // det = 1e-40 (subnormal); 1/det = 1e40 overflows to +inf.
        {"determinant too small for its reciprocal", Diagonal(1e-10f)},
        {"NaN element", nan_element},
    };
    for (const SingularCase& c : cases) {
        const D3DXMATRIX sentinel = Sentinel<D3DXMATRIX>();
        D3DXMATRIX out = sentinel;
        EXPECT_EQ(MatrixInverse(&out, &c.m), nullptr) << c.name;
        EXPECT_TRUE(SameBytes(out, sentinel)) << c.name << ": out was written";

        D3DXMATRIX in_place = c.m;
        EXPECT_EQ(MatrixInverse(&in_place, &in_place), nullptr) << c.name;
        EXPECT_TRUE(SameBytes(in_place, c.m)) << c.name << ": m was written in place";
    }
}

TEST(MatrixInverse, SmallDeterminantWithFiniteReciprocalSucceeds) {
    // det = 1e-36 and 1/det = 1e36 fits in float32: the inverse is about
    // diag(1e9), within a few roundings.
    const D3DXMATRIX m = Diagonal(1e-9f);
    D3DXMATRIX out;
    ASSERT_EQ(MatrixInverse(&out, &m), &out);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(out.m[i][i], 1e9, 1e9 * 1e-6) << "_" << i + 1 << i + 1;
    }
}

// A determinant that overflows to +inf has the reciprocal +0: multiplying
// by it would give a zero matrix, no inverse at all, so the call fails and
// leaves out as it was.
TEST(MatrixInverse, OverflowedDeterminantFails) {
    const D3DXMATRIX m = Diagonal(1e10f);  // cofactors 1e30, det 1e40 -> +inf
    const D3DXMATRIX sentinel = Sentinel<D3DXMATRIX>();
    D3DXMATRIX out = sentinel;
    EXPECT_EQ(MatrixInverse(&out, &m), nullptr);
    EXPECT_TRUE(SameBytes(out, sentinel));
    // Just inside the range: det = 1e36 for diag(1e9), whose inverse diag(1e-9) is found.
    const D3DXMATRIX n = Diagonal(1e9f);
    ASSERT_EQ(MatrixInverse(&out, &n), &out);
    EXPECT_GT(out._11, 0.0f);
    EXPECT_EQ(out._12, 0.0f);
}

}  // namespace
}  // namespace vop_test
