#include "processor/dsp/Maths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Each approximation of FastMaths against the standard library in long double, over the whole range
// its comment claims, with the bound that comment states.

namespace
{
constexpr long double twoPiLong = 6.283185307179586476925286766559005768L;
} // namespace

TEST(FastMaths, TanhStaysWithinItsErrorBoundEverywhere)
{
    double worst = 0.0;
    double worstPair = 0.0;
    double previous = -1.0;
    for (int i = -4000000; i <= 4000000; ++i)
    {
        const double x = i * 5.0e-6; // [-20, 20]
        const double y = FastMaths::tanh(x);
        worst = std::max(worst, double(std::fabs(y - std::tanh(static_cast<long double>(x)))));
        ASSERT_LT(std::fabs(y), 1.0) << x;
        ASSERT_GE(y, previous) << "not monotonic at " << x;
        ASSERT_EQ(FastMaths::tanh(-x), -y) << "not odd at " << x;
        previous = y;
        if (i % 16 == 0)
        {
            // The pair form, with the same bound, in both lanes.
            const FastMaths::Pair pair = FastMaths::tanh(FastMaths::Pair{x, -x});
            worstPair =
                std::max(worstPair, double(std::fabs(pair[0] - std::tanh(static_cast<long double>(x)))));
            ASSERT_EQ(pair[1], -pair[0]) << "pair not odd at " << x;
            ASSERT_LT(std::fabs(pair[0]), 1.0) << x;
        }
    }
    EXPECT_LE(worst, 4.0e-10);
    EXPECT_LE(worstPair, 4.0e-10);

    // Far out, at the extremes and at the smallest inputs.
    const double special[] = {1.0e-300,
                              1.0e-9,
                              30.0,
                              1.0e10,
                              std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::infinity()};
    for (const double x : special)
    {
        EXPECT_NEAR(FastMaths::tanh(x), std::tanh(x), 4.0e-10) << x;
        EXPECT_NEAR(FastMaths::tanh(FastMaths::Pair{x, x})[0], std::tanh(x), 4.0e-10) << x;
    }
    EXPECT_EQ(FastMaths::tanh(0.0), 0.0);
    EXPECT_TRUE(std::isnan(FastMaths::tanh(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(FastMaths::tanh(FastMaths::Pair{std::nan(""), 0.0})[0]));
}

TEST(FastMaths, Exp2StaysWithinItsRelativeErrorBound)
{
    struct Range
    {
        double low, high;
    };
    // The oscillator drift's own range, the cutoff and rate ranges, and the full exponent range.
    const Range ranges[] = {{-4.0e-4, 4.0e-4}, {-12.0, 12.0}, {-1022.0, 1023.0}};
    for (const auto& range : ranges)
    {
        double worst = 0.0;
        constexpr int steps = 2000000;
        for (int i = 0; i <= steps; ++i)
        {
            const double x = range.low + (range.high - range.low) * i / steps;
            const long double truth = std::exp2(static_cast<long double>(x));
            worst = std::max(worst, double(std::fabs((FastMaths::exp2(x) - truth) / truth)));
        }
        EXPECT_LE(worst, 1.0e-15) << range.low << ".." << range.high;
    }

    // Whole exponents are exact, and the range ends clamp.
    for (int n = -1022; n <= 1023; ++n)
        ASSERT_EQ(FastMaths::exp2(n), std::ldexp(1.0, n)) << n;
    EXPECT_EQ(FastMaths::exp2(5000.0), std::ldexp(1.0, 1023));
    EXPECT_EQ(FastMaths::exp2(-5000.0), std::ldexp(1.0, -1022));
}

TEST(FastMaths, Exp2OfSmallExponentsIsExactToRounding)
{
    // The oscillator drift's range and a little beyond, where the general form takes over.
    double worst = 0.0;
    for (int i = -2000000; i <= 2000000; ++i)
    {
        const double x = i * (1.0 / 1024.0) / 1000000.0;
        const long double truth = std::exp2(static_cast<long double>(x));
        worst = std::max(worst, double(std::fabs((FastMaths::exp2Small(x) - truth) / truth)));
    }
    EXPECT_LE(worst, 4.0e-16);
    EXPECT_EQ(FastMaths::exp2Small(0.0), 1.0);
    EXPECT_EQ(FastMaths::exp2Small(3.0), 8.0);
}

TEST(FastMaths, ExpFollowsFromExp2WithinItsBound)
{
    // The envelope shape's range, e^(-4x) for x in 0..1, and a wider one.
    double worst = 0.0;
    for (int i = 0; i <= 2000000; ++i)
    {
        const double x = -20.0 + 40.0 * i / 2000000.0;
        const long double truth = std::exp(static_cast<long double>(x));
        worst = std::max(worst, double(std::fabs((FastMaths::exp(x) - truth) / truth)));
    }
    EXPECT_LE(worst, 1.0e-15 + 20.0 * 1.6e-16);
    EXPECT_EQ(FastMaths::exp(0.0), 1.0);
}

TEST(FastMaths, SinCosOfTheTurnStayWithinTheirErrorBound)
{
    double worstSin = 0.0, worstCos = 0.0;
    for (int i = -2000000; i <= 3000000; ++i)
    {
        const double phase = i * 1.0e-6 * 1.0000371; // [-2, 3], off the quarter grid
        const long double angle = twoPiLong * static_cast<long double>(phase);
        const SinCos sc = FastMaths::sinCosTwoPi(phase);
        worstSin = std::max(worstSin, double(std::fabs(sc.sin - std::sin(angle))));
        worstCos = std::max(worstCos, double(std::fabs(sc.cos - std::cos(angle))));
        ASSERT_EQ(FastMaths::sinTwoPi(phase), sc.sin);
    }
    EXPECT_LE(worstSin, 2.0e-15);
    EXPECT_LE(worstCos, 2.0e-15);

    // Quarter turns land exactly, in every quadrant.
    struct Quarter
    {
        double phase, sin, cos;
    };
    const Quarter quarters[] = {{0.0, 0.0, 1.0},   {0.25, 1.0, 0.0}, {0.5, 0.0, -1.0},
                                {0.75, -1.0, 0.0}, {1.0, 0.0, 1.0},  {-0.25, -1.0, 0.0}};
    for (const auto& q : quarters)
    {
        const SinCos sc = FastMaths::sinCosTwoPi(q.phase);
        EXPECT_EQ(sc.sin, q.sin) << q.phase;
        EXPECT_EQ(sc.cos, q.cos) << q.phase;
    }
}
