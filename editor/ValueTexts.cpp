#include "editor/ValueTexts.h"
#include "processor/ParameterTable.h"
#include "processor/dsp/SequencerMath.h"

#include <cmath>

namespace valueTexts
{
namespace
{
// The number at the start of a text; a text without one, or one that reads as NaN, counts as 0.
double leadingNumber(const juce::String& text)
{
    const double value = text.getDoubleValue();
    return std::isnan(value) ? 0.0 : value;
}

double clampToStepRange(double value)
{
    const auto& range = ParameterTable::ranges::stepValue;
    return juce::jlimit(range.minimum, range.maximum, value);
}
} // namespace

juce::String cutoffTextFromValue(double hz)
{
    if (hz >= 1000.0)
        return juce::String(hz / 1000.0, hz < 10000.0 ? 2 : 1) + " kHz";
    return juce::String(juce::roundToInt(hz)) + " Hz";
}

double cutoffValueFromText(const juce::String& text)
{
    const auto trimmed = text.trim();
    const double number = leadingNumber(trimmed);
    return trimmed.containsIgnoreCase("k") ? number * 1000.0 : number;
}

double logRangeFrom0To1(double start, double end, double position)
{
    return start * std::pow(end / start, juce::jlimit(0.0, 1.0, position));
}

double logRangeTo0To1(double start, double end, double value)
{
    return std::log(juce::jlimit(start, end, value) / start) / std::log(end / start);
}

double logRangeSnap(double start, double end, double value)
{
    return juce::jlimit(start, end, value);
}

juce::String twoDecimalsTextFromValue(double value)
{
    return ParameterTable::twoDecimalText(value);
}

juce::String envTimeTextFromValue(double seconds)
{
    return ParameterTable::timeText(seconds);
}

double envTimeValueFromText(const juce::String& text)
{
    const auto trimmed = text.trim();
    const double number = leadingNumber(trimmed);
    return trimmed.containsIgnoreCase("ms") ? number / 1000.0 : number;
}

juce::String divisionTextFromValue(double value)
{
    return "/" + juce::String(juce::roundToInt(value));
}

double divisionValueFromText(const juce::String& text)
{
    // The digits are read in order as one number, so "1/3" is 13 and "-5" is 5. The count stops
    // growing past the largest division, where a longer string of digits would overflow.
    int number = 0;
    for (auto character : text)
        if (character >= '0' && character <= '9')
            number = juce::jmin(number * 10 + (int)(character - '0'), 1000);
    return (double)ParameterTable::ranges::division.clamp(number);
}

int stepOctaves(int seqOctaveRange)
{
    return SequencerMath::octavesForRange(seqOctaveRange);
}

double stepSemitoneSize(int seqOctaveRange)
{
    return 1.0 / (12.0 * stepOctaves(seqOctaveRange));
}

juce::String stepTextFromValue(double value, int seqOctaveRange)
{
    const int semitones = juce::roundToInt(clampToStepRange(value) * stepOctaves(seqOctaveRange) * 12.0);
    return (semitones > 0 ? "+" : "") + juce::String(semitones) + " st";
}

double stepValueFromText(const juce::String& text, int seqOctaveRange)
{
    // Far past either end the result is the end; the bound keeps the rounding in integer range.
    const int semitones = juce::roundToInt(juce::jlimit(-1.0e6, 1.0e6, leadingNumber(text)));
    return clampToStepRange(semitones / (12.0 * stepOctaves(seqOctaveRange)));
}

juce::String formatStepOctave(int stepOctave)
{
    const int shown = ParameterTable::ranges::stepOctave.clamp(stepOctave);
    return shown <= 0 ? juce::String(shown) : "+" + juce::String(shown);
}

int rhythmClockIdFromDivider(int divider)
{
    return ParameterTable::choiceOfDivider(divider) + 1;
}
} // namespace valueTexts
