#pragma once

// The maths of the two LFOs: rate from the knob (free or locked to a note division of the tempo),
// the three wave shapes, the per-sample phase step and the rate text. The processor owns the
// phases, outputs and rate offsets and the knob, sync and wave engine values; everything here is
// pure, so the editor can call the rate and text functions from the message thread.

#include "processor/dsp/Maths.h"
#include "processor/dsp/TempoRange.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace Lfo
{

constexpr int syncDivisionCount = 12;

// Knob positions of the sync divisions, in fourteenths of the knob travel (single precision, so
// a knob exactly between two positions is an exact tie).
constexpr float lfoSyncPositions[syncDivisionCount] = {
    0.0f,         2.0f / 14.0f,  4.0f / 14.0f,  5.0f / 14.0f,  6.0f / 14.0f,  8.0f / 14.0f,
    9.0f / 14.0f, 10.0f / 14.0f, 11.0f / 14.0f, 12.0f / 14.0f, 13.0f / 14.0f, 1.0f};

// Length of one LFO cycle in quarter-note beats.
constexpr double lfoSyncBeats[syncDivisionCount] = {16.0,      8.0, 4.0,       3.0,  2.0,       1.0,
                                                    2.0 / 3.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125};

constexpr const char* lfoSyncNames[syncDivisionCount] = {"4 BAR", "2 BAR", "1 BAR", "3/4",  "1/2",   "1/4",
                                                         "1/4T",  "1/8",   "1/8T",  "1/16", "1/16T", "1/32"};

constexpr double minimumFreeRateHz = 0.02;
constexpr double freeRateSpan = 1000.0;      // knob 0..1 covers 0.02 Hz .. 20 Hz exponentially
constexpr float rateModulationDepth = 0.25f; // a full patch-bay offset moves the knob a quarter
constexpr double rateTextTempo = 120.0;      // free-running texts do not depend on the tempo
constexpr double fallbackTempo = 120.0;      // stands in for a tempo that is not a number

enum Wave : std::int32_t
{
    sine = 0,
    sawUp = 1,
    sawDown = 2
};

// The division nearest to the knob. On a tie the lower index, the slower division, wins.
inline std::int32_t lfoSyncIndex(float knobValue) noexcept
{
    const float value = clampOrFallback(knobValue, 0.0f, 1.0f, 0.0f);
    std::int32_t nearest = 0;
    float nearestDistance = std::fabs(value - lfoSyncPositions[0]);
    for (std::int32_t index = 1; index < syncDivisionCount; ++index)
    {
        const float distance = std::fabs(value - lfoSyncPositions[index]);
        if (distance < nearestDistance)
        {
            nearest = index;
            nearestDistance = distance;
        }
    }
    return nearest;
}

// The knob after the patch bay's rate offset. In sync mode this chooses the division, so a rate
// modulation steps between divisions rather than detuning one.
inline float modulatedRateKnob(float knobValue, float modulation) noexcept
{
    const float knob = clampOrFallback(knobValue, 0.0f, 1.0f, 0.0f);
    const float offset = clampOrFallback(modulation, -1.0f, 1.0f, 0.0f) * rateModulationDepth;
    return clampOrFallback(knob + offset, 0.0f, 1.0f, 0.0f);
}

// Rate in Hz. The caller passes knob 0 and synced false for an LFO index outside 0..1.
inline double lfoRateHz(float knobValue, bool synced, double tempo, float modulation) noexcept
{
    const float knob = modulatedRateKnob(knobValue, modulation);
    if (!synced)
        return minimumFreeRateHz * std::pow(freeRateSpan, static_cast<double>(knob));

    const double beats = lfoSyncBeats[lfoSyncIndex(knob)];
    const double bpm =
        tempo != tempo ? fallbackTempo : std::clamp(tempo, TempoRange::minimum, TempoRange::maximum);
    return bpm / 60.0 / (beats > 1e-6 ? beats : 1e-6);
}

// Output in -1..1 for a phase in cycles; only the fractional part of the phase counts. Waves
// below 0 act as the sine, waves above 2 as the falling ramp.
template <typename Maths = ReferenceMaths>
inline float lfoWaveValue(std::int32_t wave, double phase) noexcept
{
    const double p = phase - std::floor(phase);
    if (wave <= sine)
        return static_cast<float>(Maths::sinTwoPi(p));
    if (wave == sawUp)
        return static_cast<float>(2.0 * p - 1.0);
    return static_cast<float>(1.0 - 2.0 * p);
}

// One sample of one LFO: the phase runs freely (sync sets the rate, never the phase) and wraps
// into [0, 1). A zero or negative sample rate counts as 1.
template <typename Maths = ReferenceMaths>
inline void advanceLfo(double& phase, float& value, std::int32_t wave, double rateHz,
                       double sampleRate) noexcept
{
    const double next = phase + rateHz / (sampleRate > 1.0 ? sampleRate : 1.0);
    phase = next - std::floor(next);
    value = lfoWaveValue<Maths>(wave, phase);
}

// The rate as shown beside the knob: the division name in sync mode (from the unmodulated knob),
// else the free rate with two decimals below 1 Hz and one from 1 Hz up, rounded half up.
inline std::string lfoRateText(float knobValue, bool synced)
{
    if (synced)
        return lfoSyncNames[lfoSyncIndex(knobValue)];

    const double rate = lfoRateHz(knobValue, false, rateTextTempo, 0.0f);
    const bool belowOneHz = rate < 1.0;
    const long long scale = belowOneHz ? 100 : 10;
    const long long scaled = static_cast<long long>(std::floor(rate * static_cast<double>(scale) + 0.5));

    std::string text = std::to_string(scaled / scale) + ".";
    const long long fraction = scaled % scale;
    if (belowOneHz && fraction < 10)
        text += "0";
    text += std::to_string(fraction);
    return text + " Hz";
}

} // namespace Lfo
