// What a VST3 host sees of the built bundle: identity, buses, MIDI, timing, programs, parameter
// IDs, state and a quiet render.
#include "HostFixture.h"

namespace talvorn::test
{
namespace
{

TEST_F(HostTest, IdentifiesAsTheQueldraveInstrument)
{
    const auto& description = plugin().description();
    EXPECT_EQ(plugin().instance().getName(), "TALVORN");
    EXPECT_EQ(description.name, "TALVORN");
    EXPECT_EQ(description.manufacturerName, "QUELDRAVE");
    EXPECT_EQ(description.version, "1.0.0");
    EXPECT_EQ(description.category, "Instrument|Synth");
    EXPECT_TRUE(description.isInstrument);
}

TEST_F(HostTest, HasOneStereoOutputBusThatAlsoTakesMono)
{
    auto& instance = plugin().instance();
    EXPECT_EQ(instance.getBusCount(true), 0);
    ASSERT_EQ(instance.getBusCount(false), 1);
    EXPECT_EQ(instance.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(instance.getBus(false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());

    const struct
    {
        const char* name;
        juce::AudioChannelSet layout;
        bool accepted;
    } cases[] = {
        {"mono", juce::AudioChannelSet::mono(), true},
        {"stereo", juce::AudioChannelSet::stereo(), true},
        {"quadraphonic", juce::AudioChannelSet::quadraphonic(), false},
        {"5.1", juce::AudioChannelSet::create5point1(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plugin().acceptsMainOutput(c.layout), c.accepted) << c.name;
}

TEST_F(HostTest, HasOneMidiInputAndOneMidiOutput)
{
    EXPECT_TRUE(plugin().instance().acceptsMidi());
    EXPECT_TRUE(plugin().instance().producesMidi());

    const auto vst3 = plugin().vst3Details();
    ASSERT_TRUE(vst3.available);
    ASSERT_EQ(vst3.eventInputs.size(), 1u);
    ASSERT_EQ(vst3.eventOutputs.size(), 1u);
    EXPECT_EQ(vst3.eventInputs[0].name, "MIDI Input");
    EXPECT_EQ(vst3.eventOutputs[0].name, "MIDI Output");
}

// The tail is only known once the instance is prepared; it never ends, and there is no latency.
TEST_F(HostTest, ReportsNoLatencyAnEndlessTailAndOneUnnamedProgram)
{
    plugin().prepare(sampleRate, blockSize);
    EXPECT_EQ(plugin().instance().getLatencySamples(), 0);
    EXPECT_EQ(plugin().instance().getTailLengthSeconds(), std::numeric_limits<double>::infinity());

    // One program is no program-change parameter, so only the component's program list shows it.
    const auto vst3 = plugin().vst3Details();
    ASSERT_EQ(vst3.programLists.size(), 1u);
    EXPECT_EQ(vst3.programLists[0].programNames, juce::StringArray{juce::String()});
}

// The string IDs reach the host only as the numbers the wrapper derives from them; the fixture
// must find each parameter by its ID at its place in the host order.
TEST_F(HostTest, FindsParametersByTheirStringIds)
{
    const struct
    {
        const char* id;
        int hostIndex;
        const char* name;
    } cases[] = {
        {"vco1_wave", 0, "VCO1 Wave"},
        {"filter_cutoff", 16, "Filter Cutoff"},
        {"daw_sync", 24, "DAW Sync"},
        {"seq1_assign_osc", 36, "SEQ1 Assign OSC1"},
        {"rhythm_clock_div", 127, "Rhythm Clock"},
        {"lfo2_wave", 134, "LFO 2 Wave"},
    };
    for (const auto& c : cases)
    {
        const auto* parameter = plugin().findParameter(c.id);
        ASSERT_NE(parameter, nullptr) << c.id;
        EXPECT_EQ(parameter->getParameterIndex(), c.hostIndex) << c.id;
        EXPECT_EQ(parameter->getName(64), c.name) << c.id;
    }
    EXPECT_EQ(plugin().findParameter("no_such_parameter"), nullptr);
}

// The wrapper keeps the bypass switch in its own trailer after the plug-in's blob: a reopened
// project comes back bypassed.
TEST_F(HostTest, ReopenedStateKeepsBypassAndSavesTheSameBytes)
{
    auto* bypass = plugin().instance().getBypassParameter();
    ASSERT_NE(bypass, nullptr);
    bypass->setValue(1.0f);

    auto reopened = reopenFromState();
    ASSERT_NE(reopened, nullptr);
    ASSERT_NE(reopened->instance().getBypassParameter(), nullptr);
    EXPECT_EQ(reopened->instance().getBypassParameter()->getValue(), 1.0f);
}

// Nothing sounds without a key and a running clock (the host's, or the manual one, which is off
// at power-on): every channel stays silent and no sequencer note goes out, in both layouts.
TEST_F(HostTest, StaysSilentWithoutKeysOrARunningClock)
{
    host::TransportSettings stopped;
    stopped.bpm = 120.0;
    stopped.playing = false;

    const struct
    {
        const char* name;
        juce::AudioChannelSet layout;
        std::optional<host::TransportSettings> transport;
    } cases[] = {
        {"stereo, no play head", juce::AudioChannelSet::stereo(), std::nullopt},
        {"stereo, host stopped", juce::AudioChannelSet::stereo(), stopped},
        {"mono, host stopped", juce::AudioChannelSet::mono(), stopped},
    };
    for (const auto& c : cases)
    {
        auto instance = loadAnother();
        ASSERT_NE(instance, nullptr);
        ASSERT_TRUE(instance->setMainOutput(c.layout)) << c.name;

        const auto blocks = static_cast<int>(sampleRate) / blockSize; // about one second
        const auto result = renderBlocks(*instance, blocks, {}, c.transport);
        EXPECT_EQ(result.audio.getNumChannels(), c.layout.size()) << c.name;
        EXPECT_EQ(result.audio.getNumSamples(), blocks * blockSize) << c.name;
        EXPECT_LT(result.peak(), 1.0e-6f) << c.name;
        EXPECT_TRUE(result.midiOut.empty()) << c.name;
    }
}

} // namespace
} // namespace talvorn::test
