// A fixed pseudo-random generator for the benchmark inputs: PCG32 (XSH RR)
// and float draws built from its integers with plain float32 arithmetic, so
// every standard library and platform draws the same inputs.
#ifndef BENCH_PCG_H
#define BENCH_PCG_H

#include <cstdint>

namespace bench {

class Pcg32 {
public:
    explicit Pcg32(std::uint64_t seed, std::uint64_t stream = 54u) : state_(0u), increment_((stream << 1u) | 1u) {
        Next();
        state_ += seed;
        Next();
    }

    std::uint32_t Next() {
        const std::uint64_t old = state_;
        state_ = old * 6364136223846793005ULL + increment_;
        const auto shifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rotation = static_cast<std::uint32_t>(old >> 59u);
        return (shifted >> rotation) | (shifted << ((32u - rotation) & 31u));
    }

    // Uniform in [0, 1): the top 24 bits, exactly representable.
    float Unit() { return static_cast<float>(Next() >> 8u) * (1.0f / 16777216.0f); }

    // Uniform in [lo, hi).
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }

    // An integer in [0, n).
    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>((static_cast<std::uint64_t>(Next()) * n) >> 32u); }

private:
    std::uint64_t state_;
    std::uint64_t increment_;
};

}  // namespace bench

#endif  // BENCH_PCG_H
