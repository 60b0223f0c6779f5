#include "processor/dsp/VcoCore.h"
#include "tests/support/MathsForms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr double testRate = 44100.0;
constexpr double pi = 3.14159265358979323846;
constexpr std::uint32_t testSeed = 0x5EEDC0DEu;

// The waveform modes in the order of the wave choices.
constexpr std::int32_t square = 0, pulseSubSaw = 1, saw = 2;

// Largest pitch deviation from the nominal frequency: 0.45 cent of drift plus 0.008 cent of jitter.
const double maxDriftRatio = std::exp2((0.45 + 0.008) / 1200.0);

struct VoiceInput
{
    std::int32_t sub1Divider = 2;
    std::int32_t sub2Divider = 3;
    double pwmModulation = 0.0;
    bool pwmRouted = false;
};

struct Rendered
{
    std::vector<double> main, sub1, sub2;
};

VcoCore preparedVco(std::int32_t waveform, double hz, std::uint32_t seed = testSeed, double rate = testRate)
{
    VcoCore vco;
    vco.setSeed(seed);
    vco.prepare(rate);
    vco.setWaveform(waveform);
    vco.setFrequency(hz);
    return vco;
}

template <typename Maths = ReferenceMaths>
Rendered render(VcoCore& vco, std::size_t samples, const VoiceInput& input = {})
{
    Rendered out;
    for (std::size_t i = 0; i < samples; ++i)
    {
        const VcoOutput s = vco.processSample<Maths>(input.sub1Divider, input.sub2Divider,
                                                     input.pwmModulation, input.pwmRouted);
        out.main.push_back(s.main);
        out.sub1.push_back(s.sub1);
        out.sub2.push_back(s.sub2);
    }
    return out;
}

// Skips the first samples, where the tone filters and the DC blocker settle.
template <typename Maths = ReferenceMaths>
Rendered renderSettled(VcoCore& vco, std::size_t samples, const VoiceInput& input = {})
{
    render<Maths>(vco, static_cast<std::size_t>(0.2 * testRate), input);
    return render<Maths>(vco, samples, input);
}

using Complex = std::complex<double>;

void fft(std::vector<Complex>& a)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1)
    {
        const Complex rootStep = std::polar(1.0, -2.0 * pi / static_cast<double>(len));
        for (std::size_t i = 0; i < n; i += len)
        {
            Complex w = 1.0;
            for (std::size_t j = 0; j < len / 2; ++j)
            {
                const Complex u = a[i + j];
                const Complex v = a[i + j + len / 2] * w;
                a[i + j] = u + v;
                a[i + j + len / 2] = u - v;
                w *= rootStep;
            }
        }
    }
}

std::vector<double> hannWindowed(const std::vector<double>& x)
{
    std::vector<double> out(x.size());
    for (std::size_t n = 0; n < x.size(); ++n)
        out[n] =
            x[n] * (0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(n) / static_cast<double>(x.size())));
    return out;
}

double dtftMagnitude(const std::vector<double>& windowed, double hz)
{
    const Complex step = std::polar(1.0, -2.0 * pi * hz / testRate);
    Complex rotor = 1.0, sum = 0.0;
    for (double v : windowed)
    {
        sum += v * rotor;
        rotor *= step;
    }
    return std::abs(sum);
}

// Frequency of the strongest partial: the FFT's peak bin, refined by a golden-section search of the
// windowed spectrum within the peak's main lobe. x.size() must be a power of two.
double peakFrequency(const std::vector<double>& x)
{
    const std::vector<double> windowed = hannWindowed(x);
    std::vector<Complex> spectrum(windowed.begin(), windowed.end());
    fft(spectrum);

    std::size_t peakBin = 2;
    for (std::size_t k = 2; k < spectrum.size() / 2; ++k)
        if (std::abs(spectrum[k]) > std::abs(spectrum[peakBin]))
            peakBin = k;

    const double binHz = testRate / static_cast<double>(x.size());
    double low = (static_cast<double>(peakBin) - 1.0) * binHz;
    double high = (static_cast<double>(peakBin) + 1.0) * binHz;
    const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
    for (int i = 0; i < 60; ++i)
    {
        const double a = high - ratio * (high - low);
        const double b = low + ratio * (high - low);
        if (dtftMagnitude(windowed, a) > dtftMagnitude(windowed, b))
            high = b;
        else
            low = a;
    }
    return 0.5 * (low + high);
}

// Energy of everything that is not a harmonic of f0, relative to the harmonics, in dB. With a
// 4-term Blackman-Harris window the harmonics' leakage stays far below the folded partials.
double aliasToHarmonicDb(const std::vector<double>& x, double f0)
{
    const std::size_t n = x.size();
    std::vector<Complex> spectrum(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const double t = 2.0 * pi * static_cast<double>(i) / static_cast<double>(n);
        const double w =
            0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2.0 * t) - 0.01168 * std::cos(3.0 * t);
        spectrum[i] = x[i] * w;
    }
    fft(spectrum);

    constexpr double bandHz = 30.0; // wide enough for the drift of the highest harmonic
    double harmonic = 0.0, aliased = 0.0;
    for (std::size_t k = 1; k < n / 2; ++k)
    {
        const double hz = static_cast<double>(k) * testRate / static_cast<double>(n);
        if (hz < bandHz)
            continue;
        const double distance = std::abs(hz / f0 - std::round(hz / f0)) * f0;
        (distance < bandHz ? harmonic : aliased) += std::norm(spectrum[k]);
    }
    return 10.0 * std::log10(aliased / harmonic);
}

// Width of each complete cycle of a pulse output, from the positions of its edges: the sample with
// the largest step in each rising and falling edge.
std::vector<double> measuredPulseWidths(const std::vector<double>& x)
{
    std::vector<double> steps(x.size(), 0.0);
    for (std::size_t i = 1; i < x.size(); ++i)
        steps[i] = x[i] - x[i - 1];
    double largestStep = 0.0;
    for (double step : steps)
        largestStep = std::max(largestStep, std::abs(step));

    struct Edge
    {
        std::size_t position;
        bool rising;
    };
    std::vector<Edge> edges;
    for (std::size_t i = 1; i + 1 < steps.size(); ++i)
    {
        const double size = std::abs(steps[i]);
        if (size > 0.5 * largestStep && size >= std::abs(steps[i - 1]) && size > std::abs(steps[i + 1]))
            edges.push_back({i, steps[i] > 0.0});
    }

    std::vector<double> widths;
    for (std::size_t e = 0; e + 2 < edges.size(); ++e)
        if (edges[e].rising && !edges[e + 1].rising && edges[e + 2].rising)
            widths.push_back(static_cast<double>(edges[e + 1].position - edges[e].position) /
                             static_cast<double>(edges[e + 2].position - edges[e].position));
    return widths;
}

// xorshift32 as published by Marsaglia, stepped backwards: the state that yields a given output.
std::uint32_t undoShiftLeft(std::uint32_t y, int shift)
{
    std::uint32_t x = y;
    for (int i = 0; i < 32 / shift + 1; ++i)
        x = y ^ (x << shift);
    return x;
}

std::uint32_t undoShiftRight(std::uint32_t y, int shift)
{
    std::uint32_t x = y;
    for (int i = 0; i < 32 / shift + 1; ++i)
        x = y ^ (x >> shift);
    return x;
}

std::uint32_t stateBefore(std::uint32_t output)
{
    return undoShiftLeft(undoShiftRight(undoShiftLeft(output, 5), 17), 13);
}

double randomValueOf(std::uint32_t x)
{
    return static_cast<double>(x) / 4294967295.0 * 2.0 - 1.0;
}

bool bitwiseEqual(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

bool bitwiseEqual(const Rendered& a, const Rendered& b)
{
    return bitwiseEqual(a.main, b.main) && bitwiseEqual(a.sub1, b.sub1) && bitwiseEqual(a.sub2, b.sub2);
}

// The behaviour the ear checks, in the reference form and in the fast form the instrument runs.
template <typename Maths>
class VcoCoreInBothForms : public testing::Test
{
};
TYPED_TEST_SUITE(VcoCoreInBothForms, MathsForms::Both, MathsForms::Name);

} // namespace

TYPED_TEST(VcoCoreInBothForms, FundamentalStaysWithinTheDriftBounds)
{
    struct Case
    {
        std::int32_t waveform;
        double requestedHz;
        double expectedHz;
        double maxRatio;
    };
    // 1 MHz is clamped to 20 kHz, whose increment is then held at exactly 0.45 cycles per sample,
    // which leaves no room for drift.
    const Case cases[] = {
        {saw, 440.0, 440.0, maxDriftRatio},
        {saw, 55.0, 55.0, maxDriftRatio},
        {square, 440.0, 440.0, maxDriftRatio},
        {saw, 1.0e6, 0.45 * testRate, 1.0 + 1e-7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.requestedHz);
        VcoCore vco = preparedVco(c.waveform, c.requestedHz);
        const double measured = peakFrequency(renderSettled<TypeParam>(vco, 1u << 17).main);
        EXPECT_LE(measured, c.expectedHz * c.maxRatio);
        EXPECT_GE(measured, c.expectedHz / c.maxRatio);
    }
}

TYPED_TEST(VcoCoreInBothForms, SubOscillatorsSitAtTheDividedFrequency)
{
    struct Case
    {
        std::int32_t divider;
        double expectedDivider;
    };
    const Case cases[] = {{1, 1}, {2, 2}, {3, 3}, {7, 7}, {16, 16}, {0, 1}, {-5, 1}, {17, 16}, {1000, 16}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.divider);
        VcoCore vco = preparedVco(saw, 440.0);
        const Rendered out = renderSettled<TypeParam>(vco, 1u << 17, {c.divider, c.divider, 0.0, false});
        const double mainHz = peakFrequency(out.main);
        // Both subs share the main oscillator's drift, so their ratio to it is exact.
        EXPECT_NEAR(peakFrequency(out.sub1) * c.expectedDivider / mainHz, 1.0, 1e-6);
        EXPECT_NEAR(peakFrequency(out.sub2) * c.expectedDivider / mainHz, 1.0, 1e-6);
    }
}

TYPED_TEST(VcoCoreInBothForms, PolyBlepSuppressesFoldedPartials)
{
    // At 3 kHz the folded partials land at least 300 Hz away from every harmonic. The naive
    // reference runs through the same tone stage and saturator, only without band-limiting.
    constexpr double hz = 3000.0;
    constexpr std::size_t samples = 1u << 16;
    for (const std::int32_t waveform : {saw, square})
    {
        SCOPED_TRACE(waveform);
        VcoCore vco = preparedVco(waveform, hz);
        const std::vector<double> bandLimited =
            renderSettled<TypeParam>(vco, samples, {1, 1, 0.0, false}).main;

        const VcoCore stages = preparedVco(waveform, hz);
        VcoToneState state;
        std::vector<double> naive;
        double phase = 0.0;
        for (std::size_t i = 0; i < samples + static_cast<std::size_t>(0.2 * testRate); ++i)
        {
            const double brightness = VcoCore::brightnessWeight(hz);
            const double raw =
                waveform == saw ? VcoCore::sawWave(phase, 0.0, brightness)
                                : VcoCore::pulseWave(phase, 0.0, 0.5, brightness, std::sin(2.0 * pi * phase));
            const double out = stages.saturate(stages.toneShape(raw, brightness, state), state);
            if (i >= static_cast<std::size_t>(0.2 * testRate))
                naive.push_back(out);
            phase += hz / testRate;
            phase -= std::floor(phase);
        }

        const double bandLimitedDb = aliasToHarmonicDb(bandLimited, hz);
        const double naiveDb = aliasToHarmonicDb(naive, hz);
        // Measured: about -23 dB against -11 dB (saw) and -25 dB against -13 dB (square).
        EXPECT_LT(bandLimitedDb, -20.0);
        EXPECT_GT(naiveDb - bandLimitedDb, 9.0);
    }
}

TEST(VcoCore, SameSeedAndCallsGiveIdenticalOutput)
{
    const auto play = [](VcoCore& vco)
    {
        Rendered out = render(vco, 30000, {2, 5, 0.3, true});
        vco.setFrequency(123.4);
        vco.setWaveform(pulseSubSaw);
        const Rendered more = render(vco, 30000, {16, 1, -0.7, false});
        out.main.insert(out.main.end(), more.main.begin(), more.main.end());
        out.sub1.insert(out.sub1.end(), more.sub1.begin(), more.sub1.end());
        out.sub2.insert(out.sub2.end(), more.sub2.begin(), more.sub2.end());
        return out;
    };

    VcoCore first = preparedVco(square, 440.0);
    VcoCore second = preparedVco(square, 440.0);
    const Rendered reference = play(first);
    EXPECT_TRUE(bitwiseEqual(reference, play(second)));

    VcoCore otherSeed = preparedVco(square, 440.0, 0xC8013EA4u);
    EXPECT_FALSE(bitwiseEqual(reference, play(otherSeed)));

    // A second prepare continues the random sequence: new phases, so new output...
    first.setWaveform(square);
    first.setFrequency(440.0);
    first.prepare(testRate);
    EXPECT_FALSE(bitwiseEqual(reference, play(first)));

    // ...until the instance is seeded again.
    first.setSeed(testSeed);
    first.setWaveform(square);
    first.setFrequency(440.0);
    first.prepare(testRate);
    EXPECT_TRUE(bitwiseEqual(reference, play(first)));
}

TEST(VcoCore, RatesBelowOneHertzPlayAsOneHertz)
{
    VcoCore atOne = preparedVco(saw, 440.0, testSeed, 1.0);
    const Rendered reference = render(atOne, 200);
    for (const double rate : {0.0, -48000.0, 0.25})
    {
        SCOPED_TRACE(rate);
        VcoCore vco = preparedVco(saw, 440.0, testSeed, rate);
        EXPECT_EQ(vco.sampleRate, 1.0);
        const Rendered out = render(vco, 200);
        EXPECT_TRUE(bitwiseEqual(reference, out));
        EXPECT_TRUE(std::all_of(out.main.begin(), out.main.end(), [](double v) { return std::isfinite(v); }));
    }
}

TEST(VcoCore, RandomDrawsFollowTheirSchedule)
{
    // Marsaglia's published first output of xorshift32 from his example seed.
    VcoCore generator;
    generator.setSeed(2463534242u);
    EXPECT_EQ(generator.nextRandom(), randomValueOf(723471715u));

    // Per sample: the drift target (every 0.55 s), the jitter, then the gain target (at each main
    // cycle's end). prepare draws the start phase, then the first drift target.
    VcoCore vco;
    vco.setSeed(testSeed);
    vco.setFrequency(3000.0);
    VcoCore reference;
    reference.setSeed(testSeed);

    vco.prepare(testRate);
    const double startPhase = (reference.nextRandom() + 1.0) * 0.5;
    EXPECT_EQ(vco.mainPhase, startPhase);
    EXPECT_EQ(vco.driftTarget, reference.nextRandom());

    const auto driftPeriod = static_cast<std::size_t>(0.55 * testRate);
    const std::size_t samples = 2 * static_cast<std::size_t>(testRate);
    std::size_t driftDraws = 0, gainDraws = 0;
    for (std::size_t n = 1; n <= samples; ++n)
    {
        const double phaseBefore = vco.mainPhase;
        vco.processSample(2, 3, 0.0, false);
        if (n % driftPeriod == 0)
        {
            EXPECT_EQ(vco.driftTarget, reference.nextRandom());
            ++driftDraws;
        }
        reference.nextRandom();
        if (vco.mainPhase < phaseBefore)
        {
            EXPECT_EQ(vco.gainTarget, 1.0 + 0.003 * reference.nextRandom());
            ++gainDraws;
        }
        ASSERT_EQ(vco.rngState, reference.rngState) << "sample " << n;
    }
    EXPECT_EQ(driftDraws, samples / driftPeriod);
    EXPECT_NEAR(static_cast<double>(gainDraws), 3000.0 * 2.0, 2.0);
}

TEST(VcoCore, RandomValueOfOneStartsAllPhasesAtTheirOffsets)
{
    VcoCore vco;
    vco.setSeed(stateBefore(0xFFFFFFFFu));
    vco.prepare(testRate);
    EXPECT_EQ(vco.mainPhase, 0.0);
    EXPECT_DOUBLE_EQ(vco.sub1Phase, 0.13);
    EXPECT_DOUBLE_EQ(vco.sub2Phase, 0.31);
}

TEST(VcoCore, PulseWidthFollowsItsRoutingRules)
{
    struct Case
    {
        const char* name;
        std::int32_t waveform;
        double modulation;
        bool routed;
        double expectedWidth;
    };
    const Case cases[] = {
        {"square, no route ignores the modulation", square, 0.9, false, 0.5},
        {"square, route at zero", square, 0.0, true, 0.5},
        {"square, full positive", square, 1.0, true, 0.86},
        {"square, beyond positive", square, 4.0, true, 0.86},
        {"square, full negative", square, -1.0, true, 0.14},
        {"square, half negative", square, -0.5, true, 0.32},
        {"pulse, route at zero stops following SUB1", pulseSubSaw, 0.0, true, 0.5},
        {"pulse, half positive", pulseSubSaw, 0.5, true, 0.68},
    };
    // At 50 Hz a cycle spans 882 samples, so an edge misplaced by one sample moves the width by 0.001.
    constexpr double tolerance = 0.003;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VcoCore vco = preparedVco(c.waveform, 50.0);
        const Rendered out = renderSettled(vco, 20000, {2, 3, c.modulation, c.routed});
        const std::vector<double> widths = measuredPulseWidths(out.main);
        ASSERT_GE(widths.size(), 15u);
        for (double w : widths)
            EXPECT_NEAR(w, c.expectedWidth, tolerance);

        // In square mode the subs share the main pulse's width.
        if (c.waveform == square)
        {
            for (double w : measuredPulseWidths(out.sub1))
                EXPECT_NEAR(w, c.expectedWidth, tolerance);
        }
    }

    // Without a route the pulse width breathes with SUB1's saw, within 0.5 +/- 0.18.
    VcoCore vco = preparedVco(pulseSubSaw, 50.0);
    const std::vector<double> widths =
        measuredPulseWidths(renderSettled(vco, 60000, {16, 3, 0.9, false}).main);
    ASSERT_GE(widths.size(), 40u);
    const auto [narrowest, widest] = std::minmax_element(widths.begin(), widths.end());
    EXPECT_GE(*narrowest, 0.32 - tolerance);
    EXPECT_LE(*widest, 0.68 + tolerance);
    EXPECT_GT(*widest - *narrowest, 0.25);

    // pulseWave itself keeps any width it is given within 0.05..0.95.
    for (double phase = 0.0; phase < 1.0; phase += 0.01)
    {
        const double sine = std::sin(2.0 * pi * phase);
        EXPECT_EQ(VcoCore::pulseWave(phase, 0.02, 0.01, 0.5, sine),
                  VcoCore::pulseWave(phase, 0.02, 0.05, 0.5, sine));
        EXPECT_EQ(VcoCore::pulseWave(phase, 0.02, 1.50, 0.5, sine),
                  VcoCore::pulseWave(phase, 0.02, 0.95, 0.5, sine));
    }
}

TEST(VcoCore, DcBlockerRemovesTheSaturatorOffset)
{
    // A 0.86 pulse carries a large offset, and the asymmetric saturator adds its own; the output
    // must still centre on zero.
    VcoCore vco = preparedVco(square, 50.0);
    const std::vector<double> out = renderSettled(vco, 44100, {1, 1, 1.0, true}).main;
    double sum = 0.0, sumOfSquares = 0.0;
    for (double v : out)
    {
        sum += v;
        sumOfSquares += v * v;
    }
    const double mean = sum / static_cast<double>(out.size());
    const double rms = std::sqrt(sumOfSquares / static_cast<double>(out.size()));
    EXPECT_LT(std::abs(mean), 0.005 * rms);

    // The saturator is memoryless, so the fundamental it passes to the blocker has the same level
    // at every frequency; what the blocker makes of it follows (1 - z^-1) / (1 - p z^-1) with its
    // pole p at 7 Hz: -3.01 dB at 7 Hz relative to 1 kHz.
    const auto fundamentalLevel = [&vco](double hz)
    {
        VcoToneState state;
        const auto settle = static_cast<std::size_t>(testRate / 2.0);
        const auto window = static_cast<std::size_t>(testRate); // a whole number of cycles
        Complex sum = 0.0;
        for (std::size_t n = 0; n < settle + window; ++n)
        {
            const double angle = 2.0 * pi * hz * static_cast<double>(n) / testRate;
            const double out = vco.saturate(0.6 * std::sin(angle), state);
            if (n >= settle)
                sum += out * std::polar(1.0, -angle);
        }
        return std::abs(sum);
    };
    const auto blockerGain = [](double hz)
    {
        const double pole = std::exp(-2.0 * pi * 7.0 / testRate);
        const Complex z = std::polar(1.0, -2.0 * pi * hz / testRate);
        return std::abs((1.0 - z) / (1.0 - pole * z));
    };
    const double measuredDb = 20.0 * std::log10(fundamentalLevel(7.0) / fundamentalLevel(1000.0));
    EXPECT_NEAR(measuredDb, 20.0 * std::log10(blockerGain(7.0) / blockerGain(1000.0)), 0.001);
    EXPECT_NEAR(measuredDb, -3.01, 0.05);
}

TEST(VcoCore, FastMathsPlaysTheReferenceSoundAndDrawsInTheSameOrder)
{
    // Every waveform, routed and unrouted PWM, low and high voices, dividers that change on the way:
    // the fast form must stay within the approximation error of the reference sample by sample, with
    // the phases locked and the generator at the same position, so the drift and jitter never part.
    struct Case
    {
        std::int32_t waveform;
        double hz;
        VoiceInput input;
    };
    const Case cases[] = {
        {saw, 55.0, {2, 3, 0.0, false}},          {saw, 3520.0, {1, 16, 0.0, false}},
        {square, 110.0, {3, 5, 0.6, true}},       {square, 19000.0, {2, 7, 0.0, false}},
        {pulseSubSaw, 220.0, {2, 3, 0.0, false}}, {pulseSubSaw, 440.0, {4, 9, -0.8, true}},
    };
    for (const auto& c : cases)
    {
        VcoCore reference = preparedVco(c.waveform, c.hz);
        VcoCore fast = preparedVco(c.waveform, c.hz);
        double worst = 0.0;
        for (int i = 0; i < 2 * 44100; ++i)
        {
            // The dividers step every 0.1 s, as a sequencer would move them.
            const std::int32_t shift = (i / 4410) % 3;
            const VcoOutput r = reference.processSample(c.input.sub1Divider + shift, c.input.sub2Divider,
                                                        c.input.pwmModulation, c.input.pwmRouted);
            const VcoOutput f = fast.processSample<FastMaths>(
                c.input.sub1Divider + shift, c.input.sub2Divider, c.input.pwmModulation, c.input.pwmRouted);
            worst = std::max({worst, double(std::abs(r.main - f.main)), double(std::abs(r.sub1 - f.sub1)),
                              double(std::abs(r.sub2 - f.sub2))});
        }
        // Float outputs: within a few float steps of each other.
        EXPECT_LT(worst, 2.0e-6) << c.waveform << " at " << c.hz;
        EXPECT_EQ(fast.rngState, reference.rngState) << c.waveform << " at " << c.hz;
        EXPECT_NEAR(fast.mainPhase, reference.mainPhase, 1.0e-12);
        EXPECT_NEAR(fast.sub1Phase, reference.sub1Phase, 1.0e-12);
        EXPECT_NEAR(fast.sub2Phase, reference.sub2Phase, 1.0e-12);
    }
}
