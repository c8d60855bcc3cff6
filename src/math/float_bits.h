// A float32 and its bit pattern, each from the other. Constants given by
// their bits (epsilon is 0x3727C5AC) and results compared bit for bit (a
// lost sign of zero, another rounding) go through these two.
#ifndef VOP_MATH_FLOAT_BITS_H
#define VOP_MATH_FLOAT_BITS_H

#include <cstdint>
#include <cstring>
#include <limits>

namespace vop {

static_assert(std::numeric_limits<float>::is_iec559, "float must be IEEE 754 binary32");
static_assert(sizeof(float) == sizeof(std::uint32_t), "float must be 32 bits");

inline std::uint32_t Bits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Folds to a constant at -O1 and up.
inline float FromBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace vop

#endif  // VOP_MATH_FLOAT_BITS_H
