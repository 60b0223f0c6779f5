/*
 * Loads the built VST3 bundle through host::HostedPlugin at 48 kHz with 512-sample blocks. SetUp
 * loads the instance each test starts with, and loadAnother loads independent ones from the same
 * bundle path. renderBlocks prepares an instance on first use and renders whole blocks.
 * setPlainValue turns plain values into normalised ones through the parameter's own text.
 * moveEveryParameter compares against a fresh instance's power-on values, and reopenFromState
 * round-trips the saved host state into a new instance.
 */
#include "HostFixture.h"

#include <algorithm>
#include <cmath>

namespace talvorn::test
{

juce::File& bundleUnderTest()
{
    // A function-local static that the test program's main sets before any test runs. Every load
    // reads it.
    static juce::File bundle;
    return bundle;
}

void HostTest::SetUp()
{
    hosted = loadAnother();
    ASSERT_NE(hosted, nullptr);
}

std::unique_ptr<host::HostedPlugin> HostTest::loadAnother()
{
    juce::String error;
    auto p = host::HostedPlugin::load(bundleUnderTest(), error, sampleRate, blockSize);
    // EXPECT rather than ASSERT, so a failed load returns null with the error text shown and the
    // caller decides whether to stop.
    EXPECT_NE(p, nullptr) << error << " (the bundle is given as --bundle=<the .vst3 folder>)";
    return p;
}

host::RenderResult HostTest::renderBlocks(host::HostedPlugin& p, int numBlocks, host::MidiEventList midi,
                                          std::optional<host::TransportSettings> transport)
{
    // The instance is prepared only when it is not already, so a test that prepared it at its own
    // rate or size keeps that.
    if (!p.isPrepared())
        p.prepare(sampleRate, blockSize);
    host::RenderRequest request;
    // The length is always a whole number of the instance's blocks, multiplied in 64 bits.
    request.lengthSamples = static_cast<juce::int64>(numBlocks) * p.blockSize();
    request.midiIn = std::move(midi);
    request.transport = transport;
    return p.render(request);
}

bool setPlainValue(host::HostedPlugin& plugin, const char* id, float value)
{
    auto* parameter = plugin.findParameter(id);
    if (parameter == nullptr)
        return false;
    // The value is first set as typed text. If the parameter's own text does not read back within
    // 0.1% of the value (or 0.001 for small values), the value is taken as a step index instead.
    // For example, 2 on a 5-step choice gives 2 / 4 = 0.5.
    float normalised = parameter->getValueForText(juce::String(double(value), 9));
    const float shown = parameter->getText(normalised, 100).getFloatValue();
    if (std::abs(shown - value) > 1e-3f * std::max(1.0f, std::abs(value)))
        normalised = value / float(parameter->getNumSteps() - 1);
    parameter->setValue(normalised);
    return true;
}

namespace
{
// A value whose text differs from the power-on text: another step for a switch or a choice; for a
// knob a spread value between 0.1 and 0.9, moved by 0.4 where it still reads as power-on.
float movedValue(const juce::AudioProcessorParameter& parameter, float powerOn, int index)
{
    // Spread is the fractional part of 0.618… times (index + 1). Index 0 gives about 0.618 and
    // index 1 about 0.236, so neighbouring parameters get different values.
    const float golden = 0.6180339887f * float(index + 1);
    const float spread = golden - std::floor(golden);
    if (parameter.isDiscrete() && parameter.getNumSteps() > 1)
    {
        const int last = parameter.getNumSteps() - 1;
        int step = juce::jmin(last, int(spread * float(last + 1)));
        // For example, with 3 steps, a spread of 0.618 gives step 1. If power-on is 0.5, which is
        // also step 1, the step moves on to 2 and the value becomes 1.0.
        if (step == juce::roundToInt(powerOn * float(last)))
            step = (step + 1) % (last + 1);
        return float(step) / float(last);
    }
    float value = 0.1f + 0.8f * spread;
    // For example, index 0 gives 0.594. If that still reads as power-on, it drops to 0.194,
    // staying within 0.1–0.9.
    if (parameter.getText(value, 100) == parameter.getText(powerOn, 100))
        value += value > 0.5f ? -0.4f : 0.4f;
    return value;
}
} // namespace

void HostTest::moveEveryParameter()
{
    const auto fresh = loadAnother();
    ASSERT_NE(fresh, nullptr);
    const auto& powerOn = fresh->instance().getParameters();
    // The plug-in's own parameters, before the wrapper's bypass and MIDI controller parameters.
    const auto& parameters = plugin().instance().getParameters();
    // The bypass parameter's index equals the number of the plug-in's own parameters that come
    // before it.
    const int count = parameters.indexOf(plugin().instance().getBypassParameter());
    ASSERT_EQ(count, 135);
    for (int i = 0; i < count; ++i)
        parameters[i]->setValue(movedValue(*parameters[i], powerOn[i]->getValue(), i));
    // Messages are pumped so that asynchronous parameter updates land before the text is compared.
    host::pumpMessages(50);

    // A parameter left at power-on would pass every round trip unseen.
    for (int i = 0; i < count; ++i)
        EXPECT_NE(parameters[i]->getCurrentValueAsText(), powerOn[i]->getCurrentValueAsText())
            << parameters[i]->getName(100) << " still at its power-on value";
}

std::unique_ptr<host::HostedPlugin> HostTest::reopenFromState()
{
    // The reopened instance is null when loading fails, and the state is then never loaded.
    const auto state = plugin().saveState();
    auto reopened = loadAnother();
    if (reopened != nullptr)
        reopened->loadState(state);
    return reopened;
}

} // namespace talvorn::test
