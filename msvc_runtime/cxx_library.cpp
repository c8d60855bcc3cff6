// The few functions of the C++ library that its headers declare but leave
// to the library's compiled part, which does not exist for this target:
// the number-to-text conversions and the prime sizes of hash tables. Each
// binary gets its own copy, as it does of the rest of the library (header
// only) and of operator new and delete.
#include <stdio.h>

#include <cstddef>
#include <string>

_LIBCPP_BEGIN_NAMESPACE_STD

namespace {

template <class T>
string Format(const char* format, T value) {
    char text[64];
    const int length = snprintf(text, sizeof text, format, value);
    return string(text, length > 0 ? static_cast<size_t>(length) : 0);
}

bool IsPrime(size_t n) {
    if (n < 2) return false;
    if (n % 2 == 0) return n == 2;
    for (size_t d = 3; d <= n / d; d += 2) {
        if (n % d == 0) return false;
    }
    return true;
}

}  // namespace

string to_string(int value) { return Format("%d", value); }
string to_string(unsigned value) { return Format("%u", value); }
string to_string(long value) { return Format("%ld", value); }
string to_string(unsigned long value) { return Format("%lu", value); }
string to_string(long long value) { return Format("%lld", value); }
string to_string(unsigned long long value) { return Format("%llu", value); }
string to_string(float value) { return Format("%f", static_cast<double>(value)); }
string to_string(double value) { return Format("%f", value); }
string to_string(long double value) { return Format("%Lf", value); }

// The smallest prime not below n. The tables never grow near the end of
// size_t, where no such prime exists.
size_t __next_prime(size_t n) {
    while (!IsPrime(n)) ++n;
    return n;
}

_LIBCPP_END_NAMESPACE_STD
