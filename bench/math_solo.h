// The math functions that no peer offers in our form, counted alone: the
// helpers the other functions are made of (Vec3LengthSq, Vec3Divide,
// Vec3DivideInPlace, PlaneDotCoord, WithinEpsilon). Each item
// holds its inputs and its output; the inputs come from the same generator
// as the other sets.
#ifndef BENCH_MATH_SOLO_H
#define BENCH_MATH_SOLO_H

#include <cstdint>
#include <vector>

#include "math/vector_math.h"
#include "math_inputs.h"
#include "pcg.h"

namespace bench {

struct SoloItem {
    D3DXVECTOR3 a;
    D3DXVECTOR3 b;
    D3DXPLANE p;
    float s;
    float t;
    D3DXVECTOR3 out;
    float value;
    bool flag;
};

inline std::vector<SoloItem> DrawSolo(int n, std::uint64_t seed) {
    Pcg32 rng(seed);
    std::vector<SoloItem> items(static_cast<std::size_t>(n));
    for (SoloItem& it : items) {
        it.a = RandomPoint(rng, 2.0f);
        it.b = RandomPoint(rng, 2.0f);
        const D3DXVECTOR3 normal = RandomDirection(rng);
        it.p = D3DXPLANE{normal.x, normal.y, normal.z, rng.Range(-2.0f, 2.0f)};
        it.s = rng.Range(0.25f, 4.0f);
        // About half within epsilon of s, as the unit-length and w tests see them.
        it.t = rng.Below(2u) == 0u ? it.s + rng.Range(-1e-5f, 1e-5f) : rng.Range(0.25f, 4.0f);
        it.out = D3DXVECTOR3{0.0f, 0.0f, 0.0f};
        it.value = 0.0f;
        it.flag = false;
    }
    return items;
}

// One descriptor per function: its key, and how ours computes an item.
#define BENCH_SOLO(Name, key, body)                                                        \
    struct Name {                                                                          \
        using Item = SoloItem;                                                             \
        static const char* Key() { return key; }                                           \
        static std::vector<Item> Draw(int n, std::uint64_t seed) { return DrawSolo(n, seed); } \
        static void Apply(Item& it) { body; }                                              \
    };

BENCH_SOLO(SoloLengthSq, "length_sq", it.value = vop::Vec3LengthSq(&it.a))
BENCH_SOLO(SoloDivide, "divide", it.out = vop::Vec3Divide(&it.a, it.s))
BENCH_SOLO(SoloDivideInPlace, "divide_in_place", vop::Vec3DivideInPlace(&it.out, it.s))
BENCH_SOLO(SoloPlaneDot, "plane_dot", it.value = vop::PlaneDotCoord(&it.p, &it.a))
BENCH_SOLO(SoloWithinEpsilon, "within_epsilon", it.flag = vop::WithinEpsilon(it.t, it.s))

#undef BENCH_SOLO

}  // namespace bench

#endif  // BENCH_MATH_SOLO_H
