#include "processor/dsp/Lfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using Lfo::advanceLfo;
using Lfo::lfoRateHz;
using Lfo::lfoRateText;
using Lfo::lfoSyncIndex;
using Lfo::lfoWaveValue;

namespace
{
// The waves in the order of the wave choices.
constexpr std::int32_t sine = 0, sawUp = 1, sawDown = 2;

double freeRate(double knob)
{
    return 0.02 * std::pow(1000.0, knob);
}

double syncedRate(double bpm, double beatsPerCycle)
{
    return bpm / 60.0 / beatsPerCycle;
}
} // namespace

TEST(Lfo, RateFromKnobSyncTempoAndModulation)
{
    const struct
    {
        const char* what;
        float knob;
        bool synced;
        double tempo;
        float modulation;
        double expected;
    } cases[] = {
        {"free, knob 0", 0.0f, false, 120.0, 0.0f, 0.02},
        {"free, knob 1", 1.0f, false, 120.0, 0.0f, 20.0},
        {"free, knob 0.5", 0.5f, false, 120.0, 0.0f, freeRate(0.5)}, // about 0.632 Hz
        {"free ignores the tempo", 0.56f, false, 3000.0, 0.0f, freeRate(0.56f)},
        {"free, +1 adds a quarter of the knob", 0.25f, false, 120.0, 1.0f, freeRate(0.5)},
        {"free, modulation clamps to -1", 0.5f, false, 120.0, -3.0f, freeRate(0.25)},
        {"free, knob plus offset clamps to 1", 0.9f, false, 120.0, 1.0f, 20.0},
        {"free, knob plus offset clamps to 0", 0.1f, false, 120.0, -1.0f, 0.02},
        {"4 BAR at 120 BPM cycles in 8 s", 0.0f, true, 120.0, 0.0f, 0.125},
        {"1/4T at 120 BPM", 9.0f / 14.0f, true, 120.0, 0.0f, 3.0},
        {"1/32 at 3000 BPM", 1.0f, true, 3000.0, 0.0f, 400.0},
        {"3/4 at 90 BPM", 5.0f / 14.0f, true, 90.0, 0.0f, syncedRate(90.0, 3.0)},
        {"1/16T at 140 BPM", 13.0f / 14.0f, true, 140.0, 0.0f, syncedRate(140.0, 1.0 / 6.0)},
        {"halfway between 4 BAR and 2 BAR takes 4 BAR", 1.0f / 14.0f, true, 120.0, 0.0f, 0.125},
        {"tempo clamps to 20 BPM", 8.0f / 14.0f, true, 5.0, 0.0f, syncedRate(20.0, 1.0)},
        {"tempo clamps to 3000 BPM", 8.0f / 14.0f, true, 9000.0, 0.0f, syncedRate(3000.0, 1.0)},
        // Knob 0 + 0.25 lands nearest 4/14: two divisions on, "1 BAR".
        {"sync, +1 steps from 4 BAR to 1 BAR", 0.0f, true, 120.0, 1.0f, syncedRate(120.0, 4.0)},
        {"sync, -1 from 1/8 to 1/2", 10.0f / 14.0f, true, 120.0, -1.0f, syncedRate(120.0, 2.0)},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(lfoRateHz(c.knob, c.synced, c.tempo, c.modulation), c.expected, c.expected * 1e-6)
            << c.what;
}

TEST(Lfo, SyncIndexIsTheNearestDivisionAndTiesGoSlower)
{
    // The twelve divisions' knob positions, in fourteenths of the travel, slowest first.
    const float fourteenths[] = {0, 2, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14};
    for (int index = 0; index < 12; ++index)
        EXPECT_EQ(lfoSyncIndex(fourteenths[index] / 14.0f), index);

    for (int index = 0; index + 1 < 12; ++index)
    {
        const float middle = 0.5f * (fourteenths[index] / 14.0f + fourteenths[index + 1] / 14.0f);
        EXPECT_EQ(lfoSyncIndex(middle - 1e-4f), index) << index;
        EXPECT_EQ(lfoSyncIndex(middle + 1e-4f), index + 1) << index;
    }

    EXPECT_EQ(lfoSyncIndex(1.0f / 14.0f), 0); // exact tie: the slower division
    EXPECT_EQ(lfoSyncIndex(-2.0f), 0);
    EXPECT_EQ(lfoSyncIndex(5.0f), 11);
}

TEST(Lfo, WaveShapes)
{
    const struct
    {
        std::int32_t wave;
        double phase;
        float expected;
    } cases[] = {
        {sine, 0.0, 0.0f},     {sine, 0.25, 1.0f},        {sine, 0.5, 0.0f},
        {sine, 0.75, -1.0f},   {sawUp, 0.0, -1.0f},       {sawUp, 0.5, 0.0f},
        {sawUp, 0.75, 0.5f},   {sawUp, 0.999, 0.998f},    {sawDown, 0.0, 1.0f},
        {sawDown, 0.25, 0.5f}, {sawDown, 0.999, -0.998f}, {-5, 0.25, 1.0f}, // below the range: sine
        {9, 0.25, 0.5f},                                                    // above the range: falling ramp
        {sawUp, 1.25, -0.5f}, // only the fraction of the phase counts
        {sawUp, -0.25, 0.5f}, // -0.25 wraps to 0.75
        {sine, 3.75, -1.0f},
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR(lfoWaveValue(c.wave, c.phase), c.expected, 1e-6f)
            << "wave " << c.wave << " phase " << c.phase;
        EXPECT_NEAR(lfoWaveValue<FastMaths>(c.wave, c.phase), c.expected, 1e-6f)
            << "wave " << c.wave << " phase " << c.phase;
    }

    // The fast sine is the reference to within the rounding to float.
    for (int i = 0; i < 100000; ++i)
        ASSERT_NEAR(lfoWaveValue<FastMaths>(sine, i / 100000.0), lfoWaveValue(sine, i / 100000.0), 1.2e-7f)
            << i;
}

// A 20 Hz LFO at 44100 Hz wraps 20 times in a second; a little past it, the phase is where the
// rate puts it, always inside [0, 1).
TEST(Lfo, AdvanceRunsTheRateAndWrapsThePhase)
{
    const double sampleRate = 44100.0;
    const int samples = 44100 + 1000;
    const double rate = lfoRateHz(1.0f, false, 120.0, 0.0f);
    double phase = 0.0;
    float value = 0.0f;
    int wraps = 0;
    for (int n = 0; n < samples; ++n)
    {
        const double before = phase;
        advanceLfo(phase, value, sawUp, rate, sampleRate);
        ASSERT_GE(phase, 0.0);
        ASSERT_LT(phase, 1.0);
        ASSERT_EQ(value, lfoWaveValue(sawUp, phase));
        if (phase < before)
            ++wraps;
    }
    EXPECT_EQ(wraps, 20);
    EXPECT_NEAR(phase, 1000.0 * 20.0 / sampleRate, 1e-9);

    // A sample rate of 0 counts as 1: a quarter-hertz LFO then moves a quarter cycle per sample.
    phase = 0.0;
    advanceLfo(phase, value, sine, 0.25, 0.0);
    EXPECT_DOUBLE_EQ(phase, 0.25);
    EXPECT_FLOAT_EQ(value, 1.0f);
}

TEST(Lfo, RateTextShowsHertzOrTheDivision)
{
    const struct
    {
        float knob;
        bool synced;
        const char* expected;
    } cases[] = {
        {0.0f, false, "0.02 Hz"},      {0.3f, false, "0.16 Hz"}, {0.56f, false, "0.96 Hz"},
        {0.6f, false, "1.3 Hz"}, // 1.262 Hz: one decimal from 1 Hz up
        {0.8f, false, "5.0 Hz"}, // 5.024 Hz: the trailing zero stays
        {1.0f, false, "20.0 Hz"},      {0.0f, true, "4 BAR"},    {1.0f / 14.0f, true, "4 BAR"},
        {2.0f / 14.0f, true, "2 BAR"}, {0.56f, true, "1/4"},     {9.0f / 14.0f, true, "1/4T"},
        {11.0f / 14.0f, true, "1/8T"}, {1.0f, true, "1/32"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(lfoRateText(c.knob, c.synced), c.expected) << c.knob << (c.synced ? " synced" : " free");
}
