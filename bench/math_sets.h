// The seeds of the input sets, shared by the timings, the agreement check
// and the instruction counts, so that all three see the same inputs. The n
// first items of a set are the same for every n.
#ifndef BENCH_MATH_SETS_H
#define BENCH_MATH_SETS_H

#include <cstdint>

namespace bench {

constexpr std::uint64_t kTimingSeed = 0x5eed0001u;
constexpr std::uint64_t kGeneralSeed = 0x5eed0002u;

}  // namespace bench

#endif  // BENCH_MATH_SETS_H
