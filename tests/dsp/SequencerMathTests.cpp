#include "processor/dsp/SequencerMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace SequencerMath;

TEST(SequencerMath, RoundToIntTakesHalvesToEven)
{
    const struct
    {
        double value;
        int expected;
    } cases[] = {
        {0.5, 0},
        {1.5, 2},
        {2.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {2.49, 2},
        {2.51, 3},
        {-2.51, -3},
        {1e9 + 0.5, 1000000000},
        {1e9 + 1.5, 1000000002},
        {0.0, 0},
        {-0.0, 0},
        {7.0, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundToIntTiesToEven(c.value), c.expected) << c.value;
}

// Semitones = round(12 x octaves x value) with ties to even; the octave range choices are +/-1,
// +/-2 and +/-5 octaves.
TEST(SequencerMath, StepValueToSemitones)
{
    const struct
    {
        float value;
        int range;
        float semitones;
    } cases[] = {
        {0.125f, 0, 2.0f},   // 1.5 -> 2
        {0.375f, 0, 4.0f},   // 4.5 -> 4
        {0.625f, 0, 8.0f},   // 7.5 -> 8
        {0.875f, 0, 10.0f},  // 10.5 -> 10
        {-0.125f, 0, -2.0f}, // -1.5 -> -2
        {0.0625f, 1, 2.0f},  // 24 x 0.0625 = 1.5 -> 2
        {0.1875f, 1, 4.0f},  // 4.5 -> 4
        {0.375f, 2, 22.0f},  // 60 x 0.375 = 22.5 -> 22
        {1.0f, 0, 12.0f},
        {-1.0f, 1, -24.0f},
        {1.0f, 2, 60.0f},
        {1.5f, 0, 12.0f}, // the value is clamped to -1..1
        {-3.0f, 2, -60.0f},
        {1.0f, 3, 12.0f}, // an unknown range counts as +/-1 octave
        {std::numeric_limits<float>::quiet_NaN(), 0, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stepValueToSemitones(c.value, c.range), c.semitones) << c.value << " on range " << c.range;
}

// An assigned sub moves by its integer divider: divider / 2^(semitones / 12), ties to even.
TEST(SequencerMath, SequencedSubDivision)
{
    const struct
    {
        int divider;
        float stepValue;
        bool assigned;
        int range;
        int expected;
    } cases[] = {
        {5, 1.0f, true, 0, 2},                                 // +12: 2.5 -> 2
        {5, -1.0f, true, 0, 10},                               // -12
        {16, -1.0f, true, 0, 16},                              // 32 clamps to 16
        {1, 1.0f, true, 0, 1},                                 // 0.5 -> 0 clamps to 1
        {12, 1.0f, true, 1, 3},                                // +24: 12 / 4
        {3, 7.0f / 12.0f, true, 0, 2},                         // +7: 3 / 1.498 = 2.002
        {7, 0.125f, true, 0, 6},                               // +2: 7 / 1.122 = 6.24
        {5, 0.0f, true, 0, 5},         {5, 1.0f, false, 0, 5}, // not assigned: the knob's divider
        {0, 1.0f, false, 0, 1},        {20, -1.0f, false, 0, 16},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(sequencedSubDivision(c.divider, c.stepValue, c.assigned, c.range), c.expected)
            << "divider " << c.divider << ", step " << c.stepValue;
        EXPECT_EQ(sequencedSubDivision<FastMaths>(c.divider, c.stepValue, c.assigned, c.range), c.expected)
            << "divider " << c.divider << ", step " << c.stepValue;
    }

    // The fast power of two must not move a single rounding: every divider, every semitone of every
    // octave range.
    for (int range = 0; range < 3; ++range)
        for (int divider = 1; divider <= 16; ++divider)
            for (int semitones = -60; semitones <= 60; ++semitones)
            {
                const float step = semitones / (12.0f * float(octavesForRange(range)));
                ASSERT_EQ(sequencedSubDivision<FastMaths>(divider, step, true, range),
                          sequencedSubDivision(divider, step, true, range))
                    << "divider " << divider << ", " << semitones << " semitones, range " << range;
            }
}

// Division - round(modulation x 15), the product in single precision, halves away from zero.
TEST(SequencerMath, ModulatedDivision)
{
    // 1/6 x 15 is exactly 2.5 in single precision, the one place where away from zero and to even differ.
    ASSERT_EQ((1.0f / 6.0f) * 15.0f, 2.5f);

    const struct
    {
        int division;
        float modulation;
        int expected;
    } cases[] = {
        {8, 0.5f, 1},          // 8 - 8 (7.5 -> 8) = 0 clamps to 1
        {8, -1.0f, 16},        // 8 + 15 = 23 clamps to 16
        {8, 1.0f / 6.0f, 5},   // 8 - 3
        {8, -1.0f / 6.0f, 11}, // 8 + 3
        {16, 1.0f, 1},         {16, 0.2f, 13}, {4, 0.0f, 4},
        {4, 3.0f, 1}, // the modulation is clamped to -1..1
        {0, 0.0f, 1},          {40, 0.0f, 16}, {4, std::numeric_limits<float>::quiet_NaN(), 4},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(modulatedDivision(c.division, c.modulation), c.expected)
            << "division " << c.division << ", modulation " << c.modulation;
        EXPECT_EQ(modulatedDivision<FastMaths>(c.division, c.modulation), c.expected)
            << "division " << c.division << ", modulation " << c.modulation;
    }

    // The fast form's rounding is std::round: on a fine grid over the whole +/-15 range and on both
    // neighbours of every half.
    for (int i = -16 * 4096; i <= 16 * 4096; ++i)
    {
        const float x = float(i) / 4096.0f;
        ASSERT_EQ(roundHalfAwayFromZero(x), std::round(x)) << x;
        ASSERT_EQ(roundHalfAwayFromZero(std::nextafter(x, 100.0f)), std::round(std::nextafter(x, 100.0f)))
            << x;
        ASSERT_EQ(roundHalfAwayFromZero(std::nextafter(x, -100.0f)), std::round(std::nextafter(x, -100.0f)))
            << x;
    }
}

// 42 % of the rhythm's period in samples, halves away from zero, at least one sample.
TEST(SequencerMath, GateLengthSamples)
{
    const struct
    {
        double tempo;
        int division;
        double sampleRate;
        int divider;
        int expected;
    } cases[] = {
        {120.0, 1, 48000.0, 1, 2520},    // 0.5 s x 0.25 x 0.42 x 48000
        {120.0, 3, 48000.0, 2, 15120},   // periods of 1.5 beats
        {10.0, 1, 48000.0, 1, 15120},    // below 20 BPM counts as 20
        {5000.0, 1, 48000.0, 1, 101},    // above 3000 counts as 3000: 100.8
        {120.0, 0, 48000.0, 1, 2520},    // division clamped to 1..16
        {120.0, 99, 44100.0, 1, 37044},  // division 16: 2 beats of 0.5 s
        {20.0, 16, 44100.0, 8, 1778112}, // the longest gate: 32 beats at 20 BPM
        {3000.0, 1, 10.0, 1, 1},         // 0.021 samples is raised to 1
        {3000.0, 2, 100.0, 1, 1},        // 0.42 rounds to 0, raised to 1
        {3000.0, 6, 100.0, 1, 1},        // 1.26 -> 1
        {3000.0, 9, 100.0, 1, 2},        // 1.89 -> 2
    };
    for (const auto& c : cases)
        EXPECT_EQ(gateLengthSamples(c.tempo, c.division, c.sampleRate, c.divider), c.expected)
            << c.tempo << " BPM, division " << c.division << ", " << c.sampleRate << " Hz";
}

TEST(SequencerMath, StepSelectionAndSequencerPitch)
{
    const struct
    {
        int step;
        int length;
        int expected;
    } steps[] = {{3, 8, 3}, {-2, 8, 0}, {7, 4, 3}, {5, 0, 0}, {9, 12, 7}, {0, 1, 0}};
    for (const auto& s : steps)
        EXPECT_EQ(selectedStepIndex(s.step, s.length), s.expected)
            << "step " << s.step << ", length " << s.length;

    // SEQ1 at +2 semitones (0.125 of an octave), SEQ2 at -12.
    const struct
    {
        bool assign1;
        bool assign2;
        bool follows;
        float vco1;
        float vco2;
    } routes[] = {
        {true, true, false, 2.0f, -12.0f}, {true, true, true, 2.0f, 2.0f},
        {false, true, true, 0.0f, 0.0f},   {false, true, false, 0.0f, -12.0f},
        {true, false, false, 2.0f, 0.0f},  {false, false, false, 0.0f, 0.0f},
    };
    for (const auto& r : routes)
    {
        const SequencerPitchOffsets offsets =
            sequencerPitchOffsets(0.125f, -1.0f, r.assign1, r.assign2, r.follows, 0);
        EXPECT_EQ(offsets.vco1, r.vco1) << r.assign1 << r.assign2 << r.follows;
        EXPECT_EQ(offsets.vco2, r.vco2) << r.assign1 << r.assign2 << r.follows;
    }
}
