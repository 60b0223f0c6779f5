// Runs the host tests on the message thread, which VST3 wants for loading, preparing and state.
#include "HostFixture.h"

#include <juce_events/juce_events.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    const juce::String bundleOption = "--bundle=";
    for (int i = 1; i < argc; ++i)
        if (juce::String(argv[i]).startsWith(bundleOption))
            talvorn::test::bundleUnderTest() = juce::File::getCurrentWorkingDirectory().getChildFile(
                juce::String(argv[i]).substring(bundleOption.length()));

    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
