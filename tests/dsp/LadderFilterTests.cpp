#include "processor/dsp/LadderFilter.h"
#include "tests/support/MathsForms.h"
#include "tests/support/MeanAndAc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Host-rate response of the linear four-times path: linear interpolation up, four identical one-poles
// y += g (x - y) at the fast rate, every fourth output kept. Keeping every fourth sample folds the four
// images of the fast-rate response onto the host band.
double linearPathMagnitude(double hostOmega, double g)
{
    std::complex<double> sum = 0.0;
    for (int image = 0; image < 4; ++image)
    {
        const double fastOmega = (hostOmega + 2.0 * pi * image) / 4.0;
        const std::complex<double> zInverse = std::polar(1.0, -fastOmega);
        std::complex<double> interpolation = 0.0;
        for (int k = -3; k <= 3; ++k)
            interpolation += (4.0 - std::abs(k)) / 4.0 * std::pow(zInverse, k);
        const std::complex<double> onePole = g / (1.0 - (1.0 - g) * zInverse);
        sum += interpolation * std::pow(onePole, 4);
    }
    return std::abs(sum / 4.0);
}

LadderFilter makeFilter(double rate, double cutoff, double resonance, double drive)
{
    // Targets written directly, past the knob clamps, so the filter's own limits are what is tested.
    LadderFilter filter;
    filter.cutoffTarget = cutoff;
    filter.resonanceTarget = resonance;
    filter.driveTarget = drive;
    filter.prepare(rate); // the smoothed values jump to the targets
    return filter;
}

template <typename Maths = ReferenceMaths>
double runHostSample(LadderFilter& filter, double input)
{
    filter.smoothTowardTargets();
    return filter.processHostSample<Maths>(input);
}

// Amplitude of the sinusoid at `omega` in `samples`, by a least-squares fit of a sine and a cosine.
double fittedAmplitude(const std::vector<double>& samples, std::size_t first, double omega)
{
    double ss = 0.0, cc = 0.0, sc = 0.0, ys = 0.0, yc = 0.0;
    for (std::size_t n = first; n < samples.size(); ++n)
    {
        const double s = std::sin(omega * static_cast<double>(n));
        const double c = std::cos(omega * static_cast<double>(n));
        ss += s * s;
        cc += c * c;
        sc += s * c;
        ys += samples[n] * s;
        yc += samples[n] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    return std::hypot(a, b);
}

// Deterministic noise in [-1, 1).
struct NoiseSource
{
    std::uint32_t state = 0x12345678u;
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }
};
// The behaviour the ear checks, in the reference form and in the fast form the instrument runs.
template <typename Maths>
class LadderFilterInBothForms : public testing::Test
{
};
TYPED_TEST_SUITE(LadderFilterInBothForms, MathsForms::Both, MathsForms::Name);
} // namespace

TEST(LadderFilter, CoefficientTableSolvesTheThreeDbEquation)
{
    EXPECT_EQ(filterCoefficientTable[0], 0.0);
    const double halfPower = 1.0 / std::sqrt(2.0);
    for (std::size_t i = 1; i < filterCoefficientTable.size(); ++i)
    {
        // The magnitude at a fixed frequency rises with g, from 0 at g = 0 to 1 at g = 1.
        const double omega = 2.0 * pi * 0.45 * static_cast<double>(i) / 128.0;
        double low = 0.0, high = 1.0;
        for (int step = 0; step < 80; ++step)
        {
            const double middle = 0.5 * (low + high);
            (linearPathMagnitude(omega, middle) < halfPower ? low : high) = middle;
        }
        EXPECT_NEAR(filterCoefficientTable[i], 0.5 * (low + high), 1e-13) << "entry " << i;
    }
}

TEST(LadderFilter, SmallSignalPassbandGainFollowsTheDrive)
{
    // Linearised at DC, where the input follower has caught up with the input: below unity drive only
    // the input level drops (to 0.78 at 0.5); above it the normalised tanh pre-shaping with slope
    // w / tanh(w), the follower and the output gains add up. A symmetric difference cancels the
    // small offset that overdrive adds in silence.
    struct Case
    {
        double drive, expectedGain;
    };
    const auto overdriveGain = [](double v)
    {
        const double w = 1.0 + 1.65 * v;
        return (1.0 - 0.72 * v + 0.72 * v * w / std::tanh(w) + 0.14 * v) * (1.0 + 0.08 * v) *
               (1.04 + 0.04 * v);
    };
    const Case cases[] = {
        {0.5, 0.78 * 1.04},        {0.75, 0.89 * 1.04},       {1.0, 1.04},
        {2.5, overdriveGain(0.5)}, {4.0, overdriveGain(1.0)},
    };
    const double amplitude = 1e-4;
    for (const auto& c : cases)
    {
        double settled[2] = {};
        for (int sign = 0; sign < 2; ++sign)
        {
            LadderFilter filter = makeFilter(44100.0, 1000.0, 0.0, c.drive);
            for (int n = 0; n < 44100; ++n)
                settled[sign] = runHostSample(filter, sign == 0 ? amplitude : -amplitude);
        }
        EXPECT_NEAR((settled[0] - settled[1]) / (2.0 * amplitude), c.expectedGain, 1e-4 * c.expectedGain)
            << "drive " << c.drive;
    }
}

TYPED_TEST(LadderFilterInBothForms, SineAtTheCutoffIsThreeDbBelowThePassband)
{
    // Small signals keep every tanh linear; resonance 0 removes the feedback. The slightly mismatched
    // stage gains move the -3 dB point a little, hence the 0.1 dB tolerance.
    struct Case
    {
        double rate, cutoff, drive;
    };
    const Case cases[] = {
        {44100.0, 200.0, 1.0},   {44100.0, 1000.0, 1.0}, {44100.0, 8000.0, 1.0},
        {48000.0, 15000.0, 1.0}, {32000.0, 3000.0, 0.5}, {96000.0, 5000.0, 0.75},
    };
    const double amplitude = 0.01;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.rate << " Hz rate, " << c.cutoff << " Hz cutoff, drive " << c.drive);

        LadderFilter dcFilter = makeFilter(c.rate, c.cutoff, 0.0, c.drive);
        double dcOutput = 0.0;
        for (int n = 0; n < static_cast<int>(c.rate); ++n)
            dcOutput = runHostSample<TypeParam>(dcFilter, amplitude);

        LadderFilter filter = makeFilter(c.rate, c.cutoff, 0.0, c.drive);
        const double omega = 2.0 * pi * c.cutoff / c.rate;
        std::vector<double> output(static_cast<std::size_t>(c.rate));
        for (std::size_t n = 0; n < output.size(); ++n)
            output[n] =
                runHostSample<TypeParam>(filter, amplitude * std::sin(omega * static_cast<double>(n)));
        const double gainDb =
            20.0 * std::log10(fittedAmplitude(output, output.size() / 2, omega) / std::abs(dcOutput));
        EXPECT_NEAR(gainDb, 20.0 * std::log10(1.0 / std::sqrt(2.0)), 0.1);
    }
}

TEST(LadderFilter, CutoffIsPulledDownByResonanceAndKeptWithinLimits)
{
    struct Case
    {
        double rate, cutoff, modOctaves, resonance, expected;
    };
    const Case cases[] = {
        {44100.0, 20000.0, 0.0, 0.0, 18000.0}, // 0.45 x 44100 = 19845 is above 18 kHz
        {48000.0, 20000.0, 0.0, 0.0, 18000.0},
        {32000.0, 18000.0, 0.0, 0.0, 14400.0}, // 0.45 x 32000, the top of the table
        {44100.0, 10.0, 0.0, 0.0, 20.0},
        {44100.0, 1000.0, -6.0, 0.0, 20.0},
        {44100.0, 8000.0, 1.0, 0.0, 16000.0},
        {44100.0, 10000.0, 1.0, 0.0, 18000.0},
        {44100.0, 8000.0, 0.0, 1.0, 8000.0 * 79.0 / 128.0},
        {44100.0, 8000.0, 0.0, 0.5, 8000.0 * std::sqrt(79.0 / 128.0)}, // the resonance shape is 1/2 at 0.5
        {44100.0, 20.0, 0.0, 1.0, 20.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz rate, " << c.cutoff << " Hz, " << c.modOctaves
                                        << " oct, resonance " << c.resonance);
        LadderFilter filter = makeFilter(c.rate, c.cutoff, c.resonance, 1.0);
        filter.cutoffModOctaves = c.modOctaves;
        EXPECT_NEAR(filter.effectiveCutoff(), c.expected, 1e-9 * c.expected);

        if (c.resonance == 0.0)
        {
            // Without resonance the filter must sound exactly like one set to the limited cutoff.
            LadderFilter reference = makeFilter(c.rate, c.expected, 0.0, 1.0);
            NoiseSource noise;
            for (int n = 0; n < 2000; ++n)
            {
                const double x = noise.next();
                ASSERT_EQ(runHostSample(filter, x), runHostSample(reference, x)) << "sample " << n;
            }
        }
    }

    // At 0.45 x the rate the index lands on the last entry exactly.
    EXPECT_EQ(makeFilter(32000.0, 18000.0, 0.0, 1.0).stageCoefficient(), 0.868186492500732);
}

TEST(LadderFilter, OutputStaysInsideTheUnitRangeAtFullScale)
{
    // The loudest input the mixer's saturator can deliver is 1 / tanh(1.18) times tanh of its argument.
    const double fullScale = 1.0 / std::tanh(1.18);
    const double cutoffs[] = {20.0, 1000.0, 18000.0};
    const double drives[] = {0.5, 1.0, 4.0};
    for (double cutoff : cutoffs)
        for (double drive : drives)
        {
            LadderFilter filter = makeFilter(44100.0, cutoff, 1.0, drive);
            NoiseSource noise;
            double peak = 0.0;
            for (int n = 0; n < 44100; ++n)
            {
                const double square = (n / 100) % 2 == 0 ? fullScale : -fullScale;
                const double x = n < 22050 ? square : fullScale * noise.next();
                const double y = runHostSample(filter, x);
                ASSERT_TRUE(std::isfinite(y));
                peak = std::max(peak, std::abs(y));
            }
            EXPECT_LT(peak, 1.0) << cutoff << " Hz, drive " << drive;
        }
}

TEST(LadderFilter, SilenceSettlesBelowZeroOnlyWithDriveAboveUnity)
{
    // In silence every stage settles on the same value y with y = u(y): the even-order term's offset
    // -0.0045 v minus the resonance feedback. Solved here by bisection (u(y) - y falls with y).
    struct Case
    {
        double drive, resonance;
    };
    const Case cases[] = {{4.0, 0.0}, {2.5, 0.5}, {1.3, 0.3}, {1.0, 0.5}, {0.5, 0.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "drive " << c.drive << ", resonance " << c.resonance);
        const double v = std::clamp((c.drive - 1.0) / 3.0, 0.0, 1.0);
        const double r = c.resonance;
        const double shape = (3.0 - 2.0 * r) * r * r;
        const double outputScale = (1.0 + 0.2 * r) * (1.0 + 0.08 * v) * (1.04 + 0.04 * v);
        const auto excess = [&](double y)
        {
            return -0.018 * 0.25 * v - 4.12 * shape * std::tanh((1.1 + 0.2 * r) * y) -
                   0.03 * r * std::tanh(outputScale * y) - y;
        };
        double low = -1.0, high = 1.0;
        for (int step = 0; step < 200; ++step)
        {
            const double middle = 0.5 * (low + high);
            (excess(middle) > 0.0 ? low : high) = middle;
        }
        const double expected = std::tanh(outputScale * 0.5 * (low + high));

        LadderFilter filter = makeFilter(44100.0, 1000.0, c.resonance, c.drive);
        for (int n = 0; n < 4410; ++n)
            runHostSample(filter, (n / 50) % 2 == 0 ? 1.0 : -1.0);
        double y = 0.0;
        for (int n = 0; n < 44100; ++n)
            y = runHostSample(filter, 0.0);

        EXPECT_NEAR(y, expected, 1e-12);
        if (c.drive > 1.0)
            EXPECT_LT(y, -1e-4);
        else
            EXPECT_NEAR(y, 0.0, 1e-12);
    }
}

TEST(LadderFilter, PrepareGlidesFromTheOldTargetsOverTwentyMilliseconds)
{
    LadderFilter filter = makeFilter(44100.0, 2000.0, 0.3, 2.0);
    for (int n = 0; n < 1000; ++n)
        runHostSample(filter, (n / 20) % 2 == 0 ? 1.0 : -1.0);

    filter.prepare(48000.0);
    EXPECT_EQ(filter.sampleRate, 48000.0);
    EXPECT_EQ(filter.cutoff, 2000.0);
    EXPECT_EQ(filter.resonance, 0.3);
    EXPECT_EQ(filter.drive, 2.0);

    // Cleared signal state: silence at unity drive gives exact zeros from the first sample on.
    filter.resonanceTarget = filter.resonance = 0.3;
    filter.driveTarget = filter.drive = 1.0;
    for (int n = 0; n < 10; ++n)
        ASSERT_EQ(filter.processHostSample(0.0), 0.0);

    // A one-pole with a 20 ms time constant covers 1 - 1/e of a step in 0.02 x rate samples.
    filter.setTargets(12000.0, 0.8, 3.0);
    for (int n = 0; n < 960; ++n)
        filter.smoothTowardTargets();
    const double covered = 1.0 - std::exp(-1.0);
    EXPECT_NEAR(filter.cutoff, 2000.0 + 10000.0 * covered, 1e-6);
    EXPECT_NEAR(filter.resonance, 0.3 + 0.5 * covered, 1e-12);
    EXPECT_NEAR(filter.drive, 1.0 + 2.0 * covered, 1e-12);

    // A host rate of 0 is treated as 1 Hz and still gives finite output.
    filter.prepare(0.0);
    EXPECT_EQ(filter.sampleRate, 1.0);
    for (int n = 0; n < 10; ++n)
        ASSERT_TRUE(std::isfinite(runHostSample(filter, 0.5)));
}

TYPED_TEST(LadderFilterInBothForms, OpenedPastTheCapItStaysALowPassAtEveryHostRate)
{
    // Modulation pushes the cutoff far past the cap, so the rate alone decides the coefficient. Near
    // the top of a 44.1 or 48 kHz rate the resonance loop could run away into a tone at the four-times
    // Nyquist frequency, which keeping every fourth sample folds to a DC offset. A 110 Hz sine must
    // come out with the mean and the level it has at 96 kHz, where the cap is far from that limit.
    // Measured: within 2e-5 and 0.003 dB; without the hold, up to 0.36 off and 2 dB louder.
    const auto filterSine = [](double rate, double resonance, double drive)
    {
        LadderFilter filter = makeFilter(rate, 18000.0, resonance, drive);
        filter.cutoffModOctaves = 6.0;
        const int length = int(rate), from = length / 2;
        std::vector<double> out;
        for (int n = 0; n < length; ++n)
            out.push_back(runHostSample<TypeParam>(filter, 0.5 * std::sin(2.0 * pi * 110.0 * n / rate)));
        return MeanAndAc::of(out.data() + from, size_t(length - from));
    };
    for (const double resonance : {0.6, 0.8, 1.0})
        for (const double drive : {0.5, 1.0, 4.0})
        {
            const MeanAndAc reference = filterSine(96000.0, resonance, drive);
            for (const double rate : {22050.0, 44100.0, 48000.0})
            {
                SCOPED_TRACE(testing::Message()
                             << rate << " Hz rate, resonance " << resonance << ", drive " << drive);
                const MeanAndAc level = filterSine(rate, resonance, drive);
                EXPECT_NEAR(level.mean, reference.mean, 0.002);
                EXPECT_NEAR(20.0 * std::log10(level.ac / reference.ac), 0.0, 0.1);
            }
        }
}

TEST(LadderFilter, FastMathsFiltersLikeTheReference)
{
    // Knob corners and a swept cutoff, fed a saw with noise: the regrouped fast steps must stay within
    // the approximation error of the reference, also with the resonance high enough to ring for long.
    struct Case
    {
        double cutoff, resonance, drive;
        double tolerance;
    };
    // Measured: 1e-9 with little resonance, 3e-7 near self-oscillation, where the loop amplifies it.
    const Case cases[] = {{7000.0, 0.22, 1.55, 1.0e-8}, {300.0, 0.0, 1.0, 1.0e-8},
                          {18000.0, 0.5, 0.5, 1.0e-8},  {900.0, 0.9, 2.5, 1.0e-6},
                          {2000.0, 1.0, 4.0, 1.0e-6},   {60.0, 0.7, 3.0, 1.0e-7}};
    for (const auto& c : cases)
    {
        LadderFilter reference = makeFilter(48000.0, c.cutoff, c.resonance, c.drive);
        LadderFilter fast = reference;
        NoiseSource noise;
        double worst = 0.0;
        for (int n = 0; n < 24000; ++n)
        {
            const double octaves = 2.0 * std::sin(2.0 * pi * 3.0 * n / 48000.0);
            reference.cutoffModOctaves = fast.cutoffModOctaves = octaves;
            const double x = 0.8 * (2.0 * ((n % 160) / 160.0) - 1.0) + 0.2 * noise.next();
            reference.smoothTowardTargets();
            fast.smoothTowardTargets();
            const double r = reference.processHostSample(x);
            const double f = fast.processHostSample<FastMaths>(x);
            worst = std::max(worst, std::abs(r - f));
        }
        EXPECT_LT(worst, c.tolerance)
            << c.cutoff << " Hz, resonance " << c.resonance << ", drive " << c.drive;
    }
}

TEST(LadderFilter, SampleInFlightIsFixedWhenItBegins)
{
    // A caller may begin a host sample, then move the targets, the modulation and the glide for the
    // next one while the twelve parts run: the sample must come out as if filtered in one call.
    LadderFilter whole = makeFilter(48000.0, 900.0, 0.9, 2.5);
    LadderFilter split = whole;
    NoiseSource noise;
    for (int n = 0; n < 4800; ++n)
    {
        const double x = 0.8 * (2.0 * ((n % 160) / 160.0) - 1.0) + 0.2 * noise.next();
        const double octaves = 2.0 * std::sin(2.0 * pi * 3.0 * n / 48000.0);
        const double cutoff = 300.0 + 50.0 * (n % 97);
        const double y = whole.processHostSample<FastMaths>(x);
        whole.setTargets(cutoff, 0.5 + 0.4 * std::sin(n * 0.01), 1.0 + (n % 7) * 0.4);
        whole.cutoffModOctaves = octaves;
        whole.smoothTowardTargets();

        split.beginHostSample<FastMaths>(x);
        for (int part = 0; part < LadderFilter::hostSampleParts; ++part)
        {
            split.runHostSamplePart<FastMaths>(part);
            if (part == 4)
            {
                split.setTargets(cutoff, 0.5 + 0.4 * std::sin(n * 0.01), 1.0 + (n % 7) * 0.4);
                split.cutoffModOctaves = octaves;
                split.smoothTowardTargets();
            }
        }
        ASSERT_EQ(split.finishHostSample<FastMaths>(), y) << "sample " << n;
    }
}
