/*
 * Evaluates the vector operations by hand through virtual channel calls, as a lower bound to hold
 * the module's operator against. A call enters at Operator::GetVector, which either returns the
 * stored currentValue or goes on to CalculateVector; codes 0 to 5 then run virtual methods and the
 * higher ones a table of plain functions, which look up their operands by GUID and do the
 * arithmetic inline. InterfaceScene builds one operator with the operands its code reads, and
 * InterfaceGraph a chain or fan of them in one block. InterfaceFloorAgrees compares both with the
 * real operator bit by bit, so the order of the float operations and of the getter calls is part
 * of the contract.
 */
#include "interface_floor.h"

#include <emmintrin.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "kel/guids.h"
#include "operations/operation_list.h"

namespace bench {
namespace iface {

// The floor's operator: the fields of the module's operator and exactly
// the calls its evaluation makes. Not in an anonymous namespace, so that
// the compiler cannot prove the dynamic type of `this` and the virtual
// calls stay virtual, as a host's calls into a module are.
class Operator : public VectorChannel {
public:
    // The device, cursor and time channels are borrowed, not owned, and may be null:
    // InterfaceGraph passes null for all three. An operation that uses one of them has to test it
    // first.
    Operator(Host* host, int code, DeviceChannel* device, CursorChannel* cursor, FloatChannel* time)
        : VectorChannel(host),
          operationType(code),
          currentValue{0.0f, 0.0f, 0.0f},
          previousInput{0.0f, 0.0f, 0.0f},
          filterPrimed(false),
          deviceChannel(device),
          cursorChannel(cursor),
          timeChannel(time) {}

    D3DXVECTOR3 GetVector() override;
    // Codes 0 to 5 cost a further virtual call after this one, to one of the six methods below;
    // the higher codes go through a function pointer instead.
    virtual D3DXVECTOR3 CalculateVector();
    virtual D3DXVECTOR3 GetTransformVector();
    virtual D3DXVECTOR3 GetAddVectors();
    virtual D3DXVECTOR3 GetCrossProduct();
    virtual D3DXVECTOR3 GetVectorNormalize();
    virtual D3DXVECTOR3 GetVectorMultiply();
    virtual D3DXVECTOR3 GetVectorValueMultiply();

    int operationType;
    // Holds the last stored result. It is what GetVector returns when nothing is recomputed, and
    // also the running state of Smooth, TimeSmooth and Accumulate, so writing it out of turn
    // changes later results.
    D3DXVECTOR3 currentValue;
    D3DXVECTOR3 previousInput;
    // False until the first evaluation of Smooth, TimeSmooth or Velocity that finds its operands.
    // That evaluation takes its input as the starting state, so the filter does not jump from
    // zero.
    bool filterPrimed;
    DeviceChannel* deviceChannel;
    CursorChannel* cursorChannel;
    FloatChannel* timeChannel;
};

}  // namespace iface

namespace {

using iface::Channel;
using iface::Operator;

// ---- the math, by hand, in the order of every formula --------------------

#define FLOOR_INLINE inline __attribute__((always_inline))

constexpr float kEpsilon = 0x1.4f8b58p-17f;     // 0x3727C5AC, the float32 nearest to 1e-5
// About 1e-10, the squared length of a vector 1e-5 long. Normalize returns zero at or below it.
constexpr float kLengthSq = 0x1.b7cdfcp-34f;    // 0x2EDBE6FE
constexpr D3DXVECTOR3 kZero{0.0f, 0.0f, 0.0f};

// Both bounds are inclusive. A NaN fails the comparisons and counts as not within.
FLOOR_INLINE bool Within(float a, float b) {
    const float d = a - b;
    return -kEpsilon <= d && d <= kEpsilon;
}

// A squared length within epsilon of 1 returns the input untouched, without a square root.
// Otherwise the components are multiplied by the reciprocal length: (3, 0, 4) has q = 25 and r =
// 0.2, which gives about (0.6, 0, 0.8).
FLOOR_INLINE D3DXVECTOR3 Normalize(const D3DXVECTOR3& v) {
    const float q = (v.x * v.x + v.y * v.y) + v.z * v.z;
    if (Within(q, 1.0f)) return v;
    // Written as a negation so that a NaN length also ends here and gives zero.
    if (!(q > kLengthSq)) return kZero;
    const float r = 1.0f / std::sqrt(q);
    return D3DXVECTOR3{v.x * r, v.y * r, v.z * r};
}

// SSE2 where the module's math uses it: each lane one element, computed
// with exactly the operations of its formula, in the same order.
FLOOR_INLINE __m128 Load(const float* f) { return _mm_loadu_ps(f); }
FLOOR_INLINE __m128 Splat(float f) { return _mm_set1_ps(f); }
// Copies lane i into all four lanes. The integer shuffle has a single source and a separate
// destination, so v survives without an extra register copy; the casts only change the type.
template <int i>
FLOOR_INLINE __m128 Lane(__m128 v) {
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(i, i, i, i)));
}

// Lanes: ((x*_1j + y*_2j) + z*_3j).
FLOOR_INLINE __m128 Rows(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    // Loads x and y as eight bytes and z as four. A plain four-float load would read past the end
    // of the twelve-byte vector.
    const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&v.x)));
    const __m128 z = _mm_load_ss(&v.z);
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(Lane<0>(xy), Load(m.m[0])), _mm_mul_ps(Lane<1>(xy), Load(m.m[1]))),
                      _mm_mul_ps(Lane<0>(z), Load(m.m[2])));
}

// Lane 3, the w of a transformed point, is dropped here, so a caller that needs it has to read it
// beforehand.
FLOOR_INLINE D3DXVECTOR3 Lanes3(__m128 p) {
    return D3DXVECTOR3{_mm_cvtss_f32(p), _mm_cvtss_f32(Lane<1>(p)), _mm_cvtss_f32(_mm_movehl_ps(p, p))};
}

// (v, 1) * m, divided by w unless w is within epsilon of 1.
FLOOR_INLINE D3DXVECTOR3 TransformCoord(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
    // The fourth row is added unscaled because the point's own w is 1. With _41 = 5 and an
    // otherwise identity matrix, (1, 2, 3) becomes (6, 2, 3) with w = 1, and the division is
    // skipped.
    __m128 p = _mm_add_ps(Rows(v, m), Load(m.m[3]));
    const float w = _mm_cvtss_f32(Lane<3>(p));
    // Multiplies by the rounded reciprocal instead of dividing each lane by w, as the two can
    // differ in the last bit.
    if (!Within(w, 1.0f)) p = _mm_mul_ps(p, Splat(1.0f / w));
    return Lanes3(p);
}

FLOOR_INLINE D3DXVECTOR3 TransformNormal(const D3DXVECTOR3& v, const D3DXMATRIX& m) { return Lanes3(Rows(v, m)); }

// The parameter is not clamped: from 2 to 6, s = 0.25 gives 4 * 0.25 + 2 = 3, and s = 1.5 gives 8,
// beyond the end.
FLOOR_INLINE D3DXVECTOR3 Lerp(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float s) {
    return D3DXVECTOR3{(b.x - a.x) * s + a.x, (b.y - a.y) * s + a.y, (b.z - a.z) * s + a.z};
}

// Row i of a * b: (a_i3*b_3j + a_i1*b_1j) + (a_i2*b_2j + a_i4*b_4j).
FLOOR_INLINE void ProductRow(const float* a, __m128 b1, __m128 b2, __m128 b3, __m128 b4, float* out) {
    // The row of a is loaded before the same row of out is stored, so in Multiply out may be a as
    // well. The pairing of the four products is fixed, because float addition rounds differently
    // in another grouping.
    const __m128 r = Load(a);
    _mm_storeu_ps(out, _mm_add_ps(_mm_add_ps(_mm_mul_ps(Lane<2>(r), b3), _mm_mul_ps(Lane<0>(r), b1)),
                                  _mm_add_ps(_mm_mul_ps(Lane<1>(r), b2), _mm_mul_ps(Lane<3>(r), b4))));
}

// out = a * b; b is read whole first, so out may be b.
FLOOR_INLINE void Multiply(D3DXMATRIX* out, const D3DXMATRIX& a, const D3DXMATRIX& b) {
    const __m128 b1 = Load(b.m[0]), b2 = Load(b.m[1]), b3 = Load(b.m[2]), b4 = Load(b.m[3]);
    ProductRow(a.m[0], b1, b2, b3, b4, out->m[0]);
    ProductRow(a.m[1], b1, b2, b3, b4, out->m[1]);
    ProductRow(a.m[2], b1, b2, b3, b4, out->m[2]);
    ProductRow(a.m[3], b1, b2, b3, b4, out->m[3]);
}

using F4 = __m128;
using I4 = int __attribute__((vector_size(16)));
// Indices 0 to 3 pick lanes of a and 4 to 7 lanes of b. For the minors v and w below, 5, 2, 4, 1
// therefore selects (m34, m14, m24, m13).
#define FLOOR_SHUFFLE(a, b, i, j, k, l) __builtin_shuffle(a, b, I4{i, j, k, l})
#define FLOOR_LANES(a, i, j, k, l) __builtin_shuffle(a, I4{i, j, k, l})

// One pair of cofactor rows: with the minors v = (m12, m13, m14, m23) and
// w = (m24, m34, -, -) and the columns hi, lo ((2, 1) for rows 1 and 2 of
// the inverse with the minors P, (4, 3) for rows 3 and 4 with Q), the rows
// (X*A - Y*B) + Z*C, where C is negated in the lanes whose sum ends in a
// subtraction (a + (-c) is a - c, bit for bit).
FLOOR_INLINE void CofactorRows(F4 v, F4 w, F4 hi, F4 lo, F4* first, F4* second) {
    // _mm_set_epi32 takes the highest lane first, so this mask has the sign bit in lanes 3 and 1,
    // and the next one in lanes 2 and 0. The xor with such a mask flips the sign of just those
    // lanes.
    const F4 negateOdd = _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, 0, INT32_MIN, 0));
    const F4 negateEven = _mm_castsi128_ps(_mm_set_epi32(0, INT32_MIN, 0, INT32_MIN));
    *first = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(FLOOR_SHUFFLE(v, w, 5, 2, 4, 1), FLOOR_LANES(hi, 1, 2, 0, 1)),
                                   _mm_mul_ps(FLOOR_SHUFFLE(v, w, 4, 1, 2, 0), FLOOR_LANES(hi, 2, 3, 1, 2))),
                        _mm_xor_ps(_mm_mul_ps(FLOOR_SHUFFLE(v, w, 3, 5, 0, 3), FLOOR_LANES(hi, 3, 0, 3, 0)), negateOdd));
    *second = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(FLOOR_SHUFFLE(v, w, 4, 5, 2, 3), FLOOR_LANES(lo, 2, 0, 1, 0)),
                                    _mm_mul_ps(FLOOR_LANES(v, 3, 2, 0, 1), FLOOR_LANES(lo, 3, 2, 3, 1))),
                         _mm_xor_ps(_mm_mul_ps(FLOOR_SHUFFLE(v, w, 5, 1, 4, 0), FLOOR_LANES(lo, 1, 3, 0, 2)), negateEven));
}

// The minors _a(h)*_b(k) - _b(h)*_a(k) of columns h and k, for the row
// pairs (1, 2), (1, 3), (1, 4), (2, 3) in v and (2, 4), (3, 4) in w.
FLOOR_INLINE void Minors(F4 h, F4 k, F4* v, F4* w) {
    *v = _mm_sub_ps(_mm_mul_ps(FLOOR_LANES(h, 0, 0, 0, 1), FLOOR_LANES(k, 1, 2, 3, 2)),
                    _mm_mul_ps(FLOOR_LANES(h, 1, 2, 3, 2), FLOOR_LANES(k, 0, 0, 0, 1)));
    *w = _mm_sub_ps(_mm_mul_ps(FLOOR_LANES(h, 1, 2, 1, 2), FLOOR_LANES(k, 3, 3, 3, 3)),
                    _mm_mul_ps(FLOOR_LANES(h, 3, 3, 3, 3), FLOOR_LANES(k, 1, 2, 1, 2)));
}

// The inverse by cofactors; false when the reciprocal of the determinant,
// or the determinant, is not finite.
FLOOR_INLINE bool Inverse(D3DXMATRIX* out, const D3DXMATRIX& m) {
    // The matrix is read whole into registers before anything is stored, so out may be the same
    // matrix as m; Unproject relies on this. The transpose turns the loaded rows into the columns
    // the minors are taken from.
    F4 c1 = Load(m.m[0]), c2 = Load(m.m[1]), c3 = Load(m.m[2]), c4 = Load(m.m[3]);
    _MM_TRANSPOSE4_PS(c1, c2, c3, c4);
    F4 p, p2, q, q2;
    Minors(c3, c4, &p, &p2);  // P12 P13 P14 P23, P24 P34
    Minors(c1, c2, &q, &q2);  // Q12 Q13 Q14 Q23, Q24 Q34
    F4 n1, n2, n3, n4;
    CofactorRows(p, p2, c2, c1, &n1, &n2);
    CofactorRows(q, q2, c4, c3, &n3, &n4);
    // The first row of unscaled cofactors times the first column of m gives the determinant. The
    // four products are added from lane 3 down to lane 0, and that order decides the rounding.
    const F4 t = _mm_mul_ps(n1, c1);
    const float det = ((_mm_cvtss_f32(Lane<3>(t)) + _mm_cvtss_f32(Lane<2>(t))) + _mm_cvtss_f32(Lane<1>(t))) +
                      _mm_cvtss_f32(t);
    const float r = 1.0f / det;
    // Both tests are needed. A determinant of 0, or one so small that its reciprocal overflows,
    // makes r infinite, while an infinite determinant gives r = 0, which is finite. On failure out
    // is left unwritten.
    if (!std::isfinite(r) || !std::isfinite(det)) return false;
    const F4 rv = Splat(r);
    _mm_storeu_ps(out->m[0], _mm_mul_ps(n1, rv));
    _mm_storeu_ps(out->m[1], _mm_mul_ps(n2, rv));
    _mm_storeu_ps(out->m[2], _mm_mul_ps(n3, rv));
    _mm_storeu_ps(out->m[3], _mm_mul_ps(n4, rv));
    return true;
}

// The plane z = 0: normal (0, 0, 1) and distance 0.
constexpr D3DXPLANE kPlaneZ0{0.0f, 0.0f, 1.0f, 0.0f};

// The point of the plane on the line through s and e; false when the line
// is parallel or its parameter is not finite.
FLOOR_INLINE bool IntersectLine(D3DXVECTOR3* out, const D3DXPLANE& p, const D3DXVECTOR3& s, const D3DXVECTOR3& e) {
    // ns and ne are the normal's dot products with the two points. For the plane z = 0, s = (0, 0,
    // 4) and e = (2, 0, 2), den is 4 - 2 = 2 and t is 4 / 2 = 2, so the point is (4, 0, 0). It
    // lies beyond e: the line is not cut off at its two points.
    const float ns = (s.y * p.b + s.z * p.c) + p.a * s.x;
    const float ne = (e.y * p.b + e.z * p.c) + p.a * e.x;
    const float den = ns - ne;
    if (den == 0.0f) return false;
    // The dot product with s is summed again in another order instead of reusing ns, since the two
    // sums may round differently.
    const float t = (((p.c * s.z + p.b * s.y) + p.a * s.x) + p.d) / den;
    if (!std::isfinite(t)) return false;
    *out = Lerp(s, e, t);
    return true;
}

// (p, 1) * X without the division, in the picking operation's order.
FLOOR_INLINE D3DXVECTOR3 Affine(const D3DXVECTOR3& p, const D3DXMATRIX& X) {
    // The x component adds its products in a different order from y and z. Making the three lines
    // uniform could change the last bits of a picked point.
    return D3DXVECTOR3{((p.x * X._11 + p.z * X._31) + p.y * X._21) + X._41,
                       ((p.z * X._32 + p.y * X._22) + p.x * X._12) + X._42,
                       ((p.z * X._33 + p.y * X._23) + p.x * X._13) + X._43};
}

FLOOR_INLINE bool NearZero(float e) {
    // The bounds are exclusive and compared in double. The float nearest to 0.001 is slightly
    // above 0.001, so it does not count as near zero.
    const double d = e;
    return d > -0.001 && d < 0.001;
}

// ---- the operands ----------------------------------------------------------

FLOOR_INLINE iface::VectorChannel* FindVector(Operator& op, int index) {
    // The link's GUID is the only evidence of the child's type, so whatever is linked under it
    // must be a VectorChannel. Index 0 is the first vector operand and 1 the second; the callers
    // test the result for null.
    return static_cast<iface::VectorChannel*>(op.GetChildFromLinkGuid(vop::VectorChannelGuid, index));
}
FLOOR_INLINE iface::FloatChannel* FindFloat(Operator& op) {
    return static_cast<iface::FloatChannel*>(op.GetChildFromLinkGuid(vop::FloatChannelGuid, 0));
}
FLOOR_INLINE iface::MatrixChannel* FindMatrix(Operator& op) {
    return static_cast<iface::MatrixChannel*>(op.GetChildFromLinkGuid(vop::MatrixChannelGuid, 0));
}
FLOOR_INLINE iface::ObjectChannel* FindObject(Operator& op) {
    return static_cast<iface::ObjectChannel*>(op.GetChildFromLinkGuid(vop::ObjectChannelGuid, 0));
}

// Operations from code 6 on store their own result here. Their early returns of zero bypass it, so
// currentValue keeps the older value when an operand is missing, unlike codes 0 to 5, where
// CalculateVector stores the zero too.
FLOOR_INLINE D3DXVECTOR3 Store(Operator& op, const D3DXVECTOR3& r) {
    op.currentValue = r;
    return r;
}

// Returns false without touching out when the channel has no device.
FLOOR_INLINE bool ReadTransform(iface::DeviceChannel* channel, D3DTRANSFORMSTATETYPE state, D3DXMATRIX* out) {
    IDirect3DDevice8* device = channel->GetDevice();
    if (device == nullptr) return false;
    device->GetTransform(state, reinterpret_cast<D3DMATRIX*>(out));
    return true;
}

// ---- the operations of codes 6 to 29 ---------------------------------------

#define FLOOR_OPERATION __attribute__((noinline)) D3DXVECTOR3

// Both operands are looked up and tested before either getter runs, so a missing one means no
// child is evaluated. A component of b that is zero or NaN leaves that of a as it is: (6, 5, 4) by
// (2, 0, -4) gives (3, 5, -1).
FLOOR_OPERATION Divide(Operator& op) {
    iface::VectorChannel* a0 = FindVector(op, 0);
    iface::VectorChannel* b0 = FindVector(op, 1);
    if (a0 == nullptr || b0 == nullptr) return kZero;
    const D3DXVECTOR3 a = a0->GetVector();
    const D3DXVECTOR3 b = b0->GetVector();
    return Store(op, D3DXVECTOR3{b.x < 0.0f || b.x > 0.0f ? a.x / b.x : a.x, b.y < 0.0f || b.y > 0.0f ? a.y / b.y : a.y,
                                 b.z < 0.0f || b.z > 0.0f ? a.z / b.z : a.z});
}

FLOOR_OPERATION ValueDivide(Operator& op) {
    iface::VectorChannel* v = FindVector(op, 0);
    iface::FloatChannel* f = FindFloat(op);
    if (v == nullptr || f == nullptr) return kZero;
    const D3DXVECTOR3 a = v->GetVector();
    // One rounded reciprocal is shared by the three components; separate divisions could give
    // other last bits.
    const float r = 1.0f / f->GetFloat();
    return Store(op, D3DXVECTOR3{r * a.x, r * a.y, r * a.z});
}

FLOOR_OPERATION Subtract(Operator& op) {
    iface::VectorChannel* a0 = FindVector(op, 0);
    iface::VectorChannel* b0 = FindVector(op, 1);
    if (a0 == nullptr || b0 == nullptr) return kZero;
    const D3DXVECTOR3 a = a0->GetVector();
    const D3DXVECTOR3 b = b0->GetVector();
    return Store(op, D3DXVECTOR3{a.x - b.x, a.y - b.y, a.z - b.z});
}

FLOOR_OPERATION ValueSubtract(Operator& op) {
    iface::VectorChannel* v = FindVector(op, 0);
    iface::FloatChannel* f = FindFloat(op);
    if (v == nullptr || f == nullptr) return kZero;
    const D3DXVECTOR3 a = v->GetVector();
    // The float's getter is called once for each component. Keeping its result in a local would
    // save two calls and bring the floor below the calls that the operator makes.
    const float x = a.x - f->GetFloat();
    const float y = a.y - f->GetFloat();
    const float z = a.z - f->GetFloat();
    return Store(op, D3DXVECTOR3{x, y, z});
}

FLOOR_OPERATION ValueAdd(Operator& op) {
    iface::VectorChannel* v = FindVector(op, 0);
    iface::FloatChannel* f = FindFloat(op);
    if (v == nullptr || f == nullptr) return kZero;
    const D3DXVECTOR3 a = v->GetVector();
    const float x = f->GetFloat() + a.x;
    const float y = f->GetFloat() + a.y;
    const float z = f->GetFloat() + a.z;
    return Store(op, D3DXVECTOR3{x, y, z});
}

// Moves currentValue a fraction s of the way to the target. From 0 towards 10 with s = 0.1 the
// results are 1, then 1.9. With byTime the difference is first scaled by the time channel's value;
// if there is no such channel, the step is the same as without it.
FLOOR_INLINE D3DXVECTOR3 SmoothStep(Operator& op, bool byTime) {
    iface::VectorChannel* v = FindVector(op, 0);
    iface::FloatChannel* f = FindFloat(op);
    if (v == nullptr || f == nullptr) return kZero;
    const D3DXVECTOR3 target = v->GetVector();
    // On the first evaluation the state jumps to the target, so the difference below is zero for a
    // finite target and the result is the target itself.
    if (!op.filterPrimed) {
        op.filterPrimed = true;
        op.currentValue = target;
    }
    D3DXVECTOR3 d{target.x - op.currentValue.x, target.y - op.currentValue.y, target.z - op.currentValue.z};
    if (byTime && op.timeChannel != nullptr) {
        const float t = op.timeChannel->GetFloat();
        d = D3DXVECTOR3{d.x * t, d.y * t, d.z * t};
    }
    const float s = f->GetFloat();
    // currentValue read again after the getters, as the operator reads it.
    const D3DXVECTOR3 c = op.currentValue;
    return Store(op, D3DXVECTOR3{d.x * s + c.x, d.y * s + c.y, d.z * s + c.z});
}

FLOOR_OPERATION Smooth(Operator& op) { return SmoothStep(op, false); }
FLOOR_OPERATION TimeSmooth(Operator& op) { return SmoothStep(op, true); }

// Gives the change of the input since the last evaluation, divided by the time times 0.04. A move
// of 2 with a time of 2 gives 2 / 0.08 = 25. The first evaluation compares the input with itself
// and yields zero for finite input.
FLOOR_OPERATION Velocity(Operator& op) {
    iface::VectorChannel* v = FindVector(op, 0);
    if (v == nullptr) return kZero;
    const D3DXVECTOR3 input = v->GetVector();
    if (!op.filterPrimed) {
        op.filterPrimed = true;
        op.previousInput = input;
    }
    D3DXVECTOR3 d{input.x - op.previousInput.x, input.y - op.previousInput.y, input.z - op.previousInput.z};
    iface::FloatChannel* time = op.timeChannel;
    // Without a time channel, or with a time that is not above zero, the plain difference is the
    // result. Otherwise the time getter runs four times: once for this test and once for each
    // component.
    if (time != nullptr && time->GetFloat() > 0.0f) {
        d.x = d.x / (time->GetFloat() * 0.04f);
        d.y = d.y / (time->GetFloat() * 0.04f);
        d.z = d.z / (time->GetFloat() * 0.04f);
    }
    // Must come after the difference is taken; stored any earlier, the input would be compared
    // with itself.
    op.previousInput = input;
    return Store(op, d);
}

FLOOR_OPERATION Interpolate(Operator& op) {
    iface::VectorChannel* a0 = FindVector(op, 0);
    iface::VectorChannel* b0 = FindVector(op, 1);
    iface::FloatChannel* f = FindFloat(op);
    if (a0 == nullptr || b0 == nullptr || f == nullptr) return kZero;
    const D3DXVECTOR3 a = a0->GetVector();
    const D3DXVECTOR3 b = b0->GetVector();
    return Store(op, Lerp(a, b, f->GetFloat()));
}

// The vector is normalized before the float is read, and a vector too short to normalize gives
// zero times the float.
FLOOR_OPERATION NormalizeValueMultiply(Operator& op) {
    iface::VectorChannel* v = FindVector(op, 0);
    iface::FloatChannel* f = FindFloat(op);
    if (v == nullptr || f == nullptr) return kZero;
    const D3DXVECTOR3 n = Normalize(v->GetVector());
    const float s = f->GetFloat();
    return Store(op, D3DXVECTOR3{s * n.x, s * n.y, s * n.z});
}

// The operand, then Projection, then View; false when one is missing.
FLOOR_INLINE bool ReadCamera(Operator& op, D3DXVECTOR3* v, D3DXMATRIX* projection, D3DXMATRIX* view) {
    iface::VectorChannel* operand = FindVector(op, 0);
    // The operand is evaluated before the device channel is tested, so its getter runs even when
    // there is no device and the result is discarded.
    if (operand == nullptr) return false;
    *v = operand->GetVector();
    iface::DeviceChannel* channel = op.deviceChannel;
    if (channel == nullptr) return false;
    return ReadTransform(channel, D3DTS_PROJECTION, projection) && ReadTransform(channel, D3DTS_VIEW, view);
}

FLOOR_OPERATION Project(Operator& op) {
    D3DXVECTOR3 v;
    D3DXMATRIX projection;
    D3DXMATRIX view;
    // Without an operand or a camera the last result is kept, where the arithmetic operations
    // return zero.
    if (!ReadCamera(op, &v, &projection, &view)) return op.currentValue;
    // Vectors are rows, so the view comes first: v * (view * projection). The product overwrites
    // its own right factor, which Multiply allows.
    Multiply(&projection, view, projection);
    return Store(op, TransformCoord(v, projection));
}

FLOOR_OPERATION Unproject(Operator& op) {
    D3DXVECTOR3 v;
    D3DXMATRIX projection;
    D3DXMATRIX view;
    if (!ReadCamera(op, &v, &projection, &view)) return op.currentValue;
    Multiply(&projection, view, projection);
    // Inverts in place. A matrix without a finite inverse keeps the last result.
    if (!Inverse(&projection, projection)) return op.currentValue;
    return Store(op, TransformCoord(v, projection));
}

FLOOR_OPERATION ProjectToScreen(Operator& op) {
    D3DXVECTOR3 v;
    D3DXMATRIX projection;
    D3DXMATRIX view;
    if (!ReadCamera(op, &v, &projection, &view)) return op.currentValue;
    D3DXMATRIX screen;
    op.deviceChannel->GetScreenMatrix(&screen);
    // Three separate transforms, each with its own division by w. Multiplying the matrices
    // together first would round differently and divide only once. The device channel is known to
    // be non-null here, since ReadCamera has succeeded.
    return Store(op, TransformCoord(TransformCoord(TransformCoord(v, view), projection), screen));
}

FLOOR_OPERATION TransformDirection(Operator& op) {
    iface::VectorChannel* v = FindVector(op, 0);
    iface::MatrixChannel* m = FindMatrix(op);
    if (v == nullptr || m == nullptr) return op.currentValue;
    // The vector is read before the matrix, the reverse of GetTransformVector. A direction takes
    // no translation and no division by w.
    const D3DXVECTOR3 a = v->GetVector();
    return Store(op, TransformNormal(a, m->GetMatrix()));
}

// Fills the table slot of code 18, so that the lookup by code - 6 needs no gap.
FLOOR_OPERATION NoOperation(Operator& op) { return op.currentValue; }

// Turns the cursor into a line through the scene and returns the point where it meets the plane z
// = 0, either of the world or of the linked matrix's space. The steps are: cursor to viewport
// coordinates, two points a and b on the line in world space, the optional change into the
// matrix's space, the intersection, and the change back. Most failures return zero without storing
// it.
FLOOR_OPERATION Pick(Operator& op) {
    iface::DeviceChannel* dc = op.deviceChannel;
    if (dc == nullptr || dc->GetDevice() == nullptr) return kZero;
    iface::CursorChannel* cursor = op.cursorChannel;
    if (cursor == nullptr || cursor->GetCursorPoint() == nullptr) return kZero;
    // While the cursor state is 1 the last picked point is held, and neither the viewport nor the
    // camera is read.
    if (cursor->GetCursorState() == 1) return op.currentValue;
    IDirect3DDevice8* device = dc->GetDevice();
    if (device == nullptr) return kZero;
    D3DVIEWPORT8 viewport;
    device->GetViewport(&viewport);
    D3DXMATRIX P;
    if (!ReadTransform(dc, D3DTS_PROJECTION, &P)) return kZero;
    // The channel is called before the point is fetched again, so the position used is the one
    // this call leaves, not the one tested above.
    cursor->CallChannel();
    const CursorPoint* screen = cursor->GetCursorPoint();
    if (screen == nullptr) return kZero;
    POINT client{screen->x, screen->y};
    ScreenToClient(dc->GetWindowHandle(), &client);
    // Both sizes are divisors below.
    if (viewport.Width == 0 || viewport.Height == 0) return kZero;
    // Maps pixels to the range -1 to 1: at a width of 640, x = 0 gives -1, 320 gives 0 and 640
    // gives 1. The y value still grows downwards and is negated where it is used.
    const float nx = 2.0f * static_cast<float>(client.x) / static_cast<float>(viewport.Width) - 1.0f;
    const float yDown = 2.0f * static_cast<float>(client.y) / static_cast<float>(viewport.Height) - 1.0f;
    D3DXVECTOR3 a;
    D3DXVECTOR3 b;
    D3DXMATRIX V;
    D3DXMATRIX Vi;
    // With these three elements near zero, w does not depend on the position, which means a
    // parallel projection. Its lines share one direction but start at different points; in the
    // other branch they all start at the eye.
    if (NearZero(P._14) && NearZero(P._24) && NearZero(P._34)) {
        D3DXMATRIX Pi;
        if (!Inverse(&Pi, P)) return kZero;
        const D3DXVECTOR3 e = Affine(D3DXVECTOR3{nx, -yDown, 0.0f}, Pi);
        if (!ReadTransform(dc, D3DTS_VIEW, &V) || !Inverse(&Vi, V)) return kZero;
        a = Affine(e, Vi);
        // The third row of the inverse view is the viewing direction in world space, so b lies
        // 1000 times that row away from a. The length only sets the second point and does not
        // limit the reach of the line.
        b = D3DXVECTOR3{Vi._31 * 1000.0f + a.x, Vi._32 * 1000.0f + a.y, Vi._33 * 1000.0f + a.z};
    } else {
        if (P._11 == 0.0f || P._22 == 0.0f) return kZero;
        // The point at view depth 1 under the cursor: with _11 = 2 and nx = 0.5 its x is 0.25.
        // Dividing by the two scale elements is enough here, so the projection is not inverted.
        const D3DXVECTOR3 d{nx / P._11, -(yDown / P._22), 1.0f};
        if (!ReadTransform(dc, D3DTS_VIEW, &V) || !Inverse(&Vi, V)) return kZero;
        // The translation row of the inverse view is the eye's position in world space.
        a = D3DXVECTOR3{Vi._41, Vi._42, Vi._43};
        b = Affine(d, Vi);
    }
    // The matrix is optional. When it is linked, the line is carried into its space by the
    // inverse, so that the plane z = 0 there is the plane being picked.
    iface::MatrixChannel* frame = FindMatrix(op);
    if (frame != nullptr) {
        D3DXMATRIX Mi;
        if (!Inverse(&Mi, frame->GetMatrix())) return kZero;
        b = TransformCoord(b, Mi);
        a = TransformCoord(a, Mi);
    }
    // IntersectLine leaves r alone when it finds no point, so a miss counts as the origin. With a
    // linked matrix the next step then turns it into that matrix's own origin.
    D3DXVECTOR3 r = kZero;
    IntersectLine(&r, kPlaneZ0, a, b);
    if (frame != nullptr) r = TransformCoord(r, frame->GetMatrix());
    return Store(op, r);
}

// Rows 0 to 2 are the axes and row 3 the translation, as vectors are multiplied from the left. The
// fourth column is ignored.
FLOOR_INLINE D3DXVECTOR3 Row(Operator& op, int row) {
    iface::MatrixChannel* m = FindMatrix(op);
    if (m == nullptr) return op.currentValue;
    const D3DXMATRIX M = m->GetMatrix();
    return Store(op, D3DXVECTOR3{M.m[row][0], M.m[row][1], M.m[row][2]});
}

FLOOR_OPERATION Translation(Operator& op) { return Row(op, 3); }
FLOOR_OPERATION XAxis(Operator& op) { return Row(op, 0); }
FLOOR_OPERATION YAxis(Operator& op) { return Row(op, 1); }
FLOOR_OPERATION ZAxis(Operator& op) { return Row(op, 2); }

FLOOR_OPERATION FirstVector(Operator& op) {
    iface::ObjectChannel* o = FindObject(op);
    if (o == nullptr) return op.currentValue;
    return Store(op, o->GetFirstVector());
}

FLOOR_OPERATION SecondVector(Operator& op) {
    iface::ObjectChannel* o = FindObject(op);
    if (o == nullptr) return op.currentValue;
    return Store(op, o->GetSecondVector());
}

// A running sum over evaluations: an input of (1, 0, 0) gives x = 1, 2, 3 from a zero start.
// currentValue is read after the operand's getter, not before it.
FLOOR_OPERATION Accumulate(Operator& op) {
    iface::VectorChannel* v = FindVector(op, 0);
    if (v == nullptr) return op.currentValue;
    const D3DXVECTOR3 a = v->GetVector();
    const D3DXVECTOR3 c = op.currentValue;
    return Store(op, D3DXVECTOR3{a.x + c.x, a.y + c.y, a.z + c.z});
}

// The lengths of the three axis rows. Signs are lost: a row (-2, 0, 0) gives 2, so mirroring does
// not show in the result.
FLOOR_OPERATION Scale(Operator& op) {
    iface::MatrixChannel* m = FindMatrix(op);
    if (m == nullptr) return op.currentValue;
    const D3DXMATRIX M = m->GetMatrix();
    return Store(op, D3DXVECTOR3{std::sqrt((M._13 * M._13 + M._12 * M._12) + M._11 * M._11),
                                 std::sqrt((M._23 * M._23 + M._22 * M._22) + M._21 * M._21),
                                 std::sqrt((M._33 * M._33 + M._32 * M._32) + M._31 * M._31)});
}

using Operation = D3DXVECTOR3 (*)(Operator& op);

// Codes 6 to 29; 18 is no operation.
constexpr Operation kOperations[24] = {Divide,        ValueDivide,  Subtract,  ValueSubtract, ValueAdd,
                                       Smooth,        Velocity,     Interpolate, NormalizeValueMultiply,
                                       Project,       Unproject,    TransformDirection, NoOperation,
                                       Pick,          Translation,  XAxis,     YAxis,         ZAxis,
                                       FirstVector,   SecondVector, TimeSmooth, ProjectToScreen,
                                       Accumulate,    Scale};

}  // namespace

namespace iface {

// CheckRenderCount decides whether this call computes or reuses currentValue, so an operator read
// by several others need not be evaluated again for each of them.
D3DXVECTOR3 Operator::GetVector() {
    if (CheckRenderCount()) return CalculateVector();
    return currentValue;
}

D3DXVECTOR3 Operator::CalculateVector() {
    // The unsigned cast lets one upper bound reject negative codes too: -1 becomes 4294967295, and
    // such an operator returns its last value.
    const auto code = static_cast<std::uint32_t>(operationType);
    switch (code) {
        // For codes 0 to 5 the result is stored here, not in the methods, so the zero of a missing
        // operand also becomes currentValue.
        case 0: return currentValue = GetTransformVector();
        case 1: return currentValue = GetAddVectors();
        case 2: return currentValue = GetCrossProduct();
        case 3: return currentValue = GetVectorNormalize();
        case 4: return currentValue = GetVectorMultiply();
        case 5: return currentValue = GetVectorValueMultiply();
        default: break;
    }
    if (code > static_cast<std::uint32_t>(vop::kHighestCode)) return currentValue;
    // Code 6 is entry 0 and code 29 is entry 23, the last one. kHighestCode must not go beyond the
    // table.
    return kOperations[code - 6](*this);
}

D3DXVECTOR3 Operator::GetTransformVector() {
    VectorChannel* v = FindVector(*this, 0);
    MatrixChannel* m = FindMatrix(*this);
    if (v == nullptr || m == nullptr) return kZero;
    // The matrix getter runs before the vector getter. Both are virtual evaluations of other
    // channels, so their order is kept.
    const D3DXMATRIX M = m->GetMatrix();
    return TransformCoord(v->GetVector(), M);
}

D3DXVECTOR3 Operator::GetAddVectors() {
    VectorChannel* a0 = FindVector(*this, 0);
    VectorChannel* b0 = FindVector(*this, 1);
    if (a0 == nullptr || b0 == nullptr) return kZero;
    const D3DXVECTOR3 a = a0->GetVector();
    const D3DXVECTOR3 b = b0->GetVector();
    return D3DXVECTOR3{a.x + b.x, a.y + b.y, a.z + b.z};
}

D3DXVECTOR3 Operator::GetCrossProduct() {
    VectorChannel* a0 = FindVector(*this, 0);
    VectorChannel* b0 = FindVector(*this, 1);
    if (a0 == nullptr || b0 == nullptr) return kZero;
    const D3DXVECTOR3 a = a0->GetVector();
    const D3DXVECTOR3 b = b0->GetVector();
    return D3DXVECTOR3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

D3DXVECTOR3 Operator::GetVectorNormalize() {
    VectorChannel* v = FindVector(*this, 0);
    if (v == nullptr) return kZero;
    return Normalize(v->GetVector());
}

D3DXVECTOR3 Operator::GetVectorMultiply() {
    VectorChannel* a0 = FindVector(*this, 0);
    VectorChannel* b0 = FindVector(*this, 1);
    if (a0 == nullptr || b0 == nullptr) return kZero;
    const D3DXVECTOR3 a = a0->GetVector();
    const D3DXVECTOR3 b = b0->GetVector();
    return D3DXVECTOR3{a.x * b.x, a.y * b.y, a.z * b.z};
}

D3DXVECTOR3 Operator::GetVectorValueMultiply() {
    VectorChannel* v = FindVector(*this, 0);
    FloatChannel* f = FindFloat(*this);
    if (v == nullptr || f == nullptr) return kZero;
    const D3DXVECTOR3 a = v->GetVector();
    const float s = f->GetFloat();
    return D3DXVECTOR3{a.x * s, a.y * s, a.z * s};
}

}  // namespace iface

namespace {

// Chosen operands for the graphs: a chain of ten additions moves x from 0.3 to about 0.31, as leaf
// B adds 0.001 at each operator.
const D3DXVECTOR3 kLeafA{0.3f, -1.2f, 2.0f};
const D3DXVECTOR3 kLeafB{1e-3f, 2e-3f, -1e-3f};

}  // namespace

// Builds one operator and only the operands its code needs. The operator holds plain pointers to
// the other channels, while channels_ takes over ownership; moving a unique_ptr does not move the
// object, so the pointers stay valid. The code indexes kOperationList directly and must be in its
// range.
InterfaceScene::InterfaceScene(int code) : inputs_(StandardInputs()), op_(nullptr) {
    device_ = std::make_unique<iface::Device>(inputs_.view, inputs_.projection, inputs_.width, inputs_.height);
    window_ = std::make_unique<iface::Window>(inputs_.originX, inputs_.originY);
    auto device = std::make_unique<iface::DeviceChannel>(&host_, device_.get(), window_.get(), inputs_.screen);
    auto cursor = std::make_unique<iface::CursorChannel>(&host_, CursorPoint{inputs_.cursorX, inputs_.cursorY});
    auto time = std::make_unique<iface::FloatChannel>(&host_, inputs_.time);
    auto op = std::make_unique<iface::Operator>(&host_, code, device.get(), cursor.get(), time.get());
    // The operands the code reads, in its lookup order.
    const vop::Operands operands = vop::kOperationList[code].operands;
    auto link = [&](const GUID& guid, int index, std::unique_ptr<iface::Channel> child) {
        // The link is made before the move, which would leave child null.
        op->LinkChild(guid, index, child.get());
        channels_.push_back(std::move(child));
    };
    if (operands & vop::kV0) link(vop::VectorChannelGuid, 0, std::make_unique<iface::VectorChannel>(&host_, inputs_.v0));
    if (operands & vop::kV1) link(vop::VectorChannelGuid, 1, std::make_unique<iface::VectorChannel>(&host_, inputs_.v1));
    if (operands & vop::kF0) link(vop::FloatChannelGuid, 0, std::make_unique<iface::FloatChannel>(&host_, inputs_.f0));
    if (operands & vop::kM0) link(vop::MatrixChannelGuid, 0, std::make_unique<iface::MatrixChannel>(&host_, inputs_.m0));
    if (operands & vop::kO0) {
        link(vop::ObjectChannelGuid, 0, std::make_unique<iface::ObjectChannel>(&host_, inputs_.first, inputs_.second));
    }
    op_ = op.get();
    channels_.push_back(std::move(op));
    channels_.push_back(std::move(device));
    channels_.push_back(std::move(cursor));
    channels_.push_back(std::move(time));
}

InterfaceScene::~InterfaceScene() = default;

InterfaceGraph::InterfaceGraph(Shape shape, int size)
    : leafA_(std::make_unique<iface::VectorChannel>(&host_, kLeafA)),
      leafB_(std::make_unique<iface::VectorChannel>(&host_, kLeafB)),
      block_(nullptr) {
    // The stride is a multiple of 64 and the block is aligned to 64, so every operator starts on a
    // 64-byte boundary. It also makes the size a multiple of the alignment, as aligned_alloc
    // expects.
    const std::size_t stride = OperatorBytes();
    block_ = std::aligned_alloc(64, stride * static_cast<std::size_t>(size));
    if (block_ == nullptr) throw std::bad_alloc();
    ops_.reserve(static_cast<std::size_t>(size));
    iface::VectorChannel* previous = leafA_.get();
    for (int i = 0; i < size; ++i) {
        void* at = static_cast<char*>(block_) + stride * static_cast<std::size_t>(i);
        // Constructed in place with no device, cursor or time channel, which the codes 3 and 1
        // used on these graphs do not need.
        auto* op = new (at) iface::Operator(&host_, 1, nullptr, nullptr, nullptr);
        op->LinkChild(vop::VectorChannelGuid, 0, previous);
        op->LinkChild(vop::VectorChannelGuid, 1, leafB_.get());
        ops_.push_back(op);
        // In a chain each operator reads the one before it. In a fan, previous stops at operator
        // 0, so all later operators read that one. Operator 0 reads leaf A in both shapes.
        if (shape == Shape::Chain || i == 0) previous = op;
    }
}

InterfaceGraph::~InterfaceGraph() {
    // The operators were built by placement new, so they are destroyed explicitly before the block
    // is freed as raw memory.
    for (iface::VectorChannel* op : ops_) op->~VectorChannel();
    std::free(block_);
}

// Changes only the code. currentValue, previousInput and filterPrimed carry over from the code
// before.
void InterfaceGraph::SetCode(int code) {
    for (iface::VectorChannel* op : ops_) static_cast<iface::Operator*>(op)->operationType = code;
}

// Rounds up to the next multiple of 64: 100 becomes 128, and 128 stays 128.
std::size_t InterfaceGraph::OperatorBytes() { return (sizeof(iface::Operator) + 63) / 64 * 64; }

namespace {

// Compares bytes, not values: 0 and -0 differ, while two NaNs with the same bits are equal.
bool SameBits(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ReportDifference(const std::string& what, int evaluation, const D3DXVECTOR3& op, const D3DXVECTOR3& floor) {
    // Nine significant digits tell any two different floats apart, so a difference in the last bit
    // is visible.
    std::fprintf(stderr, "interface floor differs: %s, evaluation %d: operator (%.9g, %.9g, %.9g), floor (%.9g, %.9g, %.9g)\n",
                 what.c_str(), evaluation, op.x, op.y, op.z, floor.x, floor.y, floor.z);
}

}  // namespace

// Runs the real operator and the floor side by side over every code and both graph shapes. It does
// not stop at the first difference, so one run reports all of them.
bool InterfaceFloorAgrees() {
    constexpr int kEvaluations = 4;
    bool agrees = true;
    for (int code = 0; code < kCodeCount; ++code) {
        CodeScene op(code);
        InterfaceScene floor(code);
        // Evaluated four times because the filters, the velocity and the accumulation depend on
        // earlier results; the first evaluation alone would test only their start.
        for (int i = 0; i < kEvaluations; ++i) {
            const D3DXVECTOR3 a = op.Evaluate();
            const D3DXVECTOR3 b = floor.Evaluate();
            if (!SameBits(a, b)) {
                ReportDifference("code " + std::to_string(code), i, a, b);
                agrees = false;
            }
        }
    }
    for (Shape shape : {Shape::Chain, Shape::Fan}) {
        OperatorGraph op(shape, 10);
        InterfaceGraph floor(shape, 10);
        // The codes run in the order 3, 1 on the same pair of graphs, so the second one starts
        // from the values the first has left in both.
        for (int code : {3, 1}) {
            op.SetCode(code);
            floor.SetCode(code);
            for (int i = 0; i < kEvaluations; ++i) {
                const D3DXVECTOR3 a = op.Pass();
                const D3DXVECTOR3 b = floor.Pass();
                if (!SameBits(a, b)) {
                    ReportDifference(std::string(ShapeName(shape)) + " of code " + std::to_string(code), i, a, b);
                    agrees = false;
                }
            }
        }
    }
    return agrees;
}

}  // namespace bench
