// <math.h> for the C++ library's <cmath> in the Microsoft C++ ABI. There
// long double is double; the C runtime's headers lack the long double forms
// (and erfc, nexttoward) that <cmath> names, so they are supplied here on
// top of the double forms. Found before the C runtime's own <math.h>,
// which it includes.
#include_next <math.h>

#ifndef VOP_MSVC_COMPAT_MATH_H
#define VOP_MSVC_COMPAT_MATH_H

#ifdef __cplusplus
extern "C" {
// Declared without a body: a binary that uses one of these, or erfcl below, must link a
// definition.
double __cdecl erfc(double);
float __cdecl erfcf(float);
double __cdecl nexttoward(double, long double);
float __cdecl nexttowardf(float, long double);
}

// These forwarders lose nothing, as both types have the same format here. The cast selects the
// double form; without it, a long double overload of the same name could be chosen and call back
// into the forwarder. They are inline so that many sources can include them.
inline long double acosl(long double x) { return acos(static_cast<double>(x)); }
inline long double acoshl(long double x) { return acosh(static_cast<double>(x)); }
inline long double asinl(long double x) { return asin(static_cast<double>(x)); }
inline long double asinhl(long double x) { return asinh(static_cast<double>(x)); }
inline long double atanl(long double x) { return atan(static_cast<double>(x)); }
inline long double atanhl(long double x) { return atanh(static_cast<double>(x)); }
inline long double cbrtl(long double x) { return cbrt(static_cast<double>(x)); }
inline long double ceill(long double x) { return ceil(static_cast<double>(x)); }
inline long double cosl(long double x) { return cos(static_cast<double>(x)); }
inline long double coshl(long double x) { return cosh(static_cast<double>(x)); }
inline long double erfl(long double x) { return erf(static_cast<double>(x)); }
inline long double erfcl(long double x) { return erfc(static_cast<double>(x)); }
inline long double expl(long double x) { return exp(static_cast<double>(x)); }
inline long double exp2l(long double x) { return exp2(static_cast<double>(x)); }
// Forwards to expm1 rather than computing exp(x) - 1, which for x = 1e-20 would give 0 instead of
// about 1e-20. log1pl keeps small arguments in the same way.
inline long double expm1l(long double x) { return expm1(static_cast<double>(x)); }
inline long double fabsl(long double x) { return fabs(static_cast<double>(x)); }
inline long double floorl(long double x) { return floor(static_cast<double>(x)); }
inline long double lgammal(long double x) { return lgamma(static_cast<double>(x)); }
inline long double logl(long double x) { return log(static_cast<double>(x)); }
inline long double log10l(long double x) { return log10(static_cast<double>(x)); }
inline long double log1pl(long double x) { return log1p(static_cast<double>(x)); }
inline long double log2l(long double x) { return log2(static_cast<double>(x)); }
inline long double logbl(long double x) { return logb(static_cast<double>(x)); }
// Follows the current rounding mode, by default halves to even: 2.5 gives 2.
inline long double nearbyintl(long double x) { return nearbyint(static_cast<double>(x)); }
inline long double sinl(long double x) { return sin(static_cast<double>(x)); }
inline long double sinhl(long double x) { return sinh(static_cast<double>(x)); }
inline long double sqrtl(long double x) { return sqrt(static_cast<double>(x)); }
inline long double tanl(long double x) { return tan(static_cast<double>(x)); }
inline long double tanhl(long double x) { return tanh(static_cast<double>(x)); }
inline long double tgammal(long double x) { return tgamma(static_cast<double>(x)); }
// The parameter called x is the ordinate here, as atan2 takes y first: atan2l(1, 0) is a quarter
// turn.
inline long double atan2l(long double x, long double y) { return atan2(static_cast<double>(x), static_cast<double>(y)); }
// The positive difference: 5 and 3 give 2, 3 and 5 give 0.
inline long double fdiml(long double x, long double y) { return fdim(static_cast<double>(x), static_cast<double>(y)); }
// If one argument is NaN the other is returned, here and in fminl.
inline long double fmaxl(long double x, long double y) { return fmax(static_cast<double>(x), static_cast<double>(y)); }
inline long double fminl(long double x, long double y) { return fmin(static_cast<double>(x), static_cast<double>(y)); }
// Takes the sign of x: 5 and 3 give 2. remainderl uses the nearest whole quotient, 2, and so gives
// -1.
inline long double fmodl(long double x, long double y) { return fmod(static_cast<double>(x), static_cast<double>(y)); }
inline long double hypotl(long double x, long double y) { return hypot(static_cast<double>(x), static_cast<double>(y)); }
inline long double nextafterl(long double x, long double y) { return nextafter(static_cast<double>(x), static_cast<double>(y)); }
inline long double powl(long double x, long double y) { return pow(static_cast<double>(x), static_cast<double>(y)); }
inline long double remainderl(long double x, long double y) { return remainder(static_cast<double>(x), static_cast<double>(y)); }
// Splits x into a fraction of magnitude from 0.5 up to 1 and a power of two: 8 gives 0.5 and
// stores 4. ldexpl(0.5, 4) puts it together again.
inline long double frexpl(long double x, int* e) { return frexp(static_cast<double>(x), e); }
inline long double ldexpl(long double x, int e) { return ldexp(static_cast<double>(x), e); }
inline int ilogbl(long double x) { return ilogb(static_cast<double>(x)); }
// Goes through a local double because a long double pointer is another type, even with the same
// format. Both parts keep the sign of x: -2.75 stores -2 and returns -0.75.
inline long double modfl(long double x, long double* whole) {
    double w;
    const double fraction = modf(static_cast<double>(x), &w);
    *whole = w;
    return fraction;
}
inline long double nexttowardl(long double x, long double y) {
    // With y no wider than a double, nextafter gives the same neighbour, and no definition of
    // nexttoward is needed.
    return nextafter(static_cast<double>(x), static_cast<double>(y));
}
// Returns the remainder as remainderl does and stores the sign and at least the low three bits of
// the quotient: 5 and 3 give -1 and store 2.
inline long double remquol(long double x, long double y, int* q) {
    return remquo(static_cast<double>(x), static_cast<double>(y), q);
}
// Multiplies by a power of two, 3 and 4 giving 48. It differs from scalbnl in taking a long
// exponent, which on Windows is no wider than int.
inline long double scalblnl(long double x, long e) { return scalbln(static_cast<double>(x), e); }
inline long double scalbnl(long double x, int e) { return scalbn(static_cast<double>(x), e); }
#endif  // __cplusplus

#endif  // VOP_MSVC_COMPAT_MATH_H
