#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
// A host transport that the test moves by hand.
struct TestPlayHead : juce::AudioPlayHead
{
    bool hasPosition = true;
    bool playing = false;
    std::optional<double> bpm = 120.0;
    std::optional<double> ppq = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!hasPosition)
            return {};
        PositionInfo info;
        info.setIsPlaying(playing);
        if (bpm)
            info.setBpm(*bpm);
        if (ppq)
            info.setPpqPosition(*ppq);
        return info;
    }
};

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
        for (int done = 0; done < numSamples; done += blockSize)
        {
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
                message.setTimeStamp(done + metadata.samplePosition);
                out.midi.push_back(message);
            }
            if (playHead.playing && playHead.ppq)
                *playHead.ppq += blockSize * (*playHead.bpm / 60.0) / rate;
        }
        return out;
    }

    static double rms(const std::vector<float>& x, size_t from, size_t to)
    {
        double sum = 0.0;
        for (size_t i = from; i < to; ++i)
            sum += double(x[i]) * x[i];
        return std::sqrt(sum / double(to - from));
    }

    TestPlayHead playHead;
    QDVostrelAudioProcessor processor;
};
} // namespace

TEST_F(Engine, SilentUntilANoteAndTheSameOnEveryChannel)
{
    processor.setParameterById("daw_sync", 0.0f);
    auto out = render(4096, {{1024, juce::MidiMessage::noteOn(1, 57, 1.0f)}});
    EXPECT_EQ(rms(out.left, 0, 1024), 0.0);
    EXPECT_GT(rms(out.left, 2048, 4096), 0.01);
    EXPECT_EQ(out.left, out.right);
    for (float x : out.left)
        ASSERT_TRUE(std::isfinite(x) && std::abs(x) <= 2.0f);
}
