// The host's own parts, without a plug-in: the transport it shows and the MIDI files it reads
// and writes.
#include "HostFixture.h"
#include "HostPlayHead.h"
#include "MidiSources.h"

#include <cmath>

namespace talvorn::test
{
namespace
{

constexpr double rate = 48000.0;

// While playing, the position moves tempo / 60 quarter notes per second from where it started;
// stopped, it stays there. A bar is numerator x 4 / denominator quarter notes.
TEST(HostPlayHead, MovesOnOnlyWhilePlaying)
{
    const struct
    {
        double bpm;
        bool playing;
        double startPpq;
        int numerator, denominator;
        juce::int64 samplesRendered;
        double ppq, lastBarStart;
    } cases[] = {
        {120.0, true, 0.0, 4, 4, 48000, 2.0, 0.0},   // one second at two beats a second
        {90.0, true, 7.5, 4, 4, 96000, 10.5, 8.0},   // three beats on, into the third bar
        {140.0, false, 5.0, 4, 4, 480000, 5.0, 4.0}, // stopped: ten seconds later, still there
        {120.0, true, 0.0, 6, 8, 96000, 4.0, 3.0},   // 6/8: bars of three quarter notes
        {120.0, true, 0.0, 3, 4, 144000, 6.0, 6.0},  // exactly on a bar line
    };
    for (const auto& c : cases)
    {
        host::TransportSettings settings;
        settings.bpm = c.bpm;
        settings.playing = c.playing;
        settings.startPpq = c.startPpq;
        settings.timeSigNumerator = c.numerator;
        settings.timeSigDenominator = c.denominator;

        host::HostPlayHead playHead(settings, rate);
        playHead.setBlockStart(c.samplesRendered);
        const auto position = playHead.getPosition();
        ASSERT_TRUE(position.hasValue());
        EXPECT_DOUBLE_EQ(*position->getPpqPosition(), c.ppq) << c.bpm << " BPM from " << c.startPpq;
        EXPECT_DOUBLE_EQ(*position->getPpqPositionOfLastBarStart(), c.lastBarStart) << c.bpm << " BPM";
        EXPECT_EQ(position->getIsPlaying(), c.playing);
        EXPECT_DOUBLE_EQ(*position->getBpm(), c.bpm);
        EXPECT_EQ(*position->getTimeInSamples(), std::llround(c.ppq * 60.0 / c.bpm * rate));
    }
}

juce::File writeTempMidiFile(const juce::TemporaryFile& temp, const juce::MidiMessageSequence& track,
                             int ticksPerQuarter)
{
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(ticksPerQuarter);
    midi.addTrack(track);
    juce::FileOutputStream out(temp.getFile());
    EXPECT_TRUE(out.openedOk() && midi.writeTo(out));
    return temp.getFile();
}

// 480 ticks a quarter note: the first bar at 120 BPM lasts 2 s, after it a quarter note at
// 60 BPM lasts 1 s, so ticks 480, 1920 and 2400 fall at 0.5 s, 2 s and 3 s.
TEST(MidiFileReading, FollowsTheTempoMapOfTheFile)
{
    juce::MidiMessageSequence track;
    auto at = [&track](juce::MidiMessage m, double tick)
    {
        m.setTimeStamp(tick);
        track.addEvent(m);
    };
    at(juce::MidiMessage::tempoMetaEvent(500000), 0);
    at(juce::MidiMessage::noteOn(1, 60, juce::uint8(100)), 480);
    at(juce::MidiMessage::tempoMetaEvent(1000000), 1920);
    at(juce::MidiMessage::noteOff(1, 60), 1920);
    at(juce::MidiMessage::noteOn(2, 62, juce::uint8(80)), 2400);

    juce::TemporaryFile temp(".mid");
    const auto file = writeTempMidiFile(temp, track, 480);

    host::MidiEventList events;
    juce::String error;
    ASSERT_TRUE(host::readMidiFile(file, rate, events, error)) << error;
    ASSERT_EQ(events.size(), 3u); // the tempo events are not for the plug-in
    EXPECT_EQ(events[0].samplePosition, 24000);
    EXPECT_TRUE(events[0].message.isNoteOn());
    EXPECT_EQ(events[1].samplePosition, 96000);
    EXPECT_TRUE(events[1].message.isNoteOff());
    EXPECT_EQ(events[2].samplePosition, 144000);
    EXPECT_EQ(events[2].message.getChannel(), 2);
    EXPECT_EQ(events[2].message.getNoteNumber(), 62);
}

// A written MIDI file holds the plug-in's output in ticks at the render's tempo: read back, every
// event lands within half a tick (at 90 BPM and 960 ticks a quarter, 16.7 samples) of where it was.
TEST(MidiFileWriting, KeepsEventTimesToHalfATick)
{
    const host::MidiEventList sent = {
        {0, juce::MidiMessage::noteOn(1, 48, juce::uint8(127))},
        {12345, juce::MidiMessage::noteOff(1, 48)},
        {12345, juce::MidiMessage::noteOn(2, 55, juce::uint8(64))},
        {100001, juce::MidiMessage::noteOff(2, 55)},
    };
    const double bpm = 90.0;
    const auto halfTick = 0.5 * 60.0 / bpm / 960.0 * rate;

    juce::TemporaryFile temp(".mid");
    juce::String error;
    ASSERT_TRUE(host::writeMidiEvents(temp.getFile(), sent, rate, bpm, error)) << error;

    host::MidiEventList read;
    ASSERT_TRUE(host::readMidiFile(temp.getFile(), rate, read, error)) << error;
    ASSERT_EQ(read.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i)
    {
        EXPECT_NEAR(static_cast<double>(read[i].samplePosition), static_cast<double>(sent[i].samplePosition),
                    halfTick)
            << "event " << i;
        EXPECT_EQ(read[i].message.getDescription(), sent[i].message.getDescription()) << "event " << i;
    }
}

} // namespace
} // namespace talvorn::test
