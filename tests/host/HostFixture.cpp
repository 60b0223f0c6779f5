#include "HostFixture.h"

#include <cmath>

namespace talvorn::test
{

juce::File& bundleUnderTest()
{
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
    EXPECT_NE(p, nullptr) << error << " (the bundle is given as --bundle=<the .vst3 folder>)";
    return p;
}

host::RenderResult HostTest::renderBlocks(host::HostedPlugin& p, int numBlocks, host::MidiEventList midi,
                                          std::optional<host::TransportSettings> transport)
{
    if (!p.isPrepared())
        p.prepare(sampleRate, blockSize);
    host::RenderRequest request;
    request.lengthSamples = static_cast<juce::int64>(numBlocks) * p.blockSize();
    request.midiIn = std::move(midi);
    request.transport = transport;
    return p.render(request);
}

void HostTest::moveEveryParameter()
{
    const auto& parameters = plugin().instance().getParameters();
    for (int i = 0; i < 135; ++i)
    {
        const float golden = 0.6180339887f * float(i + 1);
        parameters[i]->setValue(0.1f + 0.8f * (golden - std::floor(golden)));
    }
    host::pumpMessages(50);
}

std::unique_ptr<host::HostedPlugin> HostTest::reopenFromState()
{
    const auto state = plugin().saveState();
    auto reopened = loadAnother();
    if (reopened != nullptr)
        reopened->loadState(state);
    return reopened;
}

} // namespace talvorn::test
