#include "processor/dsp/ScaleQuantizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace
{

double noteHz(double note)
{
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

bool inScale(int note, int root, const ScaleQuantizer::Scale& scale)
{
    const int interval = ((note - root) % 12 + 12) % 12;
    return std::find(scale.degrees.begin(), scale.degrees.begin() + scale.degreeCount, interval) !=
           scale.degrees.begin() + scale.degreeCount;
}

} // namespace

// The oscillator sounds the snapped note exactly: base frequency x ratio = the note's frequency.
TEST(ScaleQuantizer, OscillatorPitch)
{
    enum Mode
    {
        off = 0,
        chromatic = 1,
        major = 2,
    };
    const struct
    {
        const char* name;
        int heldNote;
        double baseFrequency;
        int root;
        int mode;
        ScaleQuantizer::PitchOffsets offsets; // tune, OCT latch, sequencer, patch bay
        double expectedNote;
    } cases[] = {
        {"C, Off", 60, noteHz(60), 0, off, {}, 60},
        {"D, Off: the root transposes", 60, noteHz(60), 2, off, {}, 62},
        {"B, Off", 60, noteHz(60), 11, off, {}, 71},
        {"D major", 60, noteHz(60), 2, major, {}, 62},
        {"C major, tune +1: 60 and 62 tie, the lower wins", 60, noteHz(60), 0, major, {1.0f, 0, 0, 0}, 60},
        {"C major, A# lies between A and B", 70, noteHz(70), 0, major, {}, 69},
        {"C chromatic, +0.5 from a pitch route", 60, noteHz(60), 0, chromatic, {0, 0, 0, 0.5f}, 60},
        {"C chromatic, +0.4", 60, noteHz(60), 0, chromatic, {0, 0, 0, 0.4f}, 60},
        {"C chromatic, +0.6", 60, noteHz(60), 0, chromatic, {0, 0, 0, 0.6f}, 61},
        {"C major, every offset: 60 + 13.2 snaps to D",
         60,
         noteHz(60),
         0,
         major,
         {-2.0f, 12.0f, 3.0f, 0.2f},
         74},
        {"mode 9 acts as Mixolydian: B is flattened", 60, noteHz(60), 0, 9, {11.0f, 0, 0, 0}, 70},
        {"mode -1 acts as Off: unsnapped", 60, noteHz(60), 0, -1, {0.5f, 0, 0, 0}, 60.5},
        {"root -3 wraps to A major: C lies between B and C#", 60, noteHz(60), -3, major, {}, 59},
        {"root 14 transposes by 11 in D major", 60, noteHz(60), 14, major, {}, 71},
        {"no key since the reset: middle C", -1, 261.625565, 0, off, {}, 60},
        {"key released: the released note stays", -1, noteHz(67), 0, major, {}, 67},
        {"below the candidates: the lowest, root - 24", 0, noteHz(0), 0, chromatic, {0, 0, 0, -40.0f}, -24},
        {"never below 1 Hz", 0, noteHz(0), 0, off, {0, 0, 0, -100.0f}, -100},
        {"never above 20 kHz", 127, noteHz(127), 0, off, {0, 0, 0, 60.0f}, 187},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int baseNote = ScaleQuantizer::baseNote(c.heldNote, c.baseFrequency);
        const double frequency =
            ScaleQuantizer::oscillatorFrequency(c.baseFrequency, baseNote, c.root, c.mode, c.offsets);
        const double expected = std::clamp(noteHz(c.expectedNote), 1.0, 20000.0);
        EXPECT_NEAR(1200.0 * std::log2(frequency / expected), 0.0, 1e-3) << frequency << " Hz"; // cents
    }

    // Targets above the candidates snap to the highest one, root + 155.
    EXPECT_DOUBLE_EQ(ScaleQuantizer::frequencyRatio(127, 60.0f, 0, chromatic),
                     std::pow(2.0, (155 - 127) / 12.0));
    EXPECT_DOUBLE_EQ(ScaleQuantizer::frequencyRatio(120, 80.0f, 5, major), std::pow(2.0, (160 - 120) / 12.0));
    // Notes outside MIDI are clamped before snapping.
    EXPECT_DOUBLE_EQ(ScaleQuantizer::frequencyRatio(130, 0.0f, 0, major), std::pow(2.0, (127 - 127) / 12.0));
    EXPECT_DOUBLE_EQ(ScaleQuantizer::frequencyRatio(-5, 1.0f, 0, chromatic), std::pow(2.0, 1.0 / 12.0));
}

TEST(ScaleQuantizer, BaseNoteFromTheLastFrequency)
{
    const struct
    {
        int heldNote;
        double baseFrequency;
        int expected;
    } cases[] = {
        {64, noteHz(64), 64},   {-1, 261.625565, 60}, {-1, noteHz(60.49), 60}, {-1, noteHz(60.51), 61},
        {-1, noteHz(127), 127}, {-1, 0.0, 0},         {-1, 1e6, 127},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScaleQuantizer::baseNote(c.heldNote, c.baseFrequency), c.expected) << c.baseFrequency;
}

// Against the definition: the result is a note of the scale, no scale note is nearer, and of two
// equally near notes the lower one wins. The quantiser's own scale for the mode snaps alike.
TEST(ScaleQuantizer, NearestScaleNoteIsTheNearestAndTiesGoDown)
{
    // Semitones above the root, by quantize mode from Chromatic to Mixolydian.
    const ScaleQuantizer::Scale scales[] = {
        {12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {7, {0, 2, 4, 5, 7, 9, 11}},
        {7, {0, 2, 3, 5, 7, 8, 10}},
        {7, {0, 2, 3, 5, 7, 9, 10}},
        {7, {0, 1, 3, 5, 7, 8, 10}},
        {7, {0, 2, 4, 6, 7, 9, 11}},
        {7, {0, 2, 4, 5, 7, 9, 10}},
    };
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> offsets(-80.0f, 90.0f);
    for (int mode = 1; mode <= 7; ++mode)
    {
        const ScaleQuantizer::Scale& scale = scales[mode - 1];
        for (int trial = 0; trial < 2000; ++trial)
        {
            const int root = static_cast<int>(rng() % 40) - 14;
            // From note 60; every fourth estimate lies on a half semitone, where ties happen.
            const float offset = trial % 4 == 0 ? std::floor(offsets(rng)) + 0.5f : offsets(rng);
            const double estimate = 60.0 + static_cast<double>(offset);
            const double snapped = ScaleQuantizer::nearestScaleNote(estimate, root, scale);
            const int note = static_cast<int>(snapped);
            ASSERT_EQ(snapped, note);
            ASSERT_TRUE(inScale(note, root, scale))
                << "mode " << mode << ", root " << root << ", " << estimate;
            // The candidates span root - 24 to root + 155, the root taken as a pitch class.
            const int rootClass = (root % 12 + 12) % 12;
            for (int other = std::max(note - 13, rootClass - 24);
                 other <= std::min(note + 13, rootClass + 155); ++other)
            {
                if (other == note || !inScale(other, root, scale))
                    continue;
                const double distance = std::abs(other - estimate);
                const double snappedDistance = std::abs(snapped - estimate);
                ASSERT_TRUE(distance > snappedDistance || (distance == snappedDistance && other > note))
                    << "mode " << mode << ", root " << root << ", estimate " << estimate << ": " << other
                    << " beats " << note;
            }
            ASSERT_DOUBLE_EQ(ScaleQuantizer::frequencyRatio(60, offset, root, mode),
                             std::pow(2.0, (snapped - 60.0) / 12.0))
                << "mode " << mode << ", root " << root << ", estimate " << estimate;
        }
    }
}

TEST(ScaleQuantizer, FastFormSnapsToTheSameNotes)
{
    // The three-octave search must pick the very note the full scan picks: on every quarter semitone
    // (so exact ties between two scale notes are included), beyond both ends of the range and for a
    // NaN, in every mode and on every root.
    std::vector<double> estimates;
    for (int q = -60 * 4; q <= 200 * 4; ++q)
        estimates.push_back(q * 0.25);
    estimates.insert(estimates.end(), {-1.0e9, 1.0e9, std::nan("")});
    for (int mode = 1; mode < 8; ++mode)
    {
        const auto& scale = ScaleQuantizer::scaleDegrees[static_cast<std::size_t>(mode)];
        for (int root = -13; root <= 13; ++root)
            for (const double estimate : estimates)
                ASSERT_EQ(ScaleQuantizer::nearestScaleNoteDirect(estimate, root, scale),
                          ScaleQuantizer::nearestScaleNote(estimate, root, scale))
                    << "mode " << mode << ", root " << root << ", estimate " << estimate;
    }

    // The ratios then differ only by the rounding of the power of two.
    for (int mode = -1; mode < 9; ++mode)
        for (int note = 0; note < 128; note += 7)
            for (float offset = -30.0f; offset <= 30.0f; offset += 0.37f)
            {
                const double reference = ScaleQuantizer::frequencyRatio(note, offset, 9, mode);
                EXPECT_NEAR(ScaleQuantizer::frequencyRatio<FastMaths>(note, offset, 9, mode) / reference, 1.0,
                            2.0e-15);
            }
}
