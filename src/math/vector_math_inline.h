// The math of vector_math.h as inline functions, for callers who want them
// inlined: vop::inlined::Vec3Normalize and so on take the same arguments,
// follow the same conventions and give the same bits as the functions of
// vector_math.h, which are these very functions compiled out of line. The
// module's operations call them here, so that an evaluation pays no call
// for its math and keeps its values in registers.
//
// Every function reads its inputs into locals, computes, then writes its
// output, so that the output may be any of the inputs (the SSE2 Vec3Lerp
// writes x and y before it reads z, which writing them does not touch). The order of every
// float32 operation is part of the contract and is written out term by
// term; callers must build with -ffp-contract=off, as the module does, so
// that no multiply-add is fused.
//
// With SSE2 (every x86-64 build, and 32-bit x86 built with -msse2
// -mfpmath=sse) the transforms, the normalisation, the product, the inverse
// and the plane-line intersection run four lanes at once. Each lane computes
// one element with exactly the operations of the scalar formula, in the same
// order, so the results are the same bits; only independent elements share
// an instruction. The scalar forms are the reference and the build for other
// targets (VOP_MATH_SCALAR selects them anywhere; the tests run both). The
// two forms live in inline namespaces of their own names, so that a program
// may hold both without mixing them up.
#ifndef VOP_MATH_VECTOR_MATH_INLINE_H
#define VOP_MATH_VECTOR_MATH_INLINE_H

#include <cmath>
#include <cstdint>
#include <cstring>

#include "math/float_bits.h"
#include "math/vector_math.h"

#if defined(__SSE2__) && !defined(VOP_MATH_SCALAR)
#include <emmintrin.h>
#define VOP_MATH_SSE2 1
#else
#define VOP_MATH_SSE2 0
#endif

namespace vop {
namespace inlined {
#if VOP_MATH_SSE2
inline namespace sse2 {
#else
inline namespace scalar {
#endif

namespace detail {

// epsilon: the float32 nearest to 1e-5.
inline float Epsilon() { return FromBits(0x3727C5ACu); }

// Squared-length threshold of Vec3Normalize: epsilon * epsilon in float32,
// 9.9999994e-11.
inline float LengthSqThreshold() { return FromBits(0x2EDBE6FEu); }

// d lies in [-epsilon, epsilon], -epsilon (0xB727C5AC) being the exact
// negation of epsilon: the same test as -epsilon <= d && d <= epsilon, false
// for a NaN or an infinite d, true for both zeros, in one comparison.
inline bool InEpsilon(float d) { return std::fabs(d) <= Epsilon(); }

// WithinEpsilon(w, 1.0f) as one unsigned range test on the bits of w. For w
// in [0.5, 2] the difference w - 1 is exact, so the test holds exactly for
// the w with 1 - epsilon <= w <= 1 + epsilon: the floats 0x3F7FFF59 (1 - 167
// ulps of 2^-24) to 0x3F800053 (1 + 83 ulps of 2^-23). Every other w fails
// it, negative w, infinities and NaN included, as it fails WithinEpsilon
// (the two agree on all 2^32 bit patterns).
constexpr std::uint32_t kNearOneLow = 0x3F7FFF59u;
constexpr std::uint32_t kNearOneHigh = 0x3F800053u;
inline bool NearOne(float w) { return Bits(w) - kNearOneLow <= kNearOneHigh - kNearOneLow; }

// f is finite and not subnormal or zero: one unsigned range test on the
// bits of |f|, 0x00800000 (FLT_MIN) to 0x7F7FFFFF (FLT_MAX).
inline bool IsNormal(float f) { return (Bits(f) & 0x7FFFFFFFu) - 0x00800000u < 0x7F800000u - 0x00800000u; }

#if VOP_MATH_SSE2

inline __m128 LoadRow(const D3DXMATRIX* m, int row) { return _mm_loadu_ps(&m->m[row][0]); }
inline void StoreRow(D3DXMATRIX* m, int row, __m128 v) { _mm_storeu_ps(&m->m[row][0], v); }

// (a[i0], a[i1], b[i2], b[i3]).
template <int i0, int i1, int i2, int i3>
inline __m128 Pick(__m128 a, __m128 b) {
    return _mm_shuffle_ps(a, b, _MM_SHUFFLE(i3, i2, i1, i0));
}
// (a[i0], a[i1], a[i2], a[i3]): pshufd, which needs no copy of a first.
template <int i0, int i1, int i2, int i3>
inline __m128 Lanes(__m128 a) {
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(a), _MM_SHUFFLE(i3, i2, i1, i0)));
}
template <int i>
inline __m128 Splat(__m128 a) {
    return Lanes<i, i, i, i>(a);
}

// v, computed here. GCC otherwise moves a value used once to the place of
// its use when it translates the function, whatever the order of the
// source, and allocates registers in that order: a product whose operands
// end with it is then formed late, and the operands stay live until it is.
// An empty asm statement takes v and gives it back unchanged: the same
// bits, no instruction, and the value made where the source makes it.
inline __m128 Here(__m128 v) {
#if defined(__GNUC__) && !defined(__clang__)
    asm("" : "+x"(v));
#endif
    return v;
}

// (x, y, z, 0), reading the twelve bytes of v and nothing beyond.
inline __m128 LoadVec3(const D3DXVECTOR3* v) {
    const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v->x)));
    return _mm_movelh_ps(xy, _mm_load_ss(&v->z));
}

// Stores lanes 0 to 2, nothing beyond the vector.
inline void StoreVec3(D3DXVECTOR3* out, __m128 v) {
    _mm_storel_pi(reinterpret_cast<__m64*>(&out->x), v);
    _mm_store_ss(&out->z, _mm_movehl_ps(v, v));
}

// How a function reads its vector and puts lanes 0 to 2 of its result into
// the vector it makes: the functions of the D3DX shape read v from memory
// with one 8-byte and one 4-byte load and store likewise (InMemory); the
// value forms take each component as it comes and give the result as a
// value (AsValue), which leaves a vector that comes and goes in registers
// (as a getter returns it and as it is returned) in them: no store and
// reload on the way. The same bits either way.
struct InMemory {
    // x, y and z, each in every lane.
    static void Spread(const D3DXVECTOR3* v, __m128* x, __m128* y, __m128* z) {
        const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v->x)));
        *x = Splat<0>(xy);
        *y = Splat<1>(xy);
        *z = Splat<0>(_mm_load_ss(&v->z));
    }
    static void Put(D3DXVECTOR3* out, __m128 v) { StoreVec3(out, v); }
};
struct AsValue {
    // x and y taken as the one eight-byte value a vector's first two
    // components are passed and returned in (a register on x86-64), z alone:
    // spread from the registers, not through a copy in memory.
    static void Spread(const D3DXVECTOR3* v, __m128* x, __m128* y, __m128* z) {
        double first;
        std::memcpy(&first, &v->x, sizeof first);
        const __m128 xy = _mm_castpd_ps(_mm_set_sd(first));
        *x = Splat<0>(xy);
        *y = Splat<1>(xy);
        *z = _mm_set1_ps(v->z);
    }
    // Through a local array, which the compiler keeps in the register: lanes
    // 0 and 1 are returned as they are, lane 2 moved down.
    static void Put(D3DXVECTOR3* out, __m128 v) {
        float lanes[4];
        _mm_storeu_ps(lanes, v);
        *out = D3DXVECTOR3{lanes[0], lanes[1], lanes[2]};
    }
};

// Lane j: ((x*_1j + y*_2j) + z*_3j), the three row terms of every
// transform; lane 3 is the column-4 sum (w's first three terms).
template <class Io>
inline __m128 RowCombination(const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    __m128 x, y, z;
    Io::Spread(v, &x, &y, &z);
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, LoadRow(m, 0)), _mm_mul_ps(y, LoadRow(m, 1))),
                      _mm_mul_ps(z, LoadRow(m, 2)));
}

#else  // !VOP_MATH_SSE2

// The scalar forms read and store component by component whichever way is
// asked for.
struct InMemory {};
struct AsValue {};

// Element (r, c) of m, both counted from 1; all matrix access goes through
// the m[4][4] member of the union.
inline float At(const D3DXMATRIX* m, int r, int c) { return m->m[r - 1][c - 1]; }

// One element of a product: (a3*b3 + a1*b1) + (a2*b2 + a4*b4), the terms of
// k = 3 and 1 summed first, then those of k = 2 and 4, then the two sums.
inline float ProductElement(float a1, float a2, float a3, float a4, float b1, float b2, float b3, float b4) {
    return (a3 * b3 + a1 * b1) + (a2 * b2 + a4 * b4);
}

// out = a * b row by row: row i of a is read, then row i of out is
// computed and written. out may be a (writing row i overwrites only the row
// of a already read) but not b.
inline void MultiplyByRows(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    for (int i = 0; i < 4; ++i) {
        const float a1 = a->m[i][0];
        const float a2 = a->m[i][1];
        const float a3 = a->m[i][2];
        const float a4 = a->m[i][3];
        float row[4];
        for (int j = 0; j < 4; ++j) {
            row[j] = ProductElement(a1, a2, a3, a4, b->m[0][j], b->m[1][j], b->m[2][j], b->m[3][j]);
        }
        for (int j = 0; j < 4; ++j) {
            out->m[i][j] = row[j];
        }
    }
}

// out = a * b column by column: column j of b is read, then column j of out
// is computed and written. For out the same matrix as b (writing column j
// overwrites only the column of b already read); out must not be a.
inline void MultiplyByColumns(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
    for (int j = 0; j < 4; ++j) {
        const float b1 = b->m[0][j];
        const float b2 = b->m[1][j];
        const float b3 = b->m[2][j];
        const float b4 = b->m[3][j];
        float col[4];
        for (int i = 0; i < 4; ++i) {
            col[i] = ProductElement(a->m[i][0], a->m[i][1], a->m[i][2], a->m[i][3], b1, b2, b3, b4);
        }
        for (int i = 0; i < 4; ++i) {
            out->m[i][j] = col[i];
        }
    }
}

#endif  // VOP_MATH_SSE2

}  // namespace detail

inline bool WithinEpsilon(float a, float b) {
    const float d = a - b;
    // Both bounds inclusive; every comparison with NaN is false, so a NaN d
    // fails, and an infinite d fails the bound on its side.
    return detail::InEpsilon(d);
}

inline float Vec3LengthSq(const D3DXVECTOR3* v) {
    const float x = v->x;
    const float y = v->y;
    const float z = v->z;
    return (x * x + y * y) + z * z;  // x and y first, then z
}

inline D3DXVECTOR3 Vec3Divide(const D3DXVECTOR3* v, float s) {
    const float x = v->x;
    const float y = v->y;
    const float z = v->z;
    const float r = 1.0f / s;  // one division; s = 0 gives an infinite r
    return D3DXVECTOR3{x * r, y * r, z * r};
}

inline D3DXVECTOR3* Vec3DivideInPlace(D3DXVECTOR3* v, float s) {
    *v = Vec3Divide(v, s);
    return v;
}

// (b - a) * s + a, not a*(1 - s) + b*s: s = 1 need not give b exactly.
inline D3DXVECTOR3* Vec3Lerp(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b, float s) {
#if VOP_MATH_SSE2
    // x and y in two lanes, with s spread to every lane of a register of its
    // own (lanes 2 and 3 of the others are zero), then z alone, which takes
    // s as it comes; stored in that order, the lower address first. z is read
    // after x and y are written: out may be a or b, whose z that does not
    // touch, and the compiler then keeps the two stores in that order.
    using namespace detail;
    const __m128 axy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&a->x)));
    const __m128 bxy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&b->x)));
    const __m128 sv = _mm_set1_ps(s);
    _mm_storel_pi(reinterpret_cast<__m64*>(&out->x), _mm_add_ps(_mm_mul_ps(_mm_sub_ps(bxy, axy), sv), axy));
    const float az = a->z;
    const float bz = b->z;
    out->z = (bz - az) * s + az;
    return out;
#else
    const float ax = a->x;
    const float ay = a->y;
    const float az = a->z;
    const float bx = b->x;
    const float by = b->y;
    const float bz = b->z;
    out->x = (bx - ax) * s + ax;
    out->y = (by - ay) * s + ay;
    out->z = (bz - az) * s + az;
    return out;
#endif
}

namespace detail {

template <class Io>
inline D3DXVECTOR3* Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
#if VOP_MATH_SSE2
    const __m128 xyz = LoadVec3(v);
    const __m128 squares = _mm_mul_ps(xyz, xyz);
    // Lane 0: (x*x + y*y) + z*z, Vec3LengthSq.
    const __m128 qv = _mm_add_ss(_mm_add_ss(squares, Splat<1>(squares)), Splat<2>(squares));
    const float q = _mm_cvtss_f32(qv);
    // The short-length test first: its range (q at or below the threshold,
    // or NaN) and the unit-length range [1 - epsilon, 1 + epsilon] do not
    // meet, so the order of the two tests changes no result, and a q below
    // 1 then leaves the unit-length range after one comparison.
    // Written as !(q > threshold) so that a NaN q also gives zero.
    if (!(q > LengthSqThreshold())) {
        *out = D3DXVECTOR3{0.0f, 0.0f, 0.0f};
        return out;
    }
    if (q >= FromBits(kNearOneLow) && q <= FromBits(kNearOneHigh)) {  // WithinEpsilon(q, 1)
        // Already unit length within tolerance: a plain copy, no rescaling,
        // and no write at all when out is v.
        if (out != v) {
            Io::Put(out, xyz);
        }
        return out;
    }
    // An overflowed q (+inf) gives len = +inf and 1/len = 0, so the result is
    // zero (or NaN for an infinite component), not a unit vector.
    // Vec3Divide(v, len): one division, 1 / len, then three products.
    const __m128 r = _mm_div_ss(_mm_set_ss(1.0f), _mm_sqrt_ss(qv));
    Io::Put(out, _mm_mul_ps(xyz, Splat<0>(r)));
    return out;
#else
    const float x = v->x;
    const float y = v->y;
    const float z = v->z;
    const float q = (x * x + y * y) + z * z;  // Vec3LengthSq
    if (WithinEpsilon(q, 1.0f)) {
        // Already unit length within tolerance: a plain copy, no rescaling,
        // and no write at all when out is v.
        if (out != v) {
            *out = D3DXVECTOR3{x, y, z};
        }
        return out;
    }
    // Written as !(q > threshold) so that a NaN q also gives zero.
    if (!(q > LengthSqThreshold())) {
        *out = D3DXVECTOR3{0.0f, 0.0f, 0.0f};
        return out;
    }
    // An overflowed q (+inf) gives len = +inf and 1/len = 0, so the result is
    // zero (or NaN for an infinite component), not a unit vector.
    const float len = std::sqrt(q);
    *out = Vec3Divide(v, len);  // v times the float32 reciprocal of len
    return out;
#endif
}

template <class Io>
inline D3DXVECTOR3* TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
#if VOP_MATH_SSE2
    // Lanes x', y', z', w: ((x*_1j + y*_2j) + z*_3j) + _4j.
    __m128 p = _mm_add_ps(RowCombination<Io>(v, m), LoadRow(m, 3));
    const __m128 w = Splat<3>(p);
    if (!NearOne(_mm_cvtss_f32(w))) {  // WithinEpsilon(w, 1)
        // Vec3DivideInPlace: one division, 1 / w, in every lane, then products.
        p = _mm_mul_ps(p, _mm_div_ps(_mm_set1_ps(1.0f), w));
    }
    Io::Put(out, p);
#else
    const float x = v->x;
    const float y = v->y;
    const float z = v->z;
    // Each sum runs x, y, z, then the row-4 term.
    D3DXVECTOR3 p{((x * At(m, 1, 1) + y * At(m, 2, 1)) + z * At(m, 3, 1)) + At(m, 4, 1),
                  ((x * At(m, 1, 2) + y * At(m, 2, 2)) + z * At(m, 3, 2)) + At(m, 4, 2),
                  ((x * At(m, 1, 3) + y * At(m, 2, 3)) + z * At(m, 3, 3)) + At(m, 4, 3)};
    const float w = ((x * At(m, 1, 4) + y * At(m, 2, 4)) + z * At(m, 3, 4)) + At(m, 4, 4);
    // No divide when w is within epsilon of 1. w = 0 is not special: 1/w is
    // infinite, nonzero components become infinities and zeros NaN.
    if (!WithinEpsilon(w, 1.0f)) {
        Vec3DivideInPlace(&p, w);
    }
    *out = p;
#endif
    return out;
}

template <class Io>
inline D3DXVECTOR3* TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
#if VOP_MATH_SSE2
    // Lanes 0 to 2 are the result; lane 3 (column 4) is dropped, so nothing
    // of row 4 or column 4 reaches it.
    Io::Put(out, RowCombination<Io>(v, m));
#else
    const float x = v->x;
    const float y = v->y;
    const float z = v->z;
    // Upper-left 3x3 only; row 4 and column 4 are never read.
    const D3DXVECTOR3 n{(x * At(m, 1, 1) + y * At(m, 2, 1)) + z * At(m, 3, 1),
                        (x * At(m, 1, 2) + y * At(m, 2, 2)) + z * At(m, 3, 2),
                        (x * At(m, 1, 3) + y * At(m, 2, 3)) + z * At(m, 3, 3)};
    *out = n;
#endif
    return out;
}

}  // namespace detail

inline D3DXVECTOR3* Vec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v) {
    return detail::Normalize<detail::InMemory>(out, v);
}

inline D3DXVECTOR3* Vec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    return detail::TransformCoord<detail::InMemory>(out, v, m);
}

inline D3DXVECTOR3* Vec3TransformNormal(D3DXVECTOR3* out, const D3DXVECTOR3* v, const D3DXMATRIX* m) {
    return detail::TransformNormal<detail::InMemory>(out, v, m);
}

// Value forms of the three: the same computations, the vector returned,
// for callers that keep it in registers.
//
// The normalisation of a vector that comes in registers (the value a
// getter returned) is computed one component at a time, as the scalar form
// does: the same operations in the same order, without packing the
// components into one register first, which lengthens the chain of
// dependent steps that an evaluation waits for, and for no fewer
// instructions (bench/README.md measures both). Each outcome sets the three
// components, which are returned once, so that the compiler keeps them in
// the registers they are returned in.
inline D3DXVECTOR3 Vec3Normalized(const D3DXVECTOR3& v) {
    float x = v.x;
    float y = v.y;
    float z = v.z;
    const float lengthSq = (x * x + y * y) + z * z;
    // The two tests in either order, as in Vec3Normalize: their ranges do
    // not meet.
    if (!(lengthSq > detail::LengthSqThreshold())) {
        x = 0.0f;
        y = 0.0f;
        z = 0.0f;
#if VOP_MATH_SSE2
    } else if (!detail::NearOne(lengthSq)) {  // WithinEpsilon(lengthSq, 1)
        // Vec3Divide(v, len). The square root instruction: the library's
        // sqrtf also tests for a negative argument, which the threshold has
        // ruled out.
        const float reciprocal = _mm_cvtss_f32(_mm_div_ss(_mm_set_ss(1.0f), _mm_sqrt_ss(_mm_set1_ps(lengthSq))));
#else
    } else if (!WithinEpsilon(lengthSq, 1.0f)) {
        const float reciprocal = 1.0f / std::sqrt(lengthSq);  // Vec3Divide(v, len)
#endif
        x = x * reciprocal;
        y = y * reciprocal;
        z = z * reciprocal;
    }
    return D3DXVECTOR3{x, y, z};
}

inline D3DXVECTOR3 Vec3TransformedCoord(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    detail::TransformCoord<detail::AsValue>(&out, &v, &m);
    return out;
}

inline D3DXVECTOR3 Vec3TransformedNormal(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    detail::TransformNormal<detail::AsValue>(&out, &v, &m);
    return out;
}

inline D3DXMATRIX* MatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) {
#if VOP_MATH_SSE2
    using namespace detail;
    // Row i of out, lane j: (a_i3*b_3j + a_i1*b_1j) + (a_i2*b_2j + a_i4*b_4j).
    // All of b is read into registers before anything is written, and row i
    // of a just before row i of out, so out may be a, b or both: with out
    // = b the registers keep b (as the column-by-column order keeps it in the
    // scalar form), with out = a = b they are the copy of b. No operand is
    // copied in memory.
    const __m128 b1 = LoadRow(b, 0);
    const __m128 b2 = LoadRow(b, 1);
    const __m128 b3 = LoadRow(b, 2);
    const __m128 b4 = LoadRow(b, 3);
    const auto row = [&](int i) {
        const __m128 ai = LoadRow(a, i);
        const __m128 first = _mm_add_ps(_mm_mul_ps(Splat<2>(ai), b3), _mm_mul_ps(Splat<0>(ai), b1));
        const __m128 second = _mm_add_ps(_mm_mul_ps(Splat<1>(ai), b2), _mm_mul_ps(Splat<3>(ai), b4));
        StoreRow(out, i, _mm_add_ps(first, second));
    };
    row(0);
    row(1);
    row(2);
    row(3);
    return out;
#else
    if (out == b) {
        if (out == a) {
            // out, a and b all one matrix: b is copied so that it survives the
            // row-by-row writes; the only case that copies an operand.
            const D3DXMATRIX copy = *b;
            detail::MultiplyByRows(out, a, &copy);
        } else {
            detail::MultiplyByColumns(out, a, b);
        }
    } else {
        detail::MultiplyByRows(out, a, b);
    }
    return out;
#endif
}

inline D3DXMATRIX* MatrixInverse(D3DXMATRIX* out, const D3DXMATRIX* m) {
#if VOP_MATH_SSE2
    using namespace detail;
    // The scalar form below, four elements at a time, laid out so that every
    // vector an element's formula reads is one shuffle of the rows (or of
    // three vectors of minors), and most of them serve several formulas.
    //
    // Element _ij of row i in 1..2 and element _(i+2)j of row i + 2 are
    // computed side by side: they read the same minors of the same two rows
    // of m (P for the first, Q for the second) and elements of the same rows
    // of m (columns 2 and 4 for i = 1, columns 1 and 3 for i = 2). Each group
    // below holds two such pairs whose sums end alike (an addition or a
    // subtraction), so that the group takes one instruction of each step.
    //
    // The statements run in the order of the work, which is also the order
    // in which the compiler allocates registers: each vector is made just
    // before its first use and read for the last time as early as the
    // formulas allow (the products of a cofactor sum may be formed in any
    // order, its sums run as written), so that few enough vectors are live
    // at once for all of them to stay in the sixteen registers of x86-64
    // (Here() keeps the compiler to that order where it would not). Nothing
    // is spilled to the stack; m is read once, row by row, and the
    // determinant reads its four elements of column 1 from m again.
    //
    // Columns 1 and 3 (e) and 2 and 4 (o) of two rows a, c: eac = (_a1, _a3,
    // _c1, _c3), oac = (_a2, _a4, _c2, _c4). The minors of two pairs of rows
    // (a, b) and (c, d), eac * obd - ebd * oac, are (Q_ab, P_ab, Q_cd, P_cd),
    // each lane _a1*_b2 - _b1*_a2 or _a3*_b4 - _b3*_a4 as written.
    const __m128 r1 = LoadRow(m, 0);
    const __m128 r2 = LoadRow(m, 1);
    const __m128 e12 = Pick<0, 2, 0, 2>(r1, r2);
    const __m128 o12 = Pick<1, 3, 1, 3>(r1, r2);
    const __m128 r3 = LoadRow(m, 2);
    const __m128 e23 = Pick<0, 2, 0, 2>(r2, r3);
    const __m128 o23 = Pick<1, 3, 1, 3>(r2, r3);
    const __m128 q12p12q23p23 = _mm_sub_ps(_mm_mul_ps(e12, o23), _mm_mul_ps(e23, o12));
    const __m128 r4 = LoadRow(m, 3);
    const __m128 e44 = Lanes<0, 2, 0, 2>(r4);
    const __m128 o44 = Lanes<1, 3, 1, 3>(r4);
    const __m128 q24p24q34p34 = _mm_sub_ps(_mm_mul_ps(e23, o44), _mm_mul_ps(e44, o23));

    // The cofactor sums, (X*A - Y*B) + Z*C or (X*A - Y*B) - Z*C, with the
    // minors as they read them, (P_ab, Q_ab, P_cd, Q_cd). The products of
    // the sums of rows 1 and 3 of the inverse's columns 3 and 1 (n13..,
    // n23..) by the minors of rows (1, 2), (2, 3), (2, 4) and (3, 4) come
    // first, before the minors of rows (1, 3) and (1, 4): they end o12, o44,
    // e12 and e44, and row 1 of m is kept as it is until then.
    const __m128 m24m34 = Lanes<1, 0, 3, 2>(q24p24q34p34);
    const __m128 m12m23 = Lanes<1, 0, 3, 2>(q12p12q23p23);
    const __m128 n13First = Here(_mm_mul_ps(m24m34, o12));
    const __m128 n13Third = Here(_mm_mul_ps(m12m23, o44));
    const __m128 n23Second = Here(_mm_mul_ps(m12m23, e44));
    const __m128 n23Third = Here(_mm_mul_ps(m24m34, e12));
    const __m128 e34 = Pick<0, 2, 0, 2>(r3, r4);
    const __m128 o34 = Pick<1, 3, 1, 3>(r3, r4);
    const __m128 e11 = Lanes<0, 2, 0, 2>(r1);
    const __m128 o11 = Lanes<1, 3, 1, 3>(r1);
    const __m128 q13p13q14p14 = _mm_sub_ps(_mm_mul_ps(e11, o34), _mm_mul_ps(e34, o11));
    const __m128 m14m24 = Pick<3, 2, 1, 0>(q13p13q14p14, q24p24q34p34);
    const __m128 n13n33n11n31 = _mm_add_ps(_mm_sub_ps(n13First, _mm_mul_ps(m14m24, o23)), n13Third);
    const __m128 n23n43n21n41 = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(m14m24, e23), n23Second), n23Third);
    const __m128 m13m14 = Lanes<1, 0, 3, 2>(q13p13q14p14);
    const __m128 m12m13 = Pick<1, 0, 1, 0>(q12p12q23p23, q13p13q14p14);
    const __m128 m23m34 = Pick<3, 2, 3, 2>(q12p12q23p23, q24p24q34p34);
    const __m128 n14n34n12n32 =
        _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(m13m14, o23), _mm_mul_ps(m12m13, o34)), _mm_mul_ps(m23m34, o11));
    const __m128 n24n44n22n42 =
        _mm_add_ps(_mm_sub_ps(_mm_mul_ps(m23m34, e11), _mm_mul_ps(m13m14, e23)), _mm_mul_ps(m12m13, e34));

    // det = ((N14*_41 + N13*_31) + N12*_21) + N11*_11, the first two terms
    // from lane 0, where they are ready first; the elements of m straight
    // from memory (m is not written before the end).
    const float n13 = _mm_cvtss_f32(n13n33n11n31);
    const float n14 = _mm_cvtss_f32(n14n34n12n32);
    const float n11 = _mm_cvtss_f32(_mm_movehl_ps(n13n33n11n31, n13n33n11n31));
    const float n12 = _mm_cvtss_f32(_mm_movehl_ps(n14n34n12n32, n14n34n12n32));
    const float det = ((n14 * m->m[3][0] + n13 * m->m[2][0]) + n12 * m->m[1][0]) + n11 * m->m[0][0];
    const float r = 1.0f / det;
    // The two tests of the scalar form, r finite and det finite. A normal
    // det (finite, at least FLT_MIN in magnitude) passes both, whatever the
    // rounding of r: |r| is then at most 2^126. That is told from det's bits
    // alone, before the division ends; only a zero, subnormal, infinite or
    // NaN det waits for r (a subnormal det may have a finite reciprocal, or
    // none where the processor takes subnormal inputs for zero).
    if (!IsNormal(det) && (!std::isfinite(r) || !std::isfinite(det))) {
        return nullptr;
    }
    // Rows 1 and 3 of the inverse from the halves (N13 N14 | N33 N34) and
    // (N11 N12 | N31 N32), rows 2 and 4 likewise.
    const __m128 rv = _mm_set1_ps(r);
    const __m128 n13n14n33n34 = _mm_unpacklo_ps(n13n33n11n31, n14n34n12n32);
    const __m128 n11n12n31n32 = _mm_unpackhi_ps(n13n33n11n31, n14n34n12n32);
    const __m128 n23n24n43n44 = _mm_unpacklo_ps(n23n43n21n41, n24n44n22n42);
    const __m128 n21n22n41n42 = _mm_unpackhi_ps(n23n43n21n41, n24n44n22n42);
    StoreRow(out, 0, _mm_mul_ps(_mm_movelh_ps(n11n12n31n32, n13n14n33n34), rv));
    StoreRow(out, 1, _mm_mul_ps(_mm_movelh_ps(n21n22n41n42, n23n24n43n44), rv));
    StoreRow(out, 2, _mm_mul_ps(_mm_movehl_ps(n13n14n33n34, n11n12n31n32), rv));
    StoreRow(out, 3, _mm_mul_ps(_mm_movehl_ps(n23n24n43n44, n21n22n41n42), rv));
    return out;
#else
    using detail::At;
    // All of m is read before anything is written, so out may be m.
    const float m11 = At(m, 1, 1), m12 = At(m, 1, 2), m13 = At(m, 1, 3), m14 = At(m, 1, 4);
    const float m21 = At(m, 2, 1), m22 = At(m, 2, 2), m23 = At(m, 2, 3), m24 = At(m, 2, 4);
    const float m31 = At(m, 3, 1), m32 = At(m, 3, 2), m33 = At(m, 3, 3), m34 = At(m, 3, 4);
    const float m41 = At(m, 4, 1), m42 = At(m, 4, 2), m43 = At(m, 4, 3), m44 = At(m, 4, 4);

    // 2x2 minors of columns 3 and 4 (P) and of columns 1 and 2 (Q), rows a < b:
    // P_ab = _a3*_b4 - _b3*_a4, Q_ab = _a1*_b2 - _b1*_a2.
    const float p12 = m13 * m24 - m23 * m14;
    const float p13 = m13 * m34 - m33 * m14;
    const float p14 = m13 * m44 - m43 * m14;
    const float p23 = m23 * m34 - m33 * m24;
    const float p24 = m23 * m44 - m43 * m24;
    const float p34 = m33 * m44 - m43 * m34;
    const float q12 = m11 * m22 - m21 * m12;
    const float q13 = m11 * m32 - m31 * m12;
    const float q14 = m11 * m42 - m41 * m12;
    const float q23 = m21 * m32 - m31 * m22;
    const float q24 = m21 * m42 - m41 * m22;
    const float q34 = m31 * m42 - m41 * m32;

    // Cofactor sums: nij becomes element _ij of the inverse. Each is
    // (first - second) followed by the third term, in the order written.
    const float n11 = (p34 * m22 - p24 * m32) + p23 * m42;
    const float n12 = (p14 * m32 - p13 * m42) - p34 * m12;
    const float n13 = (p24 * m12 - p14 * m22) + p12 * m42;
    const float n14 = (p13 * m22 - p12 * m32) - p23 * m12;
    const float n21 = (p24 * m31 - p23 * m41) - p34 * m21;
    const float n22 = (p34 * m11 - p14 * m31) + p13 * m41;
    const float n23 = (p14 * m21 - p12 * m41) - p24 * m11;
    const float n24 = (p23 * m11 - p13 * m21) + p12 * m31;
    const float n31 = (q34 * m24 - q24 * m34) + q23 * m44;
    const float n32 = (q14 * m34 - q13 * m44) - q34 * m14;
    const float n33 = (q24 * m14 - q14 * m24) + q12 * m44;
    const float n34 = (q13 * m24 - q12 * m34) - q23 * m14;
    const float n41 = (q24 * m33 - q23 * m43) - q34 * m23;
    const float n42 = (q34 * m13 - q14 * m33) + q13 * m43;
    const float n43 = (q14 * m23 - q12 * m43) - q24 * m13;
    const float n44 = (q23 * m13 - q13 * m23) + q12 * m33;

    // Expansion along column 1 of m, from row 4 up to row 1.
    const float det = ((n14 * m41 + n13 * m31) + n12 * m21) + n11 * m11;
    const float r = 1.0f / det;

    // Fails when r is infinite or NaN: det zero, NaN, or so small that its
    // reciprocal overflows. It also fails when det itself overflowed: its
    // reciprocal would be 0 and the "inverse" all zeros or NaN.
    if (!std::isfinite(r) || !std::isfinite(det)) {
        return nullptr;
    }

    // One reciprocal, sixteen multiplications.
    out->m[0][0] = n11 * r;
    out->m[0][1] = n12 * r;
    out->m[0][2] = n13 * r;
    out->m[0][3] = n14 * r;
    out->m[1][0] = n21 * r;
    out->m[1][1] = n22 * r;
    out->m[1][2] = n23 * r;
    out->m[1][3] = n24 * r;
    out->m[2][0] = n31 * r;
    out->m[2][1] = n32 * r;
    out->m[2][2] = n33 * r;
    out->m[2][3] = n34 * r;
    out->m[3][0] = n41 * r;
    out->m[3][1] = n42 * r;
    out->m[3][2] = n43 * r;
    out->m[3][3] = n44 * r;
    return out;
#endif
}

inline float PlaneDotCoord(const D3DXPLANE* p, const D3DXVECTOR3* v) {
    // Reversed order: the c term first, then b, then a, then d.
    return ((p->c * v->z + p->b * v->y) + p->a * v->x) + p->d;
}

inline D3DXVECTOR3* PlaneIntersectLine(D3DXVECTOR3* out, const D3DXPLANE* p, const D3DXVECTOR3* start,
                                       const D3DXVECTOR3* end) {
#if VOP_MATH_SSE2
    // The scalar form below, one float at a time, which is the shortest
    // chain to the division (a product, two sums and the difference: packing
    // the points into lanes puts three shuffles on it) and the fewest
    // instructions (the products of PlaneDotCoord are those of ns, and the
    // components of the points come from memory as the products read them).
    // Everything is read before out is written: out may be start or end.
    const float a = p->a, b = p->b, c = p->c;
    const float ns = (start->y * b + start->z * c) + a * start->x;
    const float ne = (end->y * b + end->z * c) + a * end->x;
    const float den = ns - ne;
    if (den == 0.0f) {  // parallel, as below
        return nullptr;
    }
    // PlaneDotCoord(p, start) = ((c*s.z + b*s.y) + a*s.x) + d, which is ns + d:
    // the same products, and c*s.z + b*s.y and s.y*b + s.z*c are the same
    // sum. (Only where a NaN takes part could they differ in its bits, and
    // then t is NaN and nothing is written.)
    const float t = (ns + p->d) / den;
    if (!std::isfinite(t)) {
        return nullptr;
    }
    // Vec3Lerp(out, start, end, t): (e.c - s.c)*t + s.c for each component.
    const float x = (end->x - start->x) * t + start->x;
    const float y = (end->y - start->y) * t + start->y;
    const float z = (end->z - start->z) * t + start->z;
    *out = D3DXVECTOR3{x, y, z};
    return out;
#else
    const D3DXPLANE plane = *p;
    const D3DXVECTOR3 s = *start;
    const D3DXVECTOR3 e = *end;
    // Normal dot each point, y and z terms first, then x: an order of its
    // own, distinct from PlaneDotCoord's.
    const float ns = (s.y * plane.b + s.z * plane.c) + plane.a * s.x;
    const float ne = (e.y * plane.b + e.z * plane.c) + plane.a * e.x;
    const float den = ns - ne;
    // Parallel line: +0 and -0 both compare equal; a NaN den does not and
    // is caught by the finiteness test of t.
    if (den == 0.0f) {
        return nullptr;
    }
    const float t = PlaneDotCoord(&plane, &s) / den;
    if (!std::isfinite(t)) {
        return nullptr;
    }
    // t is not clamped: the line is unbounded on both sides.
    return Vec3Lerp(out, &s, &e, t);
#endif
}

}  // inline namespace sse2 / scalar
}  // namespace inlined
}  // namespace vop

#endif  // VOP_MATH_VECTOR_MATH_INLINE_H
