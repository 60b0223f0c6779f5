/*
 * Drives the synthesizer processor block by block against a host transport the test moves by hand,
 * and checks its sound, its monophonic voice, its level ramps, the MIDI its sequencers send, host
 * locking and a second preparation. Before each test the fixture attaches the play head and
 * prepares the processor at 48 kHz in 256-sample blocks. render hands each event to the block that
 * holds its absolute sample position and gathers both channels and the outgoing MIDI with absolute
 * timestamps. While the transport plays, render also moves the play head's beat position after
 * every block. The tests then read the processor's voice, oscillator, envelope and clock members
 * directly.
 */
#include "processor/PluginProcessor.h"
#include "tests/support/FakePlayHead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
// A host transport that the test moves by hand.
using TestPlayHead = FakePlayHead;

// Both channels are appended block after block, so their length is always a whole number of
// blocks, even when the requested length is not.
struct Rendered
{
    std::vector<float> left, right;
    std::vector<juce::MidiMessage> midi; // with sample positions as time stamps, from the block start
};

class Engine : public ::testing::Test
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 256;

    // The play head is attached before prepareToPlay, and the rate and block size are set before
    // it too, so the processor is prepared with the same values that render later uses.
    void SetUp() override
    {
        processor.setPlayHead(&playHead);
        processor.setRateAndBufferSizeDetails(rate, blockSize);
        processor.prepareToPlay(rate, blockSize);
    }

    // Renders whole blocks, with events at absolute sample positions.
    Rendered render(int numSamples, const std::vector<std::pair<int, juce::MidiMessage>>& events = {})
    {
        Rendered out;
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        // The requested length is rounded up to whole blocks. For example, render(960) runs done =
        // 0, 256, 512 and 768, which gives four blocks or 1024 samples.
        for (int done = 0; done < numSamples; done += blockSize)
        {
            // The buffer is cleared each block because it carries the incoming events in and the
            // processor's outgoing events back out. An event whose position falls past the last
            // rendered block is never sent.
            midi.clear();
            for (const auto& [position, message] : events)
                if (position >= done && position < done + blockSize)
                    midi.addEvent(message, position - done);
            processor.processBlock(buffer, midi);
            for (int i = 0; i < blockSize; ++i)
            {
                out.left.push_back(buffer.getSample(0, i));
                out.right.push_back(buffer.getSample(1, i));
            }
            for (const auto metadata : midi)
            {
                auto message = metadata.getMessage();
                // An event at position 10 of the third block (done = 512) is stored with timestamp
                // 522.
                message.setTimeStamp(done + metadata.samplePosition);
                out.midi.push_back(message);
            }
            // The beat position advances by blockSize × (bpm / 60) / rate per block. At 120 BPM
            // that is 256 × 2 / 48000 ≈ 0.01067 beats, so 188 blocks come to about 2.005 beats.
            // ppq is only moved while it is set and the transport plays.
            if (playHead.playing && playHead.ppq)
                *playHead.ppq += blockSize * (*playHead.bpm / 60.0) / rate;
        }
        return out;
    }

    // The range must be non-empty: with to == from the mean divides by zero.
    static double rms(const std::vector<float>& x, size_t from, size_t to)
    {
        double sum = 0.0;
        for (size_t i = from; i < to; ++i)
            sum += double(x[i]) * x[i];
        return std::sqrt(sum / double(to - from));
    }

    // playHead is declared before processor, so it is constructed first and destroyed after the
    // processor that points at it.
    TestPlayHead playHead;
    QDVostrelAudioProcessor processor;
};
} // namespace

TEST_F(Engine, SilentUntilANoteAndTheSameOnEveryChannel)
{
    processor.setParameterById("daw_sync", 0.0f);
    // The note arrives at sample 1024, so the first four blocks must be exactly zero. The RMS is
    // measured from 2048 on, well after the note starts.
    auto out = render(4096, {{1024, juce::MidiMessage::noteOn(1, 57, 1.0f)}});
    EXPECT_EQ(rms(out.left, 0, 1024), 0.0);
    EXPECT_GT(rms(out.left, 2048, 4096), 0.01);
    EXPECT_EQ(out.left, out.right);
    for (float x : out.left)
        ASSERT_TRUE(std::isfinite(x) && std::abs(x) <= 2.0f);
}

// Calls processBlock directly on one 256-sample block, so the note-on at sample 100 sits inside
// the block rather than on a block boundary.
TEST_F(Engine, NoteOnTakesEffectAtItsExactSample)
{
    processor.setParameterById("daw_sync", 0.0f);
    juce::AudioBuffer<float> buffer(2, 256);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 100);
    processor.processBlock(buffer, midi);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(buffer.getSample(0, i), 0.0f) << i;
    float peak = 0.0f;
    for (int i = 100; i < 256; ++i)
        peak = std::max(peak, std::abs(buffer.getSample(0, i)));
    EXPECT_GT(peak, 0.0f);
    EXPECT_TRUE(midi.isEmpty()) << "incoming events are consumed";
}

TEST_F(Engine, MonophonicNewestNoteWinsAndOnlyTheHeldNoteReleases)
{
    processor.setParameterById("daw_sync", 0.0f);
    render(512, {{0, juce::MidiMessage::noteOn(1, 60, 1.0f)}});
    const double first = processor.vco1.frequency;
    // Note 72 on another channel replaces note 60. Being exactly one octave higher, it must double
    // the VCO1 frequency.
    render(512, {{0, juce::MidiMessage::noteOn(2, 72, 1.0f)}});
    EXPECT_NEAR(processor.vco1.frequency / first, 2.0, 1e-9);
    EXPECT_EQ(processor.voice.heldNote, 72);

    render(512, {{0, juce::MidiMessage::noteOff(1, 60)}});
    EXPECT_TRUE(processor.voice.keyGate) << "a note-off of another note is ignored";
    render(512, {{0, juce::MidiMessage::noteOn(1, 72, juce::uint8(0))}});
    EXPECT_FALSE(processor.voice.keyGate) << "velocity 0 releases the held note";

    // Controllers 120 and 123 are sent on channel 9, unlike the note, and each must still release
    // the key, clear heldNote and send the VCA envelope into decay.
    for (int controller : {120, 123})
    {
        render(256, {{0, juce::MidiMessage::noteOn(1, 64, 1.0f)}});
        render(256, {{0, juce::MidiMessage::controllerEvent(9, controller, 0)}});
        EXPECT_FALSE(processor.voice.keyGate) << controller;
        EXPECT_EQ(processor.voice.heldNote, -1);
        EXPECT_EQ(processor.vcaEnvelope.stage, AdEnvelope::decayStage);
    }
    // Note 64 was the last one pressed, four semitones above 60, so the expected ratio is 2^(4/12)
    // ≈ 1.26.
    EXPECT_NEAR(processor.vco1.frequency / first, std::pow(2.0, 4.0 / 12.0), 1e-9)
        << "the pitch stays at the released note";
}

TEST_F(Engine, SecondPrepareAtAnotherRate)
{
    processor.setParameterById("daw_sync", 0.0f);
    render(1024, {{0, juce::MidiMessage::noteOn(1, 60, 0.5f)}});
    processor.setFilterCutoff(500.0f);
    processor.setVcoMainLevel(0, 0.1f);

    // Re-prepares at twice the rate and another block size after a note, a cutoff edit and a level
    // edit. Every component must take 96 kHz and every gate must drop, while the held key number
    // survives.
    processor.prepareToPlay(96000.0, 512);
    EXPECT_EQ(processor.sampleRate, 96000.0);
    EXPECT_EQ(processor.filter.sampleRate, 96000.0);
    EXPECT_EQ(processor.vcfEnvelope.sampleRate, 96000.0);
    EXPECT_EQ(processor.vcaEnvelope.sampleRate, 96000.0);
    EXPECT_EQ(processor.clock.sampleRate, 96000.0);
    // The level ramps jump; the filter holds the target in force before until the first rendered
    // sample takes the new one.
    EXPECT_FLOAT_EQ(processor.smoothedVco1Main.getCurrentValue(), 0.1f);
    EXPECT_FALSE(processor.smoothedVco1Main.isSmoothing());
    // The filter still sits at 7000 Hz, the value it had before the edit, and keeps 500 as its
    // target. The level ramp, by contrast, is already at its target.
    EXPECT_NEAR(processor.filter.cutoff, 7000.0, 1e-3);
    EXPECT_EQ(processor.filter.cutoffTarget, 500.0);
    EXPECT_EQ(processor.smoothedVelocity.getCurrentValue(), 1.0f);
    EXPECT_FALSE(processor.smoothedVelocity.isSmoothing());
    EXPECT_FALSE(processor.voice.keyGate || processor.voice.seqGate || processor.voice.gate);
    EXPECT_EQ(processor.voice.heldNote, 60) << "a key held across a re-preparation is remembered";
}

TEST_F(Engine, LevelRampsGlideOverTwentyMilliseconds)
{
    processor.setParameterById("vco2_main", 0.0f);
    render(2048);
    EXPECT_EQ(processor.smoothedVco2Main.getCurrentValue(), 0.0f);
    processor.setParameterById("vco2_main", 1.0f);
    render(256);
    // 20 ms at 48 kHz is 960 steps. One 256-sample block moves the ramp to 256 / 960 ≈ 0.267, and
    // render(960) then runs 1024 samples, past the 704 steps left, so the ramp must rest at
    // exactly 1.
    const int steps = int(rate * 0.02);
    EXPECT_NEAR(processor.smoothedVco2Main.getCurrentValue(), 256.0f / float(steps), 1e-4f);
    render(steps);
    EXPECT_EQ(processor.smoothedVco2Main.getCurrentValue(), 1.0f);
}

TEST_F(Engine, ManualPlaySendsSequencerNotesAtTheRhythmTimes)
{
    processor.setParameterById("daw_sync", 0.0f);
    processor.setParameterById("manual_play", 1.0f);
    // Two seconds is 96000 samples, which covers ticks 0 to 15 on the 6000-sample grid.
    const auto out = render(int(rate * 2.0));

    // Rhythms 1 (division 2) and 2 (division 3) clock SEQ1, rhythms 3 and 4 (3 and 5) SEQ2, on a
    // sixteenth-note grid at 120 BPM: one tick every 6000 samples.
    const int tick = 6000;
    std::vector<int> seq1Ons, seq2Ons; // in ticks; the accumulating clock may land a sample late
    // Sized 3 so that channels 1 and 2 index it directly; index 0 stays unused.
    bool sounding[3] = {false, false, false};
    int retriggers = 0;
    for (size_t k = 0; k < out.midi.size(); ++k)
    {
        const auto& m = out.midi[k];
        ASSERT_TRUE(m.getChannel() == 1 || m.getChannel() == 2);
        // Notes on one channel never overlap: a retrigger sends the note-off first, at its position.
        if (m.isNoteOn())
        {
            EXPECT_FALSE(sounding[m.getChannel()]) << m.getTimeStamp();
        }
        // A retrigger is a note-off followed at once by a note-on on the same channel with the
        // same timestamp.
        if (m.isNoteOff() && k + 1 < out.midi.size() && out.midi[k + 1].isNoteOn() &&
            out.midi[k + 1].getChannel() == m.getChannel() &&
            out.midi[k + 1].getTimeStamp() == m.getTimeStamp())
            ++retriggers;
        sounding[m.getChannel()] = m.isNoteOn();
        if (m.isNoteOn())
        {
            const int position = int(m.getTimeStamp());
            // The onset may land one sample late, and the integer division still assigns it to its
            // tick.
            EXPECT_LE(position % tick, 1) << position;
            (m.getChannel() == 1 ? seq1Ons : seq2Ons).push_back(position / tick);
        }
    }
    std::vector<int> expected1, expected2;
    // With t running from 0 to 15, SEQ1 expects 0, 2, 3, 4, 6, 8, 9, 10, 12, 14 and 15, and SEQ2
    // expects 0, 3, 5, 6, 9, 10, 12 and 15.
    for (int t = 0; t * tick < int(rate * 2.0); ++t)
    {
        if (t % 2 == 0 || t % 3 == 0)
            expected1.push_back(t);
        if (t % 3 == 0 || t % 5 == 0)
            expected2.push_back(t);
    }
    EXPECT_GT(retriggers, 0) << "the SEQ1 notes of division 3 outlast the next tick";
    EXPECT_EQ(seq1Ons, expected1);
    EXPECT_EQ(seq2Ons, expected2);

    // The first SEQ1 note: middle C, step 1 (0), full velocity; it lasts 42 % of two ticks.
    ASSERT_FALSE(out.midi.empty());
    EXPECT_EQ(out.midi[0].getNoteNumber(), 60);
    EXPECT_EQ(out.midi[0].getVelocity(), 127);
    for (const auto& m : out.midi)
    {
        if (m.isNoteOff() && m.getChannel() == 1)
        {
            // 42 % of two 6000-sample ticks is 0.42 × 12000 = 5040 samples after the first note-on
            // at 0.
            EXPECT_EQ(int(m.getTimeStamp()), 5040);
            break;
        }
    }
}

TEST_F(Engine, HostTransportLocksStopsAndRelocks)
{
    playHead.playing = true;
    playHead.ppq = 0.0;
    // 188 blocks advance ppq to about 2.005 beats, just past sixteenth 8. The expected counter
    // comes from RhythmClock::countSequencerClocks rather than a written-out number.
    render(188 * 256); // past two beats: sixteenths 0 to 8
    EXPECT_TRUE(processor.voice.hostLocked);
    EXPECT_TRUE(processor.isHostPlaying());
    EXPECT_EQ(processor.clock.seq1Counter,
              RhythmClock::countSequencerClocks(8, {2, 3, 3, 5, 5, 7, 8, 11},
                                                {true, true, false, false, false, false, false, false}));

    // A jump back relocks to the new position's count.
    playHead.ppq = 0.25;
    // ppq 0.25 is sixteenth 1, so after the jump the counter must read 1.
    render(256);
    EXPECT_EQ(processor.clock.seq1Counter, 1);

    playHead.playing = false;
    render(256);
    EXPECT_FALSE(processor.voice.hostLocked);
    EXPECT_EQ(processor.clock.seq1Counter, 0) << "stopping returns the sequencers to their start";
    EXPECT_EQ(processor.getCurrentSeqStep(0), 0);

    // The shown host tempo is held inside a range: 10 BPM reads as 20 and 5000 BPM reads as 3000.
    for (const auto& [bpm, shown] : {std::pair<double, float>{10.0, 20.0f}, {5000.0, 3000.0f}})
    {
        playHead.bpm = bpm;
        render(256);
        EXPECT_EQ(processor.getHostTempo(), shown);
    }
}

TEST_F(Engine, OctaveLatchMovesVco1ByTheStepOctave)
{
    processor.setParameterById("daw_sync", 0.0f);
    processor.setParameterById("manual_play", 1.0f);
    // Every step's octave is set to 1 so that a rhythm's OCT flag has a step octave to latch.
    // VCO1's frequency is compared before and after.
    processor.setParameterById("seq1_assign_osc", 0.0f); // keep the step transposition out of the way
    for (int k = 1; k <= 8; ++k)
        processor.setParameterById("seq1_step" + juce::String(k) + "_octave", 1.0f);
    render(256);
    const double plain = processor.vco1.frequency;
    EXPECT_EQ(processor.voice.latchedOctaveOffset[0], 0.0f);

    processor.setParameterById("rhythm1_octave", 1.0f);
    // resetToInitPatch also returns the parameters to their INIT values, so every setting is
    // applied again below before the next render.
    processor.resetToInitPatch(); // restarts the clock, so rhythm 1 fires on the next block
    for (int k = 1; k <= 8; ++k)
        processor.setParameterById("seq1_step" + juce::String(k) + "_octave", 1.0f);
    processor.setParameterById("manual_play", 1.0f);
    processor.setParameterById("daw_sync", 0.0f);
    processor.setParameterById("rhythm1_octave", 1.0f);
    render(256);
    // A latched offset of 12 semitones must double the VCO1 frequency against the unlatched
    // render.
    EXPECT_EQ(processor.voice.latchedOctaveOffset[0], 12.0f);
    EXPECT_NEAR(processor.vco1.frequency / plain, 2.0, 1e-9);

    processor.setParameterById("rhythm1_octave", 0.0f);
    render(256);
    EXPECT_EQ(processor.voice.latchedOctaveOffset[0], 0.0f) << "no OCT flag left: the latch lets go";
}

TEST_F(Engine, ResetAllSilencesAHeldKeyAndTheNextNotePlaysTheInitPatch)
{
    processor.setParameterById("daw_sync", 0.0f);
    render(2048, {{0, juce::MidiMessage::noteOn(1, 60, 1.0f)}});
    // After the reset the output must be exactly silent and the VCA envelope idle, even though the
    // key is still held.
    processor.resetToInitPatch();
    const auto silent = render(2048);
    EXPECT_TRUE(processor.voice.keyGate) << "the key stays held";
    EXPECT_EQ(rms(silent.left, 0, silent.left.size()), 0.0);
    EXPECT_EQ(processor.vcaEnvelope.stage, AdEnvelope::idleStage);

    render(2048, {{0, juce::MidiMessage::noteOn(1, 60, 1.0f)}});
    // The next note must use the INIT patch, with a cutoff target of 602 and both oscillators at
    // the same frequency.
    EXPECT_EQ(processor.filter.cutoffTarget, 602.0);
    EXPECT_EQ(processor.vco2.frequency, processor.vco1.frequency) << "INIT tunes both oscillators alike";
}
