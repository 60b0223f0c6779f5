// A host that reports a non-finite tempo or position is taken as one that reports none: the
// manual tempo stands in for the tempo, the clock runs free without a position, and the clock's
// tick counts never see the value.

#include "processor/PluginProcessor.h"
#include "tests/support/FakePlayHead.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace
{
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

int totalPulses(const QDVostrelAudioProcessor& p)
{
    int sum = 0;
    for (int r = 0; r < 8; ++r)
        sum += p.getRhythmPulseCount(r);
    return sum;
}
} // namespace

TEST(HostileTransport, NonFiniteTempoOrPositionCountsAsAbsent)
{
    constexpr double manualTempo = 100.0;
    struct Case
    {
        const char* what;
        std::optional<double> bpm, ppq;
        double tempo;     // the block tempo, also shown to the editor
        bool hasPosition; // the clock follows the host position, else it runs free at that tempo
    };
    const Case cases[] = {
        {"finite tempo and position", 140.0, 8.0, 140.0, true},
        {"a huge finite tempo is clamped", 1e300, 8.0, 3000.0, true},
        {"NaN tempo", notANumber, 8.0, manualTempo, true},
        {"infinite tempo", inf, 8.0, manualTempo, true},
        {"minus infinite tempo", -inf, 8.0, manualTempo, true},
        {"no tempo", std::nullopt, 8.0, manualTempo, true},
        {"NaN position", 140.0, notANumber, 140.0, false},
        {"infinite position", 140.0, inf, 140.0, false},
        {"minus infinite position", 140.0, -inf, 140.0, false},
        {"NaN tempo and position", notANumber, notANumber, manualTempo, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        QDVostrelAudioProcessor processor;
        FakePlayHead host;
        host.playing = true;
        host.bpm = c.bpm;
        host.ppq = c.ppq;
        processor.setPlayHead(&host);
        processor.prepareToPlay(48000.0, 512);
        processor.setParameterById("daw_sync", 1.0f);
        processor.setParameterById("manual_tempo", float(manualTempo));

        // Half a second: at 100 BPM and above, several sixteenths.
        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        int pulsesAtStart = 0;
        for (int block = 0; block < 47; ++block)
        {
            if (block == 1)
                pulsesAtStart = totalPulses(processor);
            midi.clear();
            if (block == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, 60, juce::uint8(100)), 0);
            processor.processBlock(buffer, midi);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE(std::isfinite(buffer.getSample(0, i)));
            if (host.ppq && std::isfinite(*host.ppq))
                *host.ppq += 512 * c.tempo / 60.0 / 48000.0;
        }

        EXPECT_EQ(processor.blockTempo, c.tempo);
        EXPECT_EQ(processor.getHostTempo(), float(c.tempo));
        EXPECT_TRUE(processor.isHostPlaying());
        EXPECT_EQ(processor.blockPpqValid, c.hasPosition);
        EXPECT_TRUE(std::isfinite(processor.blockStartPpq));
        EXPECT_GT(totalPulses(processor), pulsesAtStart) << "the clock keeps running";
    }
}
