// The bundle plays the committed golden renders at any block size a host chooses.
#include "HostFixture.h"
#include "tests/support/GoldenRenders.h"

#include <cmath>
#include <string>

namespace talvorn::test
{
namespace
{
// Each key becomes one event at its own sample offset, in the order the case lists them.
host::MidiEventList midiOf(const std::vector<GoldenRenders::Key>& keys)
{
    host::MidiEventList midi;
    for (const auto& key : keys)
        midi.push_back({key.sample, GoldenRenders::messageOf(key)});
    return midi;
}

using GoldenHostTest = HostTest;

TEST_F(GoldenHostTest, TheBundlePlaysTheCommittedRendersAtAnyBlockSize)
{
    // Each case is rendered at four block sizes, from one sample up to 4096. Every size uses a
    // freshly loaded instance, so no state carries over between sizes.
    for (const auto& c : GoldenRenders::cases())
        for (const int size : {1, 64, 512, 4096})
        {
            const std::string what =
                std::string(c.name) + " through the bundle, blocks of " + std::to_string(size);
            auto plugin = loadAnother();
            ASSERT_NE(plugin, nullptr);
            // Patch settings are applied first and the case's own settings second, so a case
            // overrides any ID the patch also sets.
            for (const auto& settings : {BenchmarkPatches::settingsOf(c.patch), c.settings})
                for (const auto& setting : settings)
                    ASSERT_TRUE(setPlainValue(*plugin, setting.id, setting.value))
                        << what << ": " << setting.id;
            // The render length stays fixed whatever the block size, so only channel 0's summary
            // is compared against the committed render.
            plugin->prepare(GoldenRenders::sampleRate, size);
            host::RenderRequest request;
            request.lengthSamples = GoldenRenders::renderLength;
            request.midiIn = midiOf(c.keys);
            const auto result = plugin->render(request);
            EXPECT_TRUE(GoldenRenders::matchesCommitted(
                c.name, GoldenRenders::summarise(result.audio.getReadPointer(0), GoldenRenders::renderLength),
                what));
        }
}
} // namespace
} // namespace talvorn::test
