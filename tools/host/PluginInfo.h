#pragma once

#include "HostedPlugin.h"

namespace talvorn::host
{

struct InfoOptions
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    bool automatableOnly = false; // leave out the wrapper's MIDI-controller parameters
};

// Everything a host learns about the plug-in, as a JSON-ready value. Asks about layouts first,
// then prepares the instance (JUCE's hosting reports the tail only once prepared).
juce::var describePlugin(HostedPlugin& plugin, const InfoOptions& options);

// Every parameter in host order: index, name, VST3 id, default, value and their texts.
juce::var describeParameters(HostedPlugin& plugin, bool automatableOnly);

// JSON with one key per line and one line per array element, so that two outputs diff well.
juce::String toStableJson(const juce::var& value);

} // namespace talvorn::host
