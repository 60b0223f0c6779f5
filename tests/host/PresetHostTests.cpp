// A user preset file in a host: the file holds exactly the plug-in's blob, so its bytes handed to a
// fresh instance of the bundle as the component state come back unchanged when the host saves.
#include "HostFixture.h"

#include <cmath>
#include <cstring>

namespace talvorn::test
{
namespace
{
constexpr size_t nameOffset = 439; // the blob's fixed groups; the preset name follows

// The wrapper's trailer after the blob: a zero int64, JUCE's private data, that data's size as an
// int64 and the text "JUCEPrivateData".
size_t trailerSizeOf(const juce::MemoryBlock& componentState)
{
    static constexpr char magic[] = "JUCEPrivateData";
    constexpr size_t magicSize = sizeof magic - 1;
    const auto size = componentState.getSize();
    const auto* bytes = static_cast<const char*>(componentState.getData());
    if (size < magicSize + 16 || std::memcmp(bytes + size - magicSize, magic, magicSize) != 0)
        return 0;
    juce::int64 privateSize = 0;
    std::memcpy(&privateSize, bytes + size - magicSize - 8, 8);
    return 8 + (size_t)juce::ByteOrder::swapIfBigEndian(privateSize) + 8 + magicSize;
}

juce::MemoryBlock slice(const juce::MemoryBlock& block, size_t start, size_t end)
{
    return {static_cast<const char*>(block.getData()) + start, end - start};
}

TEST_F(HostTest, APresetFileLoadsIntoAFreshInstanceByteForByte)
{
    // The patch: every parameter moved off its power-on value.
    moveEveryParameter();
    const auto& parameters = plugin().instance().getParameters();
    const auto saved = plugin().saveComponentState();
    const auto trailerSize = trailerSizeOf(saved);
    ASSERT_GT(trailerSize, 0u) << "the component state ends in the wrapper's trailer";
    ASSERT_EQ(saved.getSize() - trailerSize, nameOffset + 1) << "the blob, with an empty name";
    const auto trailer = slice(saved, saved.getSize() - trailerSize, saved.getSize());

    // The preset file of this patch as the editor writes it: the blob, carrying the preset's name.
    auto preset = slice(saved, 0, nameOffset);
    const juce::String name = juce::String::fromUTF8("Night Drive \xc3\xa9t\xc3\xa9");
    preset.append(name.toRawUTF8(), name.getNumBytesAsUTF8() + 1);
    const juce::TemporaryFile presetFile(".qdtalpreset");
    ASSERT_TRUE(presetFile.getFile().replaceWithData(preset.getData(), preset.getSize()));
    juce::MemoryBlock fileBytes;
    ASSERT_TRUE(presetFile.getFile().loadFileAsData(fileBytes));

    auto fresh = loadAnother();
    ASSERT_NE(fresh, nullptr);
    auto componentState = fileBytes;
    componentState.append(trailer.getData(), trailer.getSize());
    fresh->loadComponentState(componentState);
    host::pumpMessages(50);

    const auto resaved = fresh->saveComponentState();
    ASSERT_EQ(trailerSizeOf(resaved), trailerSize);
    EXPECT_EQ(slice(resaved, 0, resaved.getSize() - trailerSize), fileBytes) << "the blob, byte for byte";
    EXPECT_EQ(slice(resaved, resaved.getSize() - trailerSize, resaved.getSize()), trailer);
    for (int i = 0; i < 135; ++i)
        EXPECT_EQ(fresh->instance().getParameters()[i]->getCurrentValueAsText(),
                  parameters[i]->getCurrentValueAsText())
            << parameters[i]->getName(100);
}

} // namespace
} // namespace talvorn::test
