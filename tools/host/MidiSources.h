#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

namespace talvorn::host
{

// One MIDI event at a sample position counted from the start of a render.
struct TimedMidiEvent
{
    juce::int64 samplePosition = 0;
    juce::MidiMessage message;
};

using MidiEventList = std::vector<TimedMidiEvent>;

// Names of the built-in patterns, for the usage text and error messages.
juce::StringArray builtInPatternNames();

// A small built-in pattern for a render of lengthSamples, or nothing for an unknown name.
std::optional<MidiEventList> builtInPattern(const juce::String& name, double sampleRate,
                                            juce::int64 lengthSamples);

// Reads every channel event of every track of a standard MIDI file, timed by the file's own
// tempo map, as sample positions. Meta and sysex events are skipped.
bool readMidiFile(const juce::File& file, double sampleRate, MidiEventList& events, juce::String& error);

// Writes events as a standard MIDI file (".mid", one track, 960 ticks per quarter at the given tempo)
// or, for any other extension, as text: one line per event with its sample position.
bool writeMidiEvents(const juce::File& file, const MidiEventList& events, double sampleRate, double bpm,
                     juce::String& error);

// "sample<TAB>description" lines, as written to a text file.
juce::String describeMidiEvents(const MidiEventList& events);

} // namespace talvorn::host
