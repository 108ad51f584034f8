#pragma once
// The few functions of the mathematics library whose results shape a
// picture or a sound, written with nothing but IEEE additions,
// multiplications and divisions (and the exact scaling by powers of two), so
// that every system gives the same bits: glibc, MinGW's library, the page's
// and the next version of each round their last bit as they please. Accurate
// to about one unit in the last place, which is all the pictures and the
// sound need; what counts is that the bits are the same everywhere.
#include <cmath>

namespace host::portable {

inline constexpr double kPi = 3.14159265358979311600e+00;
// pi/2 in two parts: the first has 33 significant bits, so n times it is
// exact for every n below 2^20.
inline constexpr double kHalfPiHigh = 1.57079632673412561417e+00;
inline constexpr double kHalfPiLow = 6.07710050650619224932e-11;
inline constexpr double kLn2High = 6.93147180369123816490e-01;
inline constexpr double kLn2Low = 1.90821492927058770002e-10;

// sin and cos on [-pi/4, pi/4], by their Taylor series' minimax forms.
inline double sineKernel(double x) {
    const double z = x * x;
    const double p =
        -1.66666666666666324348e-01 +
        z * (8.33333333332248946124e-03 +
             z * (-1.98412698298579493134e-04 +
                  z * (2.75573137070700676789e-06 +
                       z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10))));
    return x + x * z * p;
}
inline double cosineKernel(double x) {
    const double z = x * x;
    const double p =
        4.16666666666666019037e-02 +
        z * (-1.38888888888741095749e-03 +
             z * (2.48015872894767294178e-05 +
                  z * (-2.75573143513906633035e-07 +
                       z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11))));
    return 1.0 - 0.5 * z + z * z * p;
}

// x as n quarter turns and a rest in [-pi/4, pi/4]; for |x| below 10^5.
inline double quarterTurns(double x, long& n) {
    const double turns = std::nearbyint(x * (2 / kPi));
    n = static_cast<long>(turns);
    return (x - turns * kHalfPiHigh) - turns * kHalfPiLow;
}

inline double sine(double x) {
    long n = 0;
    const double r = quarterTurns(x, n);
    switch (n & 3) {
        case 0:
            return sineKernel(r);
        case 1:
            return cosineKernel(r);
        case 2:
            return -sineKernel(r);
        default:
            return -cosineKernel(r);
    }
}

inline double cosine(double x) {
    long n = 0;
    const double r = quarterTurns(x, n);
    switch (n & 3) {
        case 0:
            return cosineKernel(r);
        case 1:
            return -sineKernel(r);
        case 2:
            return -cosineKernel(r);
        default:
            return sineKernel(r);
    }
}

// e^x for |x| below 700: 2^k e^r with |r| at most ln(2)/2, e^r by its series.
inline double exponential(double x) {
    const double k = std::nearbyint(x / (kLn2High + kLn2Low));
    const double r = (x - k * kLn2High) - k * kLn2Low;
    // 1 + r (1 + r/2 (1 + r/3 (...))): the small terms first.
    double sum = 1.0;
    for (int i = 18; i >= 2; --i) sum = 1.0 + r * sum / i;
    return std::ldexp(1.0 + r * sum, static_cast<int>(k));
}

// atan(x) for 0 <= x <= 1: halved twice (atan x = 2 atan(x / (1 + sqrt(1 +
// x^2)))) to below tan(pi/16), then its series. sqrt is exact to the last
// bit on every IEEE system.
inline double arcTangentOfFraction(double x) {
    for (int i = 0; i < 2; ++i) x = x / (1.0 + std::sqrt(1.0 + x * x));
    const double z = x * x;
    double sum = 0.0;
    for (int k = 23; k >= 1; k -= 2) sum = 1.0 / k - z * sum;
    return 4.0 * x * sum;
}

// The angle of (x, y) from the positive x axis, -pi to pi, as std::atan2.
inline double arcTangent2(double y, double x) {
    if (x == 0.0 && y == 0.0) return 0.0;
    const double ax = std::fabs(x), ay = std::fabs(y);
    double a = ay <= ax ? arcTangentOfFraction(ay / ax) : kPi / 2 - arcTangentOfFraction(ax / ay);
    if (x < 0.0) a = kPi - a;
    return y < 0.0 ? -a : a;
}

}  // namespace host::portable
