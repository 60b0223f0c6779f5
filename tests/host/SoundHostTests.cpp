// What a musician hears and what a DAW receives, through the built bundle.
#include "HostFixture.h"
#include "tests/support/NoteStart.h"

#include <cmath>
#include <tuple>

namespace talvorn::test
{
namespace
{
host::TimedMidiEvent at(juce::int64 sample, const juce::MidiMessage& message)
{
    return {sample, message};
}

// The frequency of the strongest partial between lo and hi Hz, by a fine Goertzel scan.
double strongestFrequency(const juce::AudioBuffer<float>& audio, int from, int count, double rate, double lo,
                          double hi)
{
    const float* x = audio.getReadPointer(0, from);
    double best = lo, bestPower = -1.0;
    for (double f = lo; f <= hi; f += 0.02)
    {
        const double w = 2.0 * juce::MathConstants<double>::pi * f / rate;
        const double coefficient = 2.0 * std::cos(w);
        double s1 = 0.0, s2 = 0.0;
        for (int i = 0; i < count; ++i)
        {
            const double window =
                0.5 - 0.5 * std::cos(2.0 * juce::MathConstants<double>::pi * i / (count - 1));
            const double s0 = x[i] * window + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        if (power > bestPower)
        {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

double rmsOf(const juce::AudioBuffer<float>& audio, int from, int count)
{
    return audio.getRMSLevel(0, from, count);
}

class SoundTest : public HostTest
{
protected:
    // One plain saw: VCO1's main oscillator alone, the sequencers still.
    void playPlainSaw(host::HostedPlugin& p)
    {
        for (const auto& [id, value] : {std::pair<const char*, float>{"daw_sync", 0.0f},
                                        {"manual_play", 0.0f},
                                        {"vco1_sub1_level", 0.0f},
                                        {"vco1_sub2_level", 0.0f},
                                        {"vco2_main", 0.0f},
                                        {"vco2_sub1_level", 0.0f},
                                        {"vco2_sub2_level", 0.0f}})
            p.setParameter(id, value);
    }
};

TEST_F(SoundTest, ANotePlaysItsPitch)
{
    playPlainSaw(plugin());
    const auto out = renderBlocks(96, {at(0, juce::MidiMessage::noteOn(1, 69, 1.0f))});
    // Analogue drift keeps the oscillator within half a cent of the note.
    EXPECT_NEAR(strongestFrequency(out.audio, 12000, 24000, sampleRate, 430.0, 450.0), 440.0, 0.3);

    auto other = loadAnother();
    playPlainSaw(*other);
    const auto low = renderBlocks(*other, 96, {at(0, juce::MidiMessage::noteOn(1, 45, 1.0f))});
    EXPECT_NEAR(strongestFrequency(low.audio, 12000, 24000, sampleRate, 105.0, 115.0), 110.0, 0.1);
}

TEST_F(SoundTest, VelocityScalesTheLevel)
{
    playPlainSaw(plugin());
    auto soft = loadAnother();
    playPlainSaw(*soft);
    const auto full = renderBlocks(24, {at(0, juce::MidiMessage::noteOn(1, 60, 1.0f))});
    const auto half = renderBlocks(*soft, 24, {at(0, juce::MidiMessage::noteOn(1, 60, juce::uint8(64)))});
    // Identical instances, so the oscillators match sample for sample; only the amplifier differs.
    EXPECT_NEAR(rmsOf(half.audio, 6000, 6000) / rmsOf(full.audio, 6000, 6000), 64.0 / 127.0, 1e-3);
}

TEST_F(SoundTest, NotesStartAtTheirSampleAndTheNewestTakesOver)
{
    playPlainSaw(plugin());
    const auto out = renderBlocks(60, {at(100, juce::MidiMessage::noteOn(1, 69, 1.0f)),
                                       at(10000, juce::MidiMessage::noteOn(1, 81, 1.0f)),
                                       at(20000, juce::MidiMessage::noteOff(1, 69))});
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(out.audio.getSample(0, i), 0.0f) << i;
    EXPECT_NE(out.audio.getSample(0, 101), 0.0f);
    // The note-off of the first note is ignored: the second keeps sounding at its pitch.
    EXPECT_NEAR(strongestFrequency(out.audio, 22000, 8000, sampleRate, 870.0, 890.0), 880.0, 0.6);
    EXPECT_GT(rmsOf(out.audio, 28000, 2000), 0.01);
}

// A host that warms an instance up, stops it, sets a new patch and starts it again: the first note
// of the new render sounds like the same note later, with no glide in from the old patch.
TEST_F(SoundTest, ARenderAfterAWarmUpStartsOnItsPatch)
{
    const auto setPatch = [](host::HostedPlugin& p)
    {
        for (const auto& setting : NoteStart::darkQuietPatch)
            ASSERT_TRUE(setPlainValue(p, setting.id, setting.value)) << setting.id;
    };
    auto source = loadAnother();
    setPatch(*source);
    const auto patchState = source->saveState();

    for (const bool byState : {false, true})
    {
        SCOPED_TRACE(byState ? "the patch loaded from a state" : "the patch set by parameters");
        auto p = loadAnother();
        p->prepare(sampleRate, blockSize);
        renderBlocks(*p, 5);
        p->release();
        if (byState)
            p->loadState(patchState);
        else
            setPatch(*p);
        host::pumpMessages(50);
        p->prepare(sampleRate, blockSize);
        const auto out = renderBlocks(*p, NoteStart::renderLength / blockSize,
                                      {at(0, juce::MidiMessage::noteOn(1, 48, 1.0f)),
                                       at(NoteStart::firstNoteOff, juce::MidiMessage::noteOff(1, 48)),
                                       at(NoteStart::secondNote, juce::MidiMessage::noteOn(1, 48, 1.0f))});
        const float* first = out.audio.getReadPointer(0);
        const float* later = out.audio.getReadPointer(0, NoteStart::secondNote);
        EXPECT_NEAR(NoteStart::brightnessDb(first), NoteStart::brightnessDb(later), 3.0);
        EXPECT_NEAR(NoteStart::energyDb(first), NoteStart::energyDb(later), 1.5);
    }
}

TEST_F(SoundTest, AllNotesOffReleasesTheVoice)
{
    playPlainSaw(plugin());
    const auto out = renderBlocks(
        100, {at(0, juce::MidiMessage::noteOn(1, 60, 1.0f)), at(10000, juce::MidiMessage::allNotesOff(3))});
    EXPECT_GT(rmsOf(out.audio, 8000, 2000), 0.01);
    // The amplifier decays in 0.45 s and then stays at zero.
    EXPECT_EQ(rmsOf(out.audio, 10000 + 24000, 4000), 0.0);
}

TEST_F(SoundTest, ManualPlaySendsEachSequencerOnItsOwnChannel)
{
    plugin().setParameter("daw_sync", 0.0f);
    plugin().setParameter("manual_play", 1.0f);
    const auto out = renderBlocks(187, {at(50, juce::MidiMessage::noteOn(5, 100, 1.0f)),
                                        at(70, juce::MidiMessage::controllerEvent(5, 7, 100))});
    ASSERT_FALSE(out.midiOut.empty());
    int ons[3] = {0, 0, 0};
    juce::int64 firstOff[3] = {-1, -1, -1};
    for (const auto& event : out.midiOut)
    {
        const auto& m = event.message;
        ASSERT_TRUE(m.isNoteOnOrOff()) << "nothing but sequencer notes goes back to the host";
        ASSERT_TRUE(m.getChannel() == 1 || m.getChannel() == 2) << "the incoming events are never echoed";
        if (m.isNoteOn())
        {
            ++ons[m.getChannel()];
            // Each note starts on a sixteenth of 6000 samples at 120 BPM (the running clock may land
            // one sample late).
            EXPECT_LE(event.samplePosition % 6000, 1) << event.samplePosition;
        }
        else if (firstOff[m.getChannel()] < 0)
            firstOff[m.getChannel()] = event.samplePosition;
    }
    // Sixteenths 0 to 15: SEQ1 on divisions 2 and 3, SEQ2 on 3 and 5.
    EXPECT_EQ(ons[1], 11);
    EXPECT_EQ(ons[2], 8);
    // The first notes last 42 % of their rhythm's period: two sixteenths for SEQ1, three for SEQ2.
    EXPECT_EQ(firstOff[1], 5040);
    EXPECT_EQ(firstOff[2], 7560);
}

TEST_F(SoundTest, TheSequencerFollowsThePlayingHost)
{
    host::TransportSettings transport;
    transport.playing = true;
    transport.bpm = 120.0;
    transport.startPpq = 0.125; // half-way through the first sixteenth
    const auto out = renderBlocks(24, {}, transport);
    ASSERT_FALSE(out.midiOut.empty());
    // The first SEQ1 clock is the host's third sixteenth (rhythm 1, division 2) at beat 0.5,
    // 0.375 beats = 9000 samples on; the second sixteenth fires no routed rhythm.
    EXPECT_EQ(out.midiOut.front().samplePosition, 9000);
    EXPECT_EQ(out.midiOut.front().message.getChannel(), 1);

    // A host beyond the tempo range is clamped: at 3000 BPM the first SEQ1 note (division 2) lasts
    // 42 % of two sixteenths, 202 samples, where 5000 BPM would give 121.
    transport.bpm = 5000.0;
    transport.startPpq = 0.0;
    auto fast = loadAnother();
    const auto quick = renderBlocks(*fast, 1, {}, transport);
    std::vector<host::TimedMidiEvent> seq1;
    for (const auto& event : quick.midiOut)
        if (event.message.getChannel() == 1)
            seq1.push_back(event);
    ASSERT_GE(seq1.size(), 2u);
    EXPECT_EQ(seq1[0].samplePosition, 0);
    EXPECT_TRUE(seq1[1].message.isNoteOff());
    EXPECT_EQ(seq1[1].samplePosition, 202);
}

TEST_F(SoundTest, AStopReturnsToTheStartAndAJumpRelocks)
{
    host::TransportSettings transport;
    transport.playing = true;
    const auto first = renderBlocks(40, {}, transport);

    // Stopped (long enough for the last notes to end), then playing from the start again: the same
    // notes as the first time.
    transport.playing = false;
    renderBlocks(20, {}, transport);
    transport.playing = true;
    const auto again = renderBlocks(40, {}, transport);
    ASSERT_EQ(again.midiOut.size(), first.midiOut.size());
    for (size_t k = 0; k < first.midiOut.size(); ++k)
    {
        EXPECT_EQ(again.midiOut[k].samplePosition, first.midiOut[k].samplePosition);
        EXPECT_EQ(again.midiOut[k].message.getNoteNumber(), first.midiOut[k].message.getNoteNumber());
    }

    // A jump to bar 3 plays the notes of an instance that started there (the notes still sounding
    // from before the jump are ended along the way).
    transport.startPpq = 8.0;
    const auto jumped = renderBlocks(40, {}, transport);
    auto fresh = loadAnother();
    const auto there = renderBlocks(*fresh, 40, {}, transport);
    auto noteOns = [](const host::RenderResult& r)
    {
        std::vector<std::tuple<juce::int64, int, int>> ons;
        for (const auto& event : r.midiOut)
            if (event.message.isNoteOn())
                ons.emplace_back(event.samplePosition, event.message.getChannel(),
                                 event.message.getNoteNumber());
        return ons;
    };
    ASSERT_FALSE(noteOns(there).empty());
    EXPECT_EQ(noteOns(jumped), noteOns(there));
}

} // namespace
} // namespace talvorn::test
