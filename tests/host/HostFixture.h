#pragma once

#include "HostedPlugin.h"

#include <gtest/gtest.h>

#include <memory>

namespace juce
{
// Readable failure messages for JUCE strings.
inline void PrintTo(const String& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
} // namespace juce

namespace talvorn::test
{

// The bundle under test, set from the command line by the test program's main.
juce::File& bundleUnderTest();

// A plain value as a host's text entry sets it: a number through the parameter's own text, a
// choice, whose texts are names, by its index among the parameter's steps.
bool setPlainValue(host::HostedPlugin& plugin, const char* id, float value);

// Every test starts with a fresh instance of the built bundle, loaded as a DAW loads it.
class HostTest : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    void SetUp() override;

    host::HostedPlugin& plugin() { return *hosted; }

    // A second, independent instance of the same bundle.
    std::unique_ptr<host::HostedPlugin> loadAnother();

    // Prepares if needed and renders whole blocks of the given instance (by default this test's).
    static host::RenderResult renderBlocks(host::HostedPlugin& p, int numBlocks,
                                           host::MidiEventList midi = {},
                                           std::optional<host::TransportSettings> transport = std::nullopt);
    host::RenderResult renderBlocks(int numBlocks, host::MidiEventList midi = {},
                                    std::optional<host::TransportSettings> transport = std::nullopt)
    {
        return renderBlocks(plugin(), numBlocks, std::move(midi), transport);
    }

    // Moves all 135 parameters of this instance off their power-on values, each to a value of its
    // own, lets the messages settle and fails for any parameter that still reads as power-on.
    void moveEveryParameter();

    // Saves this instance's host state and loads it into a fresh instance, as a DAW reopening a project.
    std::unique_ptr<host::HostedPlugin> reopenFromState();

private:
    std::unique_ptr<host::HostedPlugin> hosted;
};

} // namespace talvorn::test
