#pragma once

// Pure arithmetic between the rhythm clock and the voice: step values to semitones, sequenced and
// modulated dividers, gate lengths and the choice of the current steps. The rounding of each rule
// is part of the sound (which note a step plays, which divider a sub-oscillator gets), so every
// function states how it rounds.

#include "processor/dsp/DivisionRange.h"
#include "processor/dsp/Maths.h"
#include "processor/dsp/TempoRange.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace SequencerMath
{
// Nearest integer with halves going to the even neighbour (0.5 -> 0, 1.5 -> 2, -1.5 -> -2), the
// same bit trick as juce::roundToInt: adding 1.5 * 2^52 lets the FPU's round-to-nearest-even
// drop the fraction, and the low 32 bits of the mantissa hold the result. Values beyond the int
// range wrap instead of saturating, as they do in JUCE.
inline int roundToIntTiesToEven(double value) noexcept
{
    const double shifted = value + 6755399441055744.0;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &shifted, sizeof bits);
    return static_cast<int>(static_cast<std::uint32_t>(bits));
}

// Octaves covered by a full step for the octave-range choice: 0 "+/-1", 1 "+/-2", 2 "+/-5".
inline int octavesForRange(int seqOctaveRange) noexcept
{
    return seqOctaveRange == 1 ? 2 : seqOctaveRange == 2 ? 5 : 1;
}

// A step value in -1..1 as a whole number of semitones: the product is formed in single precision
// and rounded with ties to even, so 0.125 on the +/-1 octave range (1.5 semitones) plays 2.
inline float stepValueToSemitones(float stepValue, int seqOctaveRange) noexcept
{
    const float semitones = static_cast<float>(octavesForRange(seqOctaveRange) * 12) *
                            clampOrFallback(stepValue, -1.0f, 1.0f, 0.0f);
    return static_cast<float>(roundToIntTiesToEven(static_cast<double>(semitones)));
}

// A sub-oscillator assigned to a sequencer follows the step by changing its integer divider, so it
// stays an exact sub-harmonic: up an octave halves the divider, down an octave doubles it.
template <typename Maths = ReferenceMaths>
inline int sequencedSubDivision(int divider, float stepValue, bool assigned, int seqOctaveRange) noexcept
{
    const int clampedDivider = DivisionRange::clamp(divider);
    if (!assigned)
        return clampedDivider;

    const double exponent = static_cast<double>(stepValueToSemitones(stepValue, seqOctaveRange)) / 12.0;
    const double ratio = Maths::isFast ? Maths::exp2(exponent) : std::pow(2.0, exponent);
    const int sequenced = roundToIntTiesToEven(static_cast<double>(clampedDivider) / std::max(ratio, 1e-9));
    return DivisionRange::clamp(sequenced);
}

// Modulated rhythm (or sub) division: a full positive offset takes 15 off the division, so the
// rhythm gets faster. The product is single precision and rounds halves away from zero.
// std::round (halves away from zero) for |x| < 2^22 without the library call: x minus its truncation
// is exact, and so is its comparison with one half.
inline float roundHalfAwayFromZero(float x) noexcept
{
    const float whole = static_cast<float>(static_cast<std::int32_t>(x));
    const float fraction = x - whole;
    if (fraction >= 0.5f)
        return whole + 1.0f;
    if (fraction <= -0.5f)
        return whole - 1.0f;
    return whole;
}

template <typename Maths = ReferenceMaths>
inline int modulatedDivision(int division, float modulation) noexcept
{
    const float scaled = clampOrFallback(modulation, -1.0f, 1.0f, 0.0f) * 15.0f;
    const float steps = Maths::isFast ? roundHalfAwayFromZero(scaled) : std::round(scaled);
    return DivisionRange::clamp(DivisionRange::clamp(division) - static_cast<int>(steps));
}

// A rhythm or sequencer gate lasts 42 % of the rhythm's period, rounded half away from zero and
// never shorter than one sample. The divider is the engine's rhythm clock divider (1, 2, 4 or 8).
inline int gateLengthSamples(double tempo, int division, double sampleRate, int clockDivider) noexcept
{
    const double periodBeats = clockDivider * 0.25 * DivisionRange::clamp(division);
    const double samples = std::round(60.0 / std::clamp(tempo, TempoRange::minimum, TempoRange::maximum) *
                                      sampleRate * periodBeats * 0.42);
    if (!(samples >= 1.0))
        return 1;
    if (samples >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(samples);
}

// The step a published step number selects within the sequencer's length: negative numbers pick
// the first step, numbers past the end the last step.
inline int selectedStepIndex(int step, int length) noexcept
{
    const int clampedLength = std::clamp(length, 1, 8);
    return step < 0 ? 0 : std::min(step, clampedLength - 1);
}

struct SequencerPitchOffsets
{
    float vco1 = 0.0f; // semitones
    float vco2 = 0.0f; // semitones
};

// How the two current step values transpose the oscillators: each sequencer moves its oscillator
// only when assigned to it, and VCO2 can follow SEQ1 instead of SEQ2.
inline SequencerPitchOffsets sequencerPitchOffsets(float seq1StepValue, float seq2StepValue,
                                                   bool seq1AssignOsc, bool seq2AssignOsc,
                                                   bool vco2FollowsSeq1, int seqOctaveRange) noexcept
{
    SequencerPitchOffsets offsets;
    offsets.vco1 = seq1AssignOsc ? stepValueToSemitones(seq1StepValue, seqOctaveRange) : 0.0f;
    if (vco2FollowsSeq1)
        offsets.vco2 = offsets.vco1;
    else if (seq2AssignOsc)
        offsets.vco2 = stepValueToSemitones(seq2StepValue, seqOctaveRange);
    return offsets;
}

} // namespace SequencerMath
