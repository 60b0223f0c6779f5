#pragma once

#include "HostedPlugin.h"

namespace talvorn::host
{

// A 32-bit float WAV file of the whole buffer.
bool writeFloatWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                   juce::String& error);

// "peak 0.501187 (-6.00 dBFS)  rms 0.354 (-9.01 dBFS)" for the whole render.
juce::String levelSummary(const RenderResult& result);

} // namespace talvorn::host
