// The benchmarked pieces of math, one descriptor each: the item it works on
// (inputs and output side by side), how an item is computed by an
// implementation, the result that a chain of calls waits for (all of it),
// how the inputs are drawn, and what ours is compared with a peer on.
#ifndef BENCH_MATH_OPS_H
#define BENCH_MATH_OPS_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "math/vector_math.h"
#include "math_inputs.h"
#include "pcg.h"

namespace bench {

// Zero, computed from every element of a result, so that whatever uses it
// waits for all of them: the latency benchmarks add it to the index of the
// next item, so that every load of the next call depends on the whole of
// the previous call's output (all three components of a vector, all
// sixteen elements of a matrix), without touching the inputs' values or
// layout. The elements are read one by one as integers, which every store
// of them forwards to whatever its width, and combined in a balanced tree
// of ORs (two levels for a vector, four for a matrix), the same for every
// implementation; the empty asm statements keep the compiler from turning
// the tree into a chain. The compiler cannot see that the mask is zero.
template <int N>
inline std::uint32_t OrOfBits(const float* r) {
    if constexpr (N == 1) {
        std::uint32_t bits;
        std::memcpy(&bits, r, sizeof bits);
        return bits;
    } else {
        std::uint32_t low = OrOfBits<N / 2>(r);
        std::uint32_t high = OrOfBits<N - N / 2>(r + N / 2);
        asm("" : "+r"(low), "+r"(high));
        return low | high;
    }
}

template <int N>
inline std::size_t ZeroIndexOf(const float* r) {
    std::uint32_t mask = 0u;
    asm("" : "+r"(mask));
    return static_cast<std::size_t>(OrOfBits<N>(r) & mask);
}

// The chain of an op's item: zero from every element of its result.
template <class Op>
inline std::size_t ChainOf(const typename Op::Item& it) {
    return ZeroIndexOf<Op::kResultSize>(Op::Result(it));
}

// Relative difference of two results: the largest elementwise difference
// over the largest magnitude in either. Infinite or NaN elements count as
// a difference of infinity unless both are the same non-finite value.
double RelativeDifference(const float* a, const float* b, int n);
inline double RelativeDifference(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return RelativeDifference(&a.x, &b.x, 3); }
inline double RelativeDifference(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    return RelativeDifference(&a.m[0][0], &b.m[0][0], 16);
}

// How one comparison of ours with a peer came out.
enum class Verdict {
    Compared,  // both gave a result; the difference is recorded
    Skipped,   // ours failed or took its short-length path, and the peer has no failure result to compare with
    BothFailed,
    Mismatch,  // one failed and the other did not
};

struct Comparison {
    Verdict verdict;
    double difference;
};

// ---------------------------------------------------------------------------

struct VectorMatrixItem {
    D3DXVECTOR3 v;
    D3DXMATRIX m;
    D3DXVECTOR3 out;
};

// The point transform on affine matrices (w = 1: no division, the usual
// case of an object's frame) and on projective ones (w in about [0.7, 3.3]:
// always a division, the case of a camera), timed apart: ours skips the
// division when w is within epsilon of 1 and the peers always divide, so
// a mix of the two would make the ratio hang on the mix.
enum class MatrixKind { Affine, Projective };

template <MatrixKind kind>
inline std::vector<VectorMatrixItem> DrawPointTransforms(int n, std::uint64_t seed) {
    Pcg32 rng(seed);
    std::vector<VectorMatrixItem> items(static_cast<std::size_t>(n));
    for (VectorMatrixItem& it : items) {
        it.v = RandomPoint(rng, 2.0f);
        it.m = kind == MatrixKind::Affine ? RandomAffine(rng) : RandomProjective(rng);
        it.out = D3DXVECTOR3{0.0f, 0.0f, 0.0f};
    }
    return items;
}

template <MatrixKind kind>
struct PointTransform {
    using Item = VectorMatrixItem;
    static const char* Key() { return kind == MatrixKind::Affine ? "point_affine" : "point_projective"; }
    static const char* Title() {
        return kind == MatrixKind::Affine ? "point transform, affine matrices (Vec3TransformCoord, no division)"
                                          : "point transform, projective matrices (Vec3TransformCoord, division by w)";
    }
    static std::vector<Item> Draw(int n, std::uint64_t seed) { return DrawPointTransforms<kind>(n, seed); }
    template <class I>
    static bool Apply(Item& it) {
        I::TransformCoord(&it.out, &it.v, &it.m);
        return true;
    }
    static const float* Result(const Item& it) { return &it.out.x; }
    static constexpr int kResultSize = 3;
    static bool ShortPath(const Item&) { return false; }
};
using PointAffine = PointTransform<MatrixKind::Affine>;
using PointProjective = PointTransform<MatrixKind::Projective>;

struct DirectionTransform {
    using Item = VectorMatrixItem;
    static const char* Key() { return "direction_transform"; }
    static const char* Title() { return "direction transform (Vec3TransformNormal)"; }
    static std::vector<Item> Draw(int n, std::uint64_t seed) {
        Pcg32 rng(seed);
        std::vector<Item> items(static_cast<std::size_t>(n));
        for (Item& it : items) {
            it.v = RandomPoint(rng, 2.0f);
            it.m = RandomAffine(rng);
            it.out = D3DXVECTOR3{0.0f, 0.0f, 0.0f};
        }
        return items;
    }
    template <class I>
    static bool Apply(Item& it) {
        I::TransformNormal(&it.out, &it.v, &it.m);
        return true;
    }
    static const float* Result(const Item& it) { return &it.out.x; }
    static constexpr int kResultSize = 3;
    static bool ShortPath(const Item&) { return false; }
};

struct VectorItem {
    D3DXVECTOR3 v;
    D3DXVECTOR3 out;
};

struct Normalization {
    using Item = VectorItem;
    static const char* Key() { return "normalize"; }
    static const char* Title() { return "normalisation (Vec3Normalize)"; }
    static std::vector<Item> Draw(int n, std::uint64_t seed) {
        Pcg32 rng(seed);
        std::vector<Item> items(static_cast<std::size_t>(n));
        for (Item& it : items) {
            const D3DXVECTOR3 d = RandomDirection(rng);
            float length = std::exp(rng.Range(-2.3f, 2.3f));  // 0.1 to 10
            const std::uint32_t kind = rng.Below(16u);
            if (kind == 0u) length = rng.Below(2u) == 0u ? 0.0f : 1e-6f;  // too short: zero
            if (kind == 1u) length = 1.000001f;                          // unit already: copied
            it.v = D3DXVECTOR3{d.x * length, d.y * length, d.z * length};
            it.out = D3DXVECTOR3{0.0f, 0.0f, 0.0f};
        }
        return items;
    }
    template <class I>
    static bool Apply(Item& it) {
        I::Normalize(&it.out, &it.v);
        return true;
    }
    static const float* Result(const Item& it) { return &it.out.x; }
    static constexpr int kResultSize = 3;
    // Squared length at or below the threshold: ours gives zero, GLM NaN,
    // Eigen the unit vector (or zero at zero length).
    static bool ShortPath(const Item& it) { return !(vop::Vec3LengthSq(&it.v) > 9.9999994e-11f); }
};

struct LerpItem {
    D3DXVECTOR3 a;
    D3DXVECTOR3 b;
    float s;
    D3DXVECTOR3 out;
};

struct Interpolation {
    using Item = LerpItem;
    static const char* Key() { return "lerp"; }
    static const char* Title() { return "interpolation (Vec3Lerp)"; }
    static std::vector<Item> Draw(int n, std::uint64_t seed) {
        Pcg32 rng(seed);
        std::vector<Item> items(static_cast<std::size_t>(n));
        for (Item& it : items) {
            it.a = RandomPoint(rng, 2.0f);
            it.b = RandomPoint(rng, 2.0f);
            // Mostly between the two points, sometimes beyond either.
            it.s = rng.Range(-0.5f, 1.5f);
            it.out = D3DXVECTOR3{0.0f, 0.0f, 0.0f};
        }
        return items;
    }
    template <class I>
    static bool Apply(Item& it) {
        I::Lerp(&it.out, &it.a, &it.b, it.s);
        return true;
    }
    static const float* Result(const Item& it) { return &it.out.x; }
    static constexpr int kResultSize = 3;
    static bool ShortPath(const Item&) { return false; }
};

struct MatrixPairItem {
    D3DXMATRIX a;
    D3DXMATRIX b;
    D3DXMATRIX out;
};

// The timing sets of all four aliasing forms hold 4D rotations, so that the
// forms that write over an input can run over the same items again and
// again without their values growing or shrinking; agreement is checked on
// general matrices as well.
inline std::vector<MatrixPairItem> DrawMatrixPairs(int n, std::uint64_t seed, bool general) {
    Pcg32 rng(seed);
    std::vector<MatrixPairItem> items(static_cast<std::size_t>(n));
    for (MatrixPairItem& it : items) {
        it.a = general ? RandomGeneral(rng) : RandomOrthonormal(rng);
        it.b = general ? RandomGeneral(rng) : RandomOrthonormal(rng);
        it.out = Identity();
    }
    return items;
}

struct ProductDistinct {
    using Item = MatrixPairItem;
    static const char* Key() { return "product_distinct"; }
    static const char* Title() { return "matrix product, out distinct (MatrixMultiply)"; }
    static std::vector<Item> Draw(int n, std::uint64_t seed) { return DrawMatrixPairs(n, seed, false); }
    static std::vector<Item> DrawGeneral(int n, std::uint64_t seed) { return DrawMatrixPairs(n, seed, true); }
    template <class I>
    static bool Apply(Item& it) {
        I::Multiply(&it.out, &it.a, &it.b);
        return true;
    }
    static const float* Result(const Item& it) { return &it.out.m[0][0]; }
    static constexpr int kResultSize = 16;
    static bool ShortPath(const Item&) { return false; }
};

struct ProductOutA {
    using Item = MatrixPairItem;
    static const char* Key() { return "product_out_a"; }
    static const char* Title() { return "matrix product, out = a"; }
    static std::vector<Item> Draw(int n, std::uint64_t seed) { return DrawMatrixPairs(n, seed, false); }
    static std::vector<Item> DrawGeneral(int n, std::uint64_t seed) { return DrawMatrixPairs(n, seed, true); }
    template <class I>
    static bool Apply(Item& it) {
        I::MultiplyAliased(&it.a, &it.a, &it.b);
        return true;
    }
    static const float* Result(const Item& it) { return &it.a.m[0][0]; }
    static constexpr int kResultSize = 16;
    static bool ShortPath(const Item&) { return false; }
};

struct ProductOutB {
    using Item = MatrixPairItem;
    static const char* Key() { return "product_out_b"; }
    static const char* Title() { return "matrix product, out = b"; }
    static std::vector<Item> Draw(int n, std::uint64_t seed) { return DrawMatrixPairs(n, seed, false); }
    static std::vector<Item> DrawGeneral(int n, std::uint64_t seed) { return DrawMatrixPairs(n, seed, true); }
    template <class I>
    static bool Apply(Item& it) {
        I::MultiplyAliased(&it.b, &it.a, &it.b);
        return true;
    }
    static const float* Result(const Item& it) { return &it.b.m[0][0]; }
    static constexpr int kResultSize = 16;
    static bool ShortPath(const Item&) { return false; }
};

struct ProductOutAB {
    using Item = MatrixPairItem;
    static const char* Key() { return "product_out_ab"; }
    static const char* Title() { return "matrix product, out = a = b"; }
    static std::vector<Item> Draw(int n, std::uint64_t seed) { return DrawMatrixPairs(n, seed, false); }
    static std::vector<Item> DrawGeneral(int n, std::uint64_t seed) { return DrawMatrixPairs(n, seed, true); }
    template <class I>
    static bool Apply(Item& it) {
        I::MultiplyAliased(&it.a, &it.a, &it.a);
        return true;
    }
    static const float* Result(const Item& it) { return &it.a.m[0][0]; }
    static constexpr int kResultSize = 16;
    static bool ShortPath(const Item&) { return false; }
};

struct MatrixItem {
    D3DXMATRIX m;
    D3DXMATRIX out;
};

struct Inversion {
    using Item = MatrixItem;
    static const char* Key() { return "inverse"; }
    static const char* Title() { return "matrix inverse (MatrixInverse)"; }
    static std::vector<Item> Draw(int n, std::uint64_t seed) {
        Pcg32 rng(seed);
        std::vector<Item> items(static_cast<std::size_t>(n));
        for (Item& it : items) {
            if (OneInSixteen(rng)) {
                it.m = RandomSingular(rng);
            } else {
                it.m = rng.Below(2u) == 0u ? RandomAffine(rng) : RandomProjective(rng);
            }
            it.out = Identity();
        }
        return items;
    }
    template <class I>
    static bool Apply(Item& it) {
        return I::Inverse(&it.out, &it.m);
    }
    static const float* Result(const Item& it) { return &it.out.m[0][0]; }
    static constexpr int kResultSize = 16;
    static bool ShortPath(const Item&) { return false; }
};

struct PlaneLineItem {
    D3DXPLANE p;
    D3DXVECTOR3 start;
    D3DXVECTOR3 end;
    D3DXVECTOR3 out;
};

struct PlaneLine {
    using Item = PlaneLineItem;
    static const char* Key() { return "plane_line"; }
    static const char* Title() { return "plane-line intersection (PlaneIntersectLine)"; }
    static std::vector<Item> Draw(int n, std::uint64_t seed) {
        Pcg32 rng(seed);
        std::vector<Item> items(static_cast<std::size_t>(n));
        for (Item& it : items) {
            it.start = RandomPoint(rng, 3.0f);
            it.out = D3DXVECTOR3{0.0f, 0.0f, 0.0f};
            if (OneInSixteen(rng)) {
                // Parallel: a normal without z and a line along z give a
                // denominator of exactly zero.
                const float angle = rng.Range(0.0f, 6.2831853f);
                it.p = D3DXPLANE{std::cos(angle), std::sin(angle), 0.0f, rng.Range(-2.0f, 2.0f)};
                it.end = D3DXVECTOR3{it.start.x, it.start.y, it.start.z + rng.Range(0.5f, 3.0f)};
                continue;
            }
            const D3DXVECTOR3 normal = RandomDirection(rng);
            const float scale = rng.Range(0.5f, 2.0f);
            it.p = D3DXPLANE{normal.x * scale, normal.y * scale, normal.z * scale, rng.Range(-2.0f, 2.0f)};
            // A direction at least about 17 degrees off the plane.
            D3DXVECTOR3 d;
            do {
                d = RandomDirection(rng);
            } while (std::fabs(d.x * normal.x + d.y * normal.y + d.z * normal.z) < 0.3f);
            const float length = rng.Range(0.5f, 3.0f);
            it.end = D3DXVECTOR3{it.start.x + d.x * length, it.start.y + d.y * length, it.start.z + d.z * length};
        }
        return items;
    }
    template <class I>
    static bool Apply(Item& it) {
        return I::IntersectLine(&it.out, &it.p, &it.start, &it.end);
    }
    static const float* Result(const Item& it) { return &it.out.x; }
    static constexpr int kResultSize = 3;
    static bool ShortPath(const Item&) { return false; }
};

struct CameraItem {
    D3DXVECTOR3 v;
    D3DXMATRIX view;
    D3DXMATRIX projection;
    D3DXVECTOR3 out;
};

struct Projection {
    using Item = CameraItem;
    static const char* Key() { return "project"; }
    static const char* Title() { return "projection through view and projection"; }
    static std::vector<Item> Draw(int n, std::uint64_t seed) {
        Pcg32 rng(seed);
        std::vector<Item> items(static_cast<std::size_t>(n));
        for (Item& it : items) {
            const Camera c = RandomCamera(rng);
            it.view = c.view;
            it.projection = c.projection;
            // A point near the camera's target, in front of the camera.
            const D3DXVECTOR3 offset = RandomPoint(rng, 2.0f);
            it.v = D3DXVECTOR3{c.at.x + offset.x, c.at.y + offset.y, c.at.z + offset.z};
            it.out = D3DXVECTOR3{0.0f, 0.0f, 0.0f};
        }
        return items;
    }
    template <class I>
    static bool Apply(Item& it) {
        I::Project(&it.out, &it.v, &it.view, &it.projection);
        return true;
    }
    static const float* Result(const Item& it) { return &it.out.x; }
    static constexpr int kResultSize = 3;
    static bool ShortPath(const Item&) { return false; }
};

struct Unprojection {
    using Item = CameraItem;
    static const char* Key() { return "unproject"; }
    static const char* Title() { return "unprojection through view and projection"; }
    static std::vector<Item> Draw(int n, std::uint64_t seed) {
        Pcg32 rng(seed);
        std::vector<Item> items(static_cast<std::size_t>(n));
        for (Item& it : items) {
            const Camera c = OneInSixteen(rng) ? RandomSingularCamera(rng) : RandomCamera(rng);
            it.view = c.view;
            it.projection = c.projection;
            // A point of the view volume in normalised device coordinates.
            it.v = D3DXVECTOR3{rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 1.0f), rng.Range(0.0f, 0.9f)};
            it.out = D3DXVECTOR3{0.0f, 0.0f, 0.0f};
        }
        return items;
    }
    template <class I>
    static bool Apply(Item& it) {
        return I::Unproject(&it.out, &it.v, &it.view, &it.projection);
    }
    static const float* Result(const Item& it) { return &it.out.x; }
    static constexpr int kResultSize = 3;
    static bool ShortPath(const Item&) { return false; }
};

// The value forms that the operations use (Vec3Normalized,
// Vec3TransformedCoord, Vec3TransformedNormal): the input taken and the
// result given by value. Ours has them only inline; each peer's are its
// ordinary expressions, which are value forms already. The vector comes as
// a function returns it and the result goes to a function, as in the
// operations (a getter's result in, the evaluation's result out): through
// Fetched and Delivered (math_inputs.cpp), calls that no loop can inline,
// made alike for every implementation and by the empty loop (Empty), whose
// count is subtracted.
struct NormalizedValue {
    using Item = VectorItem;
    static constexpr bool kValueForm = true;
    static const char* Key() { return "normalize_value"; }
    static const char* Title() { return "normalisation, value form (Vec3Normalized)"; }
    static std::vector<Item> Draw(int n, std::uint64_t seed) { return Normalization::Draw(n, seed); }
    template <class I>
    static bool Apply(Item& it) {
        Delivered(&it.out, I::Normalized(Fetched(it.v)));
        return true;
    }
    static void Empty(Item& it) { Delivered(&it.out, Fetched(it.v)); }
    static const float* Result(const Item& it) { return &it.out.x; }
    static constexpr int kResultSize = 3;
    static bool ShortPath(const Item& it) { return Normalization::ShortPath(it); }
};

template <MatrixKind kind>
struct TransformedCoordValue {
    using Item = VectorMatrixItem;
    static constexpr bool kValueForm = true;
    static const char* Key() { return kind == MatrixKind::Affine ? "point_affine_value" : "point_projective_value"; }
    static const char* Title() {
        return kind == MatrixKind::Affine ? "point transform, affine matrices, value form (Vec3TransformedCoord)"
                                          : "point transform, projective matrices, value form (Vec3TransformedCoord)";
    }
    static std::vector<Item> Draw(int n, std::uint64_t seed) { return DrawPointTransforms<kind>(n, seed); }
    template <class I>
    static bool Apply(Item& it) {
        Delivered(&it.out, I::TransformedCoord(Fetched(it.v), it.m));
        return true;
    }
    static void Empty(Item& it) { Delivered(&it.out, Fetched(it.v)); }
    static const float* Result(const Item& it) { return &it.out.x; }
    static constexpr int kResultSize = 3;
    static bool ShortPath(const Item&) { return false; }
};
using PointAffineValue = TransformedCoordValue<MatrixKind::Affine>;
using PointProjectiveValue = TransformedCoordValue<MatrixKind::Projective>;

struct TransformedNormalValue {
    using Item = VectorMatrixItem;
    static constexpr bool kValueForm = true;
    static const char* Key() { return "direction_value"; }
    static const char* Title() { return "direction transform, value form (Vec3TransformedNormal)"; }
    static std::vector<Item> Draw(int n, std::uint64_t seed) { return DirectionTransform::Draw(n, seed); }
    template <class I>
    static bool Apply(Item& it) {
        Delivered(&it.out, I::TransformedNormal(Fetched(it.v), it.m));
        return true;
    }
    static void Empty(Item& it) { Delivered(&it.out, Fetched(it.v)); }
    static const float* Result(const Item& it) { return &it.out.x; }
    static constexpr int kResultSize = 3;
    static bool ShortPath(const Item&) { return false; }
};

// The empty loop's work for an item: the value forms' two calls, nothing
// for the others.
template <class Op, class = void>
struct EmptyWork {
    static void Run(typename Op::Item&) {}
};
template <class Op>
struct EmptyWork<Op, decltype(void(Op::Empty(std::declval<typename Op::Item&>())))> {
    static void Run(typename Op::Item& it) { Op::Empty(it); }
};

// Whether an op is a value form, which only the inline forms of ours have.
template <class Op, class = void>
struct IsValueForm {
    static constexpr bool value = false;
};
template <class Op>
struct IsValueForm<Op, decltype(void(Op::kValueForm))> {
    static constexpr bool value = Op::kValueForm;
};

// Every op, in the order of the tables: X(Op) for each.
#define BENCH_MATH_OPS(X)                                                                                  \
    X(PointAffine) X(PointProjective) X(DirectionTransform) X(Normalization) X(Interpolation)              \
    X(ProductDistinct) X(ProductOutA) X(ProductOutB) X(ProductOutAB) X(Inversion) X(PlaneLine)             \
    X(Projection) X(Unprojection) X(NormalizedValue) X(PointAffineValue) X(PointProjectiveValue)           \
    X(TransformedNormalValue)

// Draws the general-matrix agreement set where an op has one, the timing
// set otherwise.
template <class Op, class = void>
struct GeneralSet {
    static std::vector<typename Op::Item> Draw(int n, std::uint64_t seed) { return Op::Draw(n, seed); }
};
template <class Op>
struct GeneralSet<Op, decltype(void(Op::DrawGeneral(0, 0)))> {
    static std::vector<typename Op::Item> Draw(int n, std::uint64_t seed) { return Op::DrawGeneral(n, seed); }
};

}  // namespace bench

#endif  // BENCH_MATH_OPS_H
