// Saving and reopening through the wrapper, as a DAW stores and reloads a project.
#include "HostFixture.h"

#include <cstring>
#include <set>

namespace talvorn::test
{
namespace
{
constexpr size_t blobSize = 440; // the fixed groups and an empty name

// Offsets of the blob's 32-bit float fields; every other byte is an integer, a bool or the name.
std::set<size_t> floatOffsets()
{
    std::set<size_t> offsets = {4,  12, 20, 28, 32, 40, 48, 52,  56,  60,
                                64, 68, 72, 76, 80, 84, 93, 268, 421, 430};
    for (size_t k = 0; k < 4; ++k)
    {
        offsets.insert(101 + 4 * k);
        offsets.insert(117 + 4 * k);
    }
    for (size_t p = 0; p < 8; ++p)
        offsets.insert(180 + 12 * p);
    for (size_t k = 0; k < 8; ++k)
        offsets.insert(272 + 4 * k);
    return offsets;
}

float floatAt(const juce::MemoryBlock& blob, size_t offset)
{
    float value;
    std::memcpy(&value, static_cast<const char*>(blob.getData()) + offset, sizeof value);
    return value;
}

int ulpDistance(float a, float b)
{
    std::int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    return std::abs(ia - ib);
}

TEST_F(HostTest, AReopenedProjectRestoresEveryParameter)
{
    moveEveryParameter();
    const auto& parameters = plugin().instance().getParameters();
    const auto saved = plugin().saveComponentState();
    ASSERT_GE(saved.getSize(), blobSize);

    auto reopened = reopenFromState();
    ASSERT_NE(reopened, nullptr);
    const auto resaved = reopened->saveComponentState();
    ASSERT_GE(resaved.getSize(), blobSize);

    // Integers, bools and the name come back exactly; a float may move by the parameter's own
    // re-quantisation of its normalised value, within 2 ulp.
    const auto floats = floatOffsets();
    const auto* a = static_cast<const unsigned char*>(saved.getData());
    const auto* b = static_cast<const unsigned char*>(resaved.getData());
    for (size_t offset = 0; offset < blobSize; ++offset)
    {
        if (floats.count(offset) != 0)
        {
            EXPECT_LE(ulpDistance(floatAt(saved, offset), floatAt(resaved, offset)), 2)
                << "float at " << offset << ": " << floatAt(saved, offset) << " vs "
                << floatAt(resaved, offset);
            offset += 3;
            continue;
        }
        EXPECT_EQ(a[offset], b[offset]) << "byte " << offset;
    }
    auto fresh = loadAnother();
    int moved = 0;
    for (int i = 0; i < 135; ++i)
    {
        const auto text = reopened->instance().getParameters()[i]->getCurrentValueAsText();
        EXPECT_EQ(text, parameters[i]->getCurrentValueAsText()) << parameters[i]->getName(100);
        moved += text != fresh->instance().getParameters()[i]->getCurrentValueAsText();
    }
    EXPECT_EQ(moved, 135) << "the round trip carried the new values, not the power-on ones";
}

} // namespace
} // namespace talvorn::test
