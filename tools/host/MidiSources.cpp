/*
 * Turns MIDI input for a render into sample-positioned events and writes MIDI the plug-in sent
 * back. Input comes from a named built-in pattern, whose generator is given the sample rate and
 * render length, or from a standard MIDI file with all its tracks merged. Either way the list is
 * stably sorted by sample position. Output goes to a single-track .mid file at a given tempo, or
 * to tab-separated text lines for any other extension.
 */
#include "MidiSources.h"

#include <algorithm>
#include <cmath>

namespace talvorn::host
{
namespace
{

// Resolution used only when writing .mid files: 960 ticks per quarter note.
constexpr int midiFileTicksPerQuarter = 960;
constexpr juce::uint8 patternVelocity = 100;

// Rounds to the nearest sample: 0.25 s at 48000 Hz gives 12000, and 0.2 s gives 9600.
juce::int64 secondsToSamples(double seconds, double sampleRate)
{
    return static_cast<juce::int64>(std::llround(seconds * sampleRate));
}

// Notes go on MIDI channel 1 at the fixed pattern velocity; the off event is appended right after
// the on.
void addNote(MidiEventList& events, int note, juce::int64 on, juce::int64 off)
{
    events.push_back({on, juce::MidiMessage::noteOn(1, note, patternVelocity)});
    events.push_back({off, juce::MidiMessage::noteOff(1, note)});
}

// One key held for three quarters of the render, then released.
MidiEventList heldPattern(double, juce::int64 length)
{
    MidiEventList events;
    // With length 96000, the key is pressed at 0 and released at 72000.
    addNote(events, 60, 0, length * 3 / 4);
    return events;
}

// The C major scale upwards from middle C, a note every 250 ms with a 200 ms gate, over and over.
MidiEventList scalePattern(double sampleRate, juce::int64 length)
{
    static constexpr int notes[] = {60, 62, 64, 65, 67, 69, 71, 72};
    const auto step = secondsToSamples(0.25, sampleRate);
    const auto gate = secondsToSamples(0.2, sampleRate);
    MidiEventList events;
    // At 48000 Hz for 96000 samples, notes start at 0, 12000, …, 84000 (eight notes), each
    // released 9600 later. The i % 8 wraps the scale for longer renders. A note starting near the
    // end can be released past the length. The step > 0 test stops an endless loop when the step
    // rounds to zero.
    for (juce::int64 start = 0, i = 0; start < length && step > 0; start += step, ++i)
        addNote(events, notes[i % 8], start, start + gate);
    return events;
}

// Two overlapping keys: the second takes over at a quarter, the first one's release at half way
// belongs to a key that no longer sounds, the second is released at three quarters.
MidiEventList legatoPattern(double, juce::int64 length)
{
    // With length 96000: on 60 at 0, on 67 at 24000, off 60 at 48000, off 67 at 72000.
    return {{0, juce::MidiMessage::noteOn(1, 60, patternVelocity)},
            {length / 4, juce::MidiMessage::noteOn(1, 67, patternVelocity)},
            {length / 2, juce::MidiMessage::noteOff(1, 60)},
            {length * 3 / 4, juce::MidiMessage::noteOff(1, 67)}};
}

// A key held with no release of its own, stopped half way by "all notes off" (controller 123).
MidiEventList allNotesOffPattern(double, juce::int64 length)
{
    return {{0, juce::MidiMessage::noteOn(1, 60, patternVelocity)},
            {length / 2, juce::MidiMessage::allNotesOff(1)}};
}

struct Pattern
{
    const char* name;
    MidiEventList (*make)(double sampleRate, juce::int64 lengthSamples);
};

// The table order is the order of the names in the usage text; "none" yields an empty event list.
const Pattern patterns[] = {
    {"none", [](double, juce::int64) { return MidiEventList{}; }},
    {"held", heldPattern},
    {"scale", scalePattern},
    {"legato", legatoPattern},
    {"all-notes-off", allNotesOffPattern},
};

juce::String describeMessage(const juce::MidiMessage& m)
{
    // Columns are kind, channel, first data value and second data value, tab-separated, matching
    // the text format described in the usage.
    auto columns = [&m](const char* kind, int a, int b)
    {
        return juce::String(kind) + "\t" + juce::String(m.getChannel()) + "\t" + juce::String(a) + "\t" +
               juce::String(b);
    };

    // isNoteOn is tested first and excludes velocity 0 by default, while isNoteOff accepts it, so
    // a note-on with velocity 0 is listed as note-off.
    if (m.isNoteOn())
        return columns("note-on", m.getNoteNumber(), m.getVelocity());
    if (m.isNoteOff())
        return columns("note-off", m.getNoteNumber(), m.getVelocity());
    if (m.isController())
        return columns("cc", m.getControllerNumber(), m.getControllerValue());
    // Anything other than notes and controllers is written as its raw bytes in hex.
    return "other\t" + juce::String(m.getChannel()) + "\t" +
           juce::String::toHexString(m.getRawData(), m.getRawDataSize());
}

} // namespace

juce::StringArray builtInPatternNames()
{
    juce::StringArray names;
    for (const auto& p : patterns)
        names.add(p.name);
    return names;
}

std::optional<MidiEventList> builtInPattern(const juce::String& name, double sampleRate,
                                            juce::int64 lengthSamples)
{
    for (const auto& p : patterns)
    {
        if (name == p.name)
        {
            auto events = p.make(sampleRate, lengthSamples);
            // The sort is stable, so events at the same sample keep their generated order; a
            // zero-gate note-on stays before its note-off.
            std::stable_sort(events.begin(), events.end(),
                             [](const auto& a, const auto& b)
                             { return a.samplePosition < b.samplePosition; });
            return events;
        }
    }
    return std::nullopt;
}

bool readMidiFile(const juce::File& file, double sampleRate, MidiEventList& events, juce::String& error)
{
    juce::FileInputStream stream(file);
    if (!stream.openedOk())
    {
        error = "cannot open " + file.getFullPathName();
        return false;
    }

    juce::MidiFile midi;
    if (!midi.readFrom(stream, false))
    {
        error = "not a standard MIDI file: " + file.getFullPathName();
        return false;
    }
    // Converts tick times to seconds using the file's own tempo map before they are turned into
    // samples.
    midi.convertTimestampTicksToSeconds();

    // The list is cleared only after the file opened and parsed, so a failed read leaves the
    // caller's events untouched.
    events.clear();
    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        for (const auto* holder : *midi.getTrack(t))
        {
            const auto& m = holder->message;
            // Meta events (tempo, names) and SysEx are skipped; only channel messages reach the
            // plug-in.
            if (m.isMetaEvent() || m.isSysEx())
                continue;
            events.push_back({secondsToSamples(m.getTimeStamp(), sampleRate), m});
        }
    }
    // Tracks are appended one after another and then stably sorted, so events at equal times keep
    // track order and then file order.
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return a.samplePosition < b.samplePosition; });
    return true;
}

juce::String describeMidiEvents(const MidiEventList& events)
{
    juce::MemoryOutputStream text;
    for (const auto& e : events)
        text << juce::String(e.samplePosition) << "\t" << describeMessage(e.message) << "\n";
    return text.toString();
}

bool writeMidiEvents(const juce::File& file, const MidiEventList& events, double sampleRate, double bpm,
                     juce::String& error)
{
    // Deleted up front because FileOutputStream would otherwise append to an existing .mid file.
    file.deleteFile();

    if (!file.hasFileExtension(".mid"))
    {
        if (file.replaceWithText(describeMidiEvents(events)))
            return true;
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    // At 120 BPM and 48000 Hz this is 2 × 960 / 48000 = 0.04 ticks per sample, so sample 12000
    // lands on tick 480, an eighth note.
    const auto ticksPerSample = bpm / 60.0 * midiFileTicksPerQuarter / sampleRate;
    juce::MidiMessageSequence track;
    // The tempo meta event holds microseconds per quarter note: 120 BPM gives 500000.
    track.addEvent(juce::MidiMessage::tempoMetaEvent(static_cast<int>(std::llround(60.0e6 / bpm))), 0.0);
    for (const auto& e : events)
    {
        auto message = e.message;
        message.setTimeStamp(std::round(static_cast<double>(e.samplePosition) * ticksPerSample));
        track.addEvent(message);
    }
    // Links each note-on with its note-off inside the sequence before it is written.
    track.updateMatchedPairs();

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(midiFileTicksPerQuarter);
    midi.addTrack(track);

    juce::FileOutputStream out(file);
    if (!out.openedOk() || !midi.writeTo(out))
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }
    return true;
}

} // namespace talvorn::host
