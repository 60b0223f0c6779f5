#pragma once

#include <juce_core/juce_core.h>

// The choice lists hosts show, and the value texts of the parameters that have their own.
namespace ParameterSet
{
constexpr int numParameters = 135;

extern const char* const waveformItems[3];
extern const char* const rootNoteItems[12];
extern const char* const scaleItems[8];
extern const char* const octaveRangeItems[3];
extern const char* const rhythmClockItems[4];
extern const char* const lfoWaveItems[3];
extern const char* const directionItems[4];
extern const char* const patchSourceItems[18];
extern const char* const patchDestinationItems[56];

juce::String tempoValueToText(float value, int maximumLength);
juce::String twoDecimalValueToText(float value, int maximumLength);
juce::String cutoffValueToText(float value, int maximumLength);
juce::String timeValueToText(float value, int maximumLength);
} // namespace ParameterSet
