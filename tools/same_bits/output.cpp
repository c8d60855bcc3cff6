// The line printer, the hex-float reading aid and the generator.
#include <cstdio>

#include "same_bits.h"

namespace same_bits {
namespace {

unsigned long g_lines = 0;

const char kDigits[] = "0123456789abcdef";

// Filled from the last character back, lowest four bits first, so leading zeros stay and the width
// is fixed: 1.0f has the bits 3f800000 and 0.0f gives 00000000.
void AppendHex32(std::string& out, std::uint32_t value) {
    char text[8];
    for (int i = 7; i >= 0; --i) {
        text[i] = kDigits[value & 0xFU];
        value >>= 4;
    }
    out.append(text, sizeof text);
}

// Digits come out lowest first and are pushed in reverse, after the sign. The loop body runs once
// even for 0, which gives "0". A 64-bit value has at most 19 digits, so the buffer holds any of
// them.
void AppendInt(std::string& out, long long value) {
    char text[24];
    int n = 0;
    const bool negative = value < 0;
    // Works for the most negative value too: digits come from the negative side.
    do {
        const long long digit = value % 10;
        text[n++] = static_cast<char>('0' + (digit < 0 ? -digit : digit));
        value /= 10;
    } while (value != 0);
    if (negative) out.push_back('-');
    while (n > 0) out.push_back(text[--n]);
}

}  // namespace

// The increment must be odd for the generator to reach its full period, hence the forced low bit.
// The first step, from state 0, leaves the increment in the state; the seed is added to that and
// mixed by a second step.
Pcg32::Pcg32(std::uint64_t seed, std::uint64_t stream) : state_(0), increment_((stream << 1U) | 1U) {
    Next();
    state_ += seed;
    Next();
}

std::uint32_t Pcg32::Next() {
    const std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + increment_;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
    const auto rotation = static_cast<std::uint32_t>(old >> 59U);
    // A rotation to the right by the top five bits of the old state. The mask turns a left shift
    // of 32, which is undefined for rotation 0, into a shift of 0.
    return (xorshifted >> rotation) | (xorshifted << ((32U - rotation) & 31U));
}

std::uint32_t Pcg32::Below(std::uint32_t n) { return Next() % n; }

// The span is worked out in 64 bits because hi - lo can overflow 32. Range(-3, 3) has span 7, so
// Below gives 0 to 6 and the result runs from -3 to 3.
std::int32_t Pcg32::Range(std::int32_t lo, std::int32_t hi) {
    const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(hi) - lo + 1);
    return static_cast<std::int32_t>(static_cast<std::int64_t>(lo) + Below(span));
}

// For 3.0f the exponent field is 128, so e is 1, and the mantissa 0x400000 becomes the fraction
// 0x800000. Five zero digits are dropped and "0x1.8p+1" remains.
std::string HexFloat(float value) {
    const std::uint32_t bits = Bits(value);
    const bool negative = (bits >> 31) != 0;
    const std::uint32_t exponent = (bits >> 23) & 0xFFU;
    std::uint32_t mantissa = bits & 0x7FFFFFU;
    std::string out = negative ? "-" : "";
    if (exponent == 0xFFU) return out + (mantissa == 0 ? "inf" : "nan");
    if (exponent == 0 && mantissa == 0) return out + "0x0p+0";
    int e = static_cast<int>(exponent) - 127;
    if (exponent == 0) {
        // A denormal float is a normal double: shift the leading one out.
        e = -126;
        // Ends because the mantissa is not zero here. The smallest denormal, mantissa 1, takes 23
        // shifts, so e goes from -126 to -149.
        while ((mantissa & 0x800000U) == 0) {
            mantissa <<= 1;
            --e;
        }
        mantissa &= 0x7FFFFFU;
    }
    out += "0x1";
    // 23 fraction bits, padded to 24: six hex digits, trailing zeros dropped.
    std::uint32_t fraction = mantissa << 1;
    if (fraction != 0) {
        out.push_back('.');
        int digits = 6;
        while ((fraction & 0xFU) == 0) {
            fraction >>= 4;
            --digits;
        }
        for (int i = digits - 1; i >= 0; --i) out.push_back(kDigits[(fraction >> (4 * i)) & 0xFU]);
    }
    out.push_back('p');
    out.push_back(e < 0 ? '-' : '+');
    AppendInt(out, e < 0 ? -e : e);
    return out;
}

Line::Line(const std::string& name, std::size_t index) : text_(name) {
    text_.push_back(' ');
    AppendInt(text_, static_cast<long long>(index));
}

Line& Line::Word(const char* word) {
    text_.push_back(' ');
    text_ += word;
    return *this;
}

Line& Line::Int(long long value) {
    text_.push_back(' ');
    AppendInt(text_, value);
    return *this;
}

Line& Line::F(float value) {
    text_.push_back(' ');
    AppendHex32(text_, Bits(value));
    return *this;
}

Line& Line::V(const D3DXVECTOR3& v) { return F(v.x).F(v.y).F(v.z); }

Line& Line::M(const D3DXMATRIX& m) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) F(m.m[r][c]);
    }
    return *this;
}

Line& Line::MatrixRef(std::size_t index) {
    text_ += " m#";
    AppendInt(text_, static_cast<long long>(index));
    return *this;
}

Line& Line::Arrow() { return Word("->"); }

// Kept apart from the main text until Emit, so F and Read calls may alternate without mixing the
// bit patterns with the reading aid.
Line& Line::Read(float value) {
    readable_.push_back(' ');
    readable_ += HexFloat(value);
    return *this;
}

Line& Line::ReadV(const D3DXVECTOR3& v) { return Read(v.x).Read(v.y).Read(v.z); }

void Line::Emit() {
    if (!readable_.empty()) {
        text_ += " #";
        text_ += readable_;
    }
    text_.push_back('\n');
    std::fwrite(text_.data(), 1, text_.size(), stdout);
    ++g_lines;
}

unsigned long LineCount() { return g_lines; }

}  // namespace same_bits
