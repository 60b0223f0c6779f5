#pragma once

// Every pitch the instrument plays is a base note plus a semitone offset, snapped to the nearest
// note of the chosen scale on the chosen root. Stateless: tables and pure functions only.

#include "processor/dsp/Maths.h"
#include "processor/dsp/SequencerMath.h"

#include <algorithm>
#include <array>
#include <cmath>

struct ScaleQuantizer
{
    struct Scale
    {
        int degreeCount;
        std::array<int, 12> degrees; // semitones above the root, ascending
    };

    // By quantize mode. Off has no degrees: the offset is played unsnapped.
    static constexpr std::array<Scale, 8> scaleDegrees{{
        {0, {}},                                      // Off
        {12, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}, // Chromatic
        {7, {0, 2, 4, 5, 7, 9, 11}},                  // Major
        {7, {0, 2, 3, 5, 7, 8, 10}},                  // Minor
        {7, {0, 2, 3, 5, 7, 9, 10}},                  // Dorian
        {7, {0, 1, 3, 5, 7, 8, 10}},                  // Phrygian
        {7, {0, 2, 4, 6, 7, 9, 11}},                  // Lydian
        {7, {0, 2, 4, 5, 7, 9, 10}},                  // Mixolydian
    }};

    static constexpr int lowestOctave = -24;
    static constexpr int octaveCount = 15; // candidates from root - 24 up to root + 155

    // Nearest note of the scale on the root (any integer, wrapped into C..B). Candidates are visited
    // in ascending order and only a strictly nearer one wins, so a tie goes to the lower note; an
    // estimate outside the candidate range snaps to the range's end.
    static double nearestScaleNote(double estimate, int root, const Scale& scale) noexcept
    {
        const int rootClass = ((root % 12) + 12) % 12;
        const int degreeCount = std::clamp(scale.degreeCount, 1, 12);
        double best = static_cast<double>(lowestOctave + rootClass + scale.degrees[0]);
        double bestDistance = std::abs(best - estimate);
        for (int octave = 0; octave < octaveCount; ++octave)
        {
            for (int degree = 0; degree < degreeCount; ++degree)
            {
                const double candidate =
                    static_cast<double>(lowestOctave + 12 * octave + rootClass + scale.degrees[degree]);
                const double distance = std::abs(candidate - estimate);
                if (distance < bestDistance)
                {
                    best = candidate;
                    bestDistance = distance;
                }
            }
        }
        return best;
    }

    // nearestScaleNote without the scan. The candidates are whole notes, so the nearest one is either
    // the highest at or below floor(estimate) or the lowest at or above ceil(estimate); the lower wins
    // a tie and the range ends stand beyond the range, as in the scan, which gives the same note.
    static double nearestScaleNoteDirect(double estimate, int root, const Scale& scale) noexcept
    {
        const int rootClass = ((root % 12) + 12) % 12;
        const int degreeCount = std::clamp(scale.degreeCount, 1, 12);
        const int base = lowestOctave + rootClass;
        const double lowest = static_cast<double>(base + scale.degrees[0]);
        const double highest =
            static_cast<double>(base + 12 * (octaveCount - 1) + scale.degrees[degreeCount - 1]);
        if (!(estimate > lowest)) // also a NaN, which keeps the first candidate
            return lowest;
        if (estimate >= highest)
            return highest;

        const double floorNote = std::floor(estimate);
        const double ceilNote = std::ceil(estimate);
        const int floorClass = (static_cast<int>(floorNote) - base) % 12; // both notes lie above base
        const int ceilClass = (static_cast<int>(ceilNote) - base) % 12;
        int below = scale.degrees[degreeCount - 1] - 12; // the previous octave's top degree
        int above = scale.degrees[0] + 12;               // the next octave's bottom degree
        for (int degree = degreeCount - 1; degree >= 0; --degree)
            if (scale.degrees[degree] <= floorClass)
            {
                below = scale.degrees[degree];
                break;
            }
        for (int degree = 0; degree < degreeCount; ++degree)
            if (scale.degrees[degree] >= ceilClass)
            {
                above = scale.degrees[degree];
                break;
            }
        const double belowNote = floorNote - static_cast<double>(floorClass - below);
        const double aboveNote = ceilNote + static_cast<double>(above - ceilClass);
        return std::abs(aboveNote - estimate) < std::abs(belowNote - estimate) ? aboveNote : belowNote;
    }

    // Factor that takes a frequency at the note to the quantised pitch of note + offset.
    // Negative modes act as Off, modes above 7 as Mixolydian.
    template <typename Maths = ReferenceMaths>
    static double frequencyRatio(int note, float offset, int root, int mode) noexcept
    {
        const double noteValue = static_cast<double>(std::clamp(note, 0, 127));
        if (mode <= 0)
        {
            if constexpr (Maths::isFast)
                return Maths::exp2(static_cast<double>(offset) / 12.0);
            return std::pow(2.0, static_cast<double>(offset) / 12.0);
        }

        const Scale& scale = scaleDegrees[static_cast<std::size_t>(std::min(mode, 7))];
        const double target = static_cast<double>(offset) + noteValue;
        if constexpr (Maths::isFast)
            return Maths::exp2((nearestScaleNoteDirect(target, root, scale) - noteValue) / 12.0);
        const double snapped = nearestScaleNote(target, root, scale);
        return std::pow(2.0, (snapped - noteValue) / 12.0);
    }

    // The note the pitch is built on: the held key, or with no key held the note nearest to the
    // last base frequency (the released note, or middle C after a reset).
    static int baseNote(int heldNote, double baseFrequency) noexcept
    {
        if (heldNote >= 0)
            return heldNote;
        const double frequency = baseFrequency > 1.0 ? baseFrequency : 1.0;
        const double estimate = 12.0 * std::log2(frequency / 440.0) + 69.0;
        return std::clamp(SequencerMath::roundToIntTiesToEven(estimate), 0, 127);
    }

    struct PitchOffsets
    {
        float tune = 0.0f;          // the oscillator's tune knob
        float latchedOctave = 0.0f; // the rhythm OCT latch
        float sequencer = 0.0f;     // the sequencer step's transposition
        float modulation = 0.0f;    // patch-bay pitch routes
    };

    static float summedOffset(int scaleRoot, const PitchOffsets& offsets) noexcept
    {
        const float rootOffset = static_cast<float>(std::clamp(scaleRoot, 0, 11));
        return ((rootOffset + offsets.tune) + (offsets.latchedOctave + offsets.sequencer)) +
               offsets.modulation;
    }

    // One oscillator's frequency. The root takes part twice: it transposes the offset (also with the
    // scale Off) and it is the tonic of the scale. The offsets are summed in single precision in a
    // fixed grouping so both oscillators round alike.
    template <typename Maths = ReferenceMaths>
    static double oscillatorFrequency(double baseFrequency, int baseNote, int scaleRoot, int quantizeMode,
                                      const PitchOffsets& offsets) noexcept
    {
        const double ratio =
            frequencyRatio<Maths>(baseNote, summedOffset(scaleRoot, offsets), scaleRoot, quantizeMode);
        return std::clamp(baseFrequency * ratio, 1.0, 20000.0);
    }

    // The last pitch worked out for each oscillator and the inputs it came from, so that a pitch
    // update on every sample (a pitch route) takes no logarithm for the base note and recomputes only
    // the oscillator whose offset moved. Equal inputs give equal results, so nothing changes but time.
    struct PitchMemo
    {
        struct Frequency
        {
            double baseFrequency = -1.0;
            int note = -1, root = -1, mode = -1;
            float offset = 0.0f;
            double frequency = 0.0;
        };
        int heldNote = -2;
        double noteFrequency = -1.0;
        int note = 60;
        Frequency oscillators[2];

        int baseNoteFor(int newHeldNote, double baseFrequency) noexcept
        {
            if (newHeldNote != heldNote || baseFrequency != noteFrequency)
            {
                heldNote = newHeldNote;
                noteFrequency = baseFrequency;
                note = baseNote(newHeldNote, baseFrequency);
            }
            return note;
        }

        template <typename Maths>
        double frequencyFor(int oscillator, double baseFrequency, int baseNote, int scaleRoot,
                            int quantizeMode, const PitchOffsets& offsets) noexcept
        {
            Frequency& known = oscillators[oscillator & 1];
            const float offset = summedOffset(scaleRoot, offsets);
            if (baseFrequency != known.baseFrequency || baseNote != known.note || scaleRoot != known.root ||
                quantizeMode != known.mode || !(offset == known.offset))
            {
                known = {
                    baseFrequency,
                    baseNote,
                    scaleRoot,
                    quantizeMode,
                    offset,
                    oscillatorFrequency<Maths>(baseFrequency, baseNote, scaleRoot, quantizeMode, offsets)};
            }
            return known.frequency;
        }
    };
};
