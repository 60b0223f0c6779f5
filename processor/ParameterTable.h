#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/dsp/AdEnvelope.h"
#include "processor/dsp/DivisionRange.h"
#include "processor/dsp/LadderFilter.h"
#include "processor/dsp/TempoRange.h"

#include <atomic>
#include <cstddef>
#include <vector>

class QDVostrelAudioProcessor;

// Every fact about the 135 parameters, one row each, in host order (ParameterTable.cpp). The
// processor creates its parameters, binds them to its engine values, starts from their power-on
// values and resets to their INIT patch from the rows; the accessors clamp into the rows' ranges
// below; the state reader takes the rows' defaults for groups an older state lacks; the editor
// takes its knob ranges and double-click homes from them.
namespace ParameterTable
{
constexpr int numParameters = 135;

// The choice lists as hosts show them. The editor has its own upper-case captions, but for the
// destinations, which it captions from this list.
inline constexpr const char* waveformItems[] = {"Square", "Pulse / SUB Saw PWM", "Saw"};
inline constexpr const char* rootNoteItems[] = {"C",  "C#", "D",  "Eb", "E",  "F",
                                                "F#", "G",  "Ab", "A",  "Bb", "B"};
inline constexpr const char* scaleItems[] = {"Off",    "Chromatic", "Major",  "Minor",
                                             "Dorian", "Phrygian",  "Lydian", "Mixolydian"};
inline constexpr const char* octaveRangeItems[] = {"+/- 1 Oct", "+/- 2 Oct", "+/- 5 Oct"};
inline constexpr const char* rhythmClockItems[] = {"1x", "/2", "/4", "/8"};
inline constexpr const char* lfoWaveItems[] = {"Sine", "Saw Up", "Saw Down"};
inline constexpr const char* directionItems[] = {"Forward", "Reverse", "Pendulum", "Random"};
inline constexpr const char* patchSourceItems[] = {
    "Off",      "SEQ1 CV",  "SEQ2 CV", "VCF EG",   "Rhythm 1", "Rhythm 2", "Rhythm 3", "Rhythm 4", "VCA EG",
    "Velocity", "Keytrack", "Gate",    "Rhythm 5", "Rhythm 6", "Rhythm 7", "Rhythm 8", "LFO 1",    "LFO 2"};
inline constexpr const char* patchDestinationItems[] = {"Off",
                                                        "VCO1 Pitch",
                                                        "VCO2 Pitch",
                                                        "VCO1 SUB1 Div",
                                                        "VCO1 SUB2 Div",
                                                        "VCO2 SUB1 Div",
                                                        "VCO2 SUB2 Div",
                                                        "Filter Cutoff",
                                                        "Filter Resonance",
                                                        "Filter Drive",
                                                        "VCF EG Amount",
                                                        "Master Volume",
                                                        "VCO1 Main Level",
                                                        "VCO1 SUB1 Level",
                                                        "VCO1 SUB2 Level",
                                                        "VCO2 Main Level",
                                                        "VCO2 SUB1 Level",
                                                        "VCO2 SUB2 Level",
                                                        "VCO1 PWM",
                                                        "VCO2 PWM",
                                                        "TRIGGER",
                                                        "SEQ1 CLOCK",
                                                        "SEQ2 CLOCK",
                                                        "RESET",
                                                        "SEQ1 STEP",
                                                        "SEQ2 STEP",
                                                        "SEQ1 STEP 1",
                                                        "SEQ1 STEP 2",
                                                        "SEQ1 STEP 3",
                                                        "SEQ1 STEP 4",
                                                        "SEQ1 STEP 5",
                                                        "SEQ1 STEP 6",
                                                        "SEQ1 STEP 7",
                                                        "SEQ1 STEP 8",
                                                        "SEQ2 STEP 1",
                                                        "SEQ2 STEP 2",
                                                        "SEQ2 STEP 3",
                                                        "SEQ2 STEP 4",
                                                        "SEQ2 STEP 5",
                                                        "SEQ2 STEP 6",
                                                        "SEQ2 STEP 7",
                                                        "SEQ2 STEP 8",
                                                        "VCF ATTACK",
                                                        "VCF DECAY",
                                                        "VCA ATTACK",
                                                        "VCA DECAY",
                                                        "RHYTHM 1 DIV",
                                                        "RHYTHM 2 DIV",
                                                        "RHYTHM 3 DIV",
                                                        "RHYTHM 4 DIV",
                                                        "RHYTHM 5 DIV",
                                                        "RHYTHM 6 DIV",
                                                        "RHYTHM 7 DIV",
                                                        "RHYTHM 8 DIV",
                                                        "LFO 1 RATE",
                                                        "LFO 2 RATE"};

enum class Kind
{
    real,
    integer,
    flag,
    choice,
    clockDivider // a choice whose engine value is the divider 1, 2, 4 or 8
};

// A range as the design writes it, in double precision; the host's ranges and the engine's
// clamps take the nearest float of each number, the editor's knobs the number itself.
struct Range
{
    double minimum, maximum;
    double interval = 0.0;   // 0: continuous
    double skewCentre = 0.0; // the value at half the travel; 0: not skewed

    constexpr float clamp(float v) const
    {
        return v < float(minimum) ? float(minimum) : (v > float(maximum) ? float(maximum) : v);
    }
    constexpr int clamp(int v) const
    {
        return v < int(minimum) ? int(minimum) : (v > int(maximum) ? int(maximum) : v);
    }
};

template <std::size_t count>
constexpr Range choiceRange(const char* const (&)[count])
{
    return {0.0, double(count - 1), 1.0};
}

// The ranges of the rows, and of the accessors that clamp into them.
namespace ranges
{
constexpr Range waveform = choiceRange(waveformItems);
constexpr Range tune{-24.0, 24.0, 1.0};
constexpr Range level{0.0, 1.0, 0.01};
constexpr Range division{DivisionRange::minimum, DivisionRange::maximum, 1.0};
constexpr Range rootNote = choiceRange(rootNoteItems);
constexpr Range scale = choiceRange(scaleItems);
constexpr Range cutoff{LadderFilter::minimumCutoff, LadderFilter::maximumCutoff, 0.0, 1000.0};
constexpr Range resonance{0.0, 1.0, 0.001};
constexpr Range drive{LadderFilter::minimumDrive, LadderFilter::maximumDrive, 0.01};
constexpr Range bipolar{-1.0, 1.0, 0.01}; // the VCF EG amount and the route amounts
constexpr Range attackTime{AdEnvelope::minimumAttackTime, AdEnvelope::maximumTime, 0.0, 1.0};
constexpr Range decayTime{AdEnvelope::minimumDecayTime, AdEnvelope::maximumTime, 0.0, 1.0};
constexpr Range flag{0.0, 1.0, 1.0};
constexpr Range tempo{TempoRange::minimum, TempoRange::maximum, 1.0, 180.0};
constexpr Range octaveRange = choiceRange(octaveRangeItems);
constexpr Range stepValue{-1.0, 1.0};
constexpr Range stepOctave{-2.0, 2.0, 1.0};
constexpr Range seqLength{1.0, 8.0, 1.0};
constexpr Range direction = choiceRange(directionItems);
constexpr Range rhythmClock = choiceRange(rhythmClockItems);
constexpr Range patchSource = choiceRange(patchSourceItems);
constexpr Range patchDestination = choiceRange(patchDestinationItems);
constexpr Range lfoRate{0.0, 1.0, 0.001};
constexpr Range lfoWave = choiceRange(lfoWaveItems);
} // namespace ranges

// RHY CLOCK: choice 0 to 3 is the divider 1, 2, 4 or 8. Any divider reads as the choice of the
// nearest divider below it (3 is /2), anything below 2 as 1x.
inline constexpr int clockDividers[] = {1, 2, 4, 8};
constexpr int dividerOfChoice(int choice)
{
    return clockDividers[choice < 0 ? 0 : (choice > 3 ? 3 : choice)];
}
constexpr int choiceOfDivider(int divider)
{
    return divider < 2 ? 0 : divider < 4 ? 1 : divider < 8 ? 2 : 3;
}

// The value texts of the parameters that have their own (called by the framework and hosts).
juce::String tempoValueToText(float value, int maximumLength);
juce::String twoDecimalValueToText(float value, int maximumLength);
juce::String cutoffValueToText(float value, int maximumLength);
juce::String timeValueToText(float value, int maximumLength);

// The time and two-decimal texts, shared with the editor's knobs: the host's parameters compute
// them in single precision, the knobs in double, so the same formula over either.
template <typename Number>
juce::String timeText(Number seconds)
{
    const Number ms = seconds * Number(1000);
    if (seconds < Number(0.01))
        return juce::String(ms, 1) + " ms";
    if (seconds < Number(1))
        return juce::String(juce::roundToInt(ms)) + " ms";
    return juce::String(seconds, seconds < Number(10) ? 2 : 1) + " s";
}
template <typename Number>
juce::String twoDecimalText(Number value)
{
    return juce::String(value, 2);
}

using TextFunction = juce::String (*)(float, int);

// Where a row's engine value lives in the processor: exactly one of the three is set.
struct EngineValue
{
    std::atomic<float>* real = nullptr;
    std::atomic<int>* integer = nullptr;
    std::atomic<bool>* flag = nullptr;

    bool holds(const void* value) const { return value == real || value == integer || value == flag; }
};

// RESET ALL sets the parameters in an order of its own, which hosts see and which is not host
// order: each row gives its position in it. DAW Sync keeps its mode and is set last.
constexpr int resetLast = numParameters;

struct Row
{
    juce::String id, name;
    Kind kind;
    Range range;
    const char* const* items; // choices only
    int numItems;
    // Plain values in the parameter's units (a choice index, 0 or 1 for a flag).
    double hostDefault, powerOn, init;
    int resetPosition; // 1 to 134, or resetLast
    TextFunction text; // nullptr: the framework's text
    // The engine value, and the processor's typed pointer to the parameter.
    EngineValue (*engine)(QDVostrelAudioProcessor&, int index);
    void (*attach)(QDVostrelAudioProcessor&, int index, juce::RangedAudioParameter*);
    int index; // the element of an indexed family's arrays

    EngineValue engineValueIn(QDVostrelAudioProcessor& processor) const { return engine(processor, index); }
    bool keptByReset() const { return resetPosition == resetLast; }
};

// All 135 rows in host order.
const std::vector<Row>& rows();
// The row of an ID; an ID that names no parameter stops the program.
const Row& row(const juce::String& id);
// The 134 rows RESET ALL gives their INIT values, in the order it sets them.
const std::vector<const Row*>& resetOrder();

// A plain parameter value into its engine value, converted as the engine holds it (a rounded
// integer or index, a flag from 0.5 on, the clock divider of a choice), and back.
inline void storeEngineValue(const EngineValue& engine, Kind kind, float value)
{
    switch (kind)
    {
    case Kind::real:
        engine.real->store(value);
        break;
    case Kind::integer:
    case Kind::choice:
        engine.integer->store(juce::roundToInt(value));
        break;
    case Kind::flag:
        engine.flag->store(value >= 0.5f);
        break;
    case Kind::clockDivider:
        engine.integer->store(dividerOfChoice(juce::roundToInt(value)));
        break;
    }
}
inline float parameterValueOf(const EngineValue& engine, Kind kind)
{
    switch (kind)
    {
    case Kind::real:
        return engine.real->load();
    case Kind::integer:
    case Kind::choice:
        return float(engine.integer->load());
    case Kind::flag:
        return engine.flag->load() ? 1.0f : 0.0f;
    case Kind::clockDivider:
        return float(choiceOfDivider(engine.integer->load()));
    }
    return 0.0f;
}
inline void storeEngineValue(QDVostrelAudioProcessor& processor, const Row& row, double value)
{
    storeEngineValue(row.engineValueIn(processor), row.kind, float(value));
}
} // namespace ParameterTable
