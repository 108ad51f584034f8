#include "host/portable_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace host::portable;

// Units in the last place between two doubles of the same sign.
double ulps(double a, double b) {
    if (a == b) return 0;
    const double scale = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) / (std::numeric_limits<double>::epsilon() * scale);
}

// Against the system's library, over the arguments the sound and the arcs
// use: the same values to a few units in the last place (the system's
// last bit is the only thing ours is free to differ in).
TEST(PortableMath, AgreesWithTheSystemsLibraryToItsLastBits) {
    double worstSine = 0, worstCosine = 0, worstExp = 0, worstAtan = 0;
    for (int i = 0; i < 4096 * 3; ++i) {
        const double x = 2 * kPi * i / 4096 - 2 * kPi;
        // Near a zero a last-bit difference of the argument's reduction is a
        // large part of a tiny result: compared on the scale of 1 there.
        const double s = sine(x), c = cosine(x);
        worstSine = std::max(worstSine, std::fabs(s) < 1e-3 ? std::fabs(s - std::sin(x)) / 2.2e-16
                                                            : ulps(s, std::sin(x)));
        worstCosine =
            std::max(worstCosine, std::fabs(c) < 1e-3 ? std::fabs(c - std::cos(x)) / 2.2e-16
                                                      : ulps(c, std::cos(x)));
    }
    for (double x = -20; x <= 20; x += 0.0137)
        worstExp = std::max(worstExp, ulps(exponential(x), std::exp(x)));
    for (int y = -40; y <= 40; ++y)
        for (int x = -40; x <= 40; ++x)
            if (x != 0 || y != 0)
                worstAtan = std::max(worstAtan, ulps(arcTangent2(y, x), std::atan2(y, x)));
    EXPECT_LE(worstSine, 2.0);
    EXPECT_LE(worstCosine, 2.0);
    EXPECT_LE(worstExp, 2.0);
    EXPECT_LE(worstAtan, 4.0);
}

TEST(PortableMath, KnownValues) {
    EXPECT_EQ(sine(0.0), 0.0);
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(exponential(0.0), 1.0);
    EXPECT_NEAR(exponential(1.0), 2.718281828459045, 1e-15);
    EXPECT_NEAR(sine(kPi / 6), 0.5, 2.3e-16);
    EXPECT_NEAR(cosine(kPi / 3), 0.5, 2.3e-16);
    // atan2's quadrants and axes.
    EXPECT_EQ(arcTangent2(0, 5), 0.0);
    EXPECT_NEAR(arcTangent2(5, 0), kPi / 2, 4.5e-16);
    EXPECT_NEAR(arcTangent2(0, -5), kPi, 1e-15);
    EXPECT_NEAR(arcTangent2(-5, 0), -kPi / 2, 4.5e-16);
    EXPECT_NEAR(arcTangent2(1, 1), kPi / 4, 2.3e-16);
    EXPECT_NEAR(arcTangent2(-1, -1), -3 * kPi / 4, 1e-15);
}

}  // namespace
