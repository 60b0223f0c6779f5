#include "processor/PluginProcessor.h"
#include "tools/benchmark/BenchmarkPatches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

// The instrument runs FastMaths; these renders prove it sounds like the reference form, which keeps
// the formulas with the standard library's maths. The figures are the energy of the difference
// relative to the energy of the reference render.

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// Routes of every kind the fast form treats apart: all four events, the envelope times, an LFO rate,
// a rhythm division and a continuous destination, on top of the power-on sound.
constexpr BenchmarkPatches::ParameterSetting everyRouteKind[] = {
    {"patch1_source", 6.0f},  {"patch1_destination", 20.0f}, {"patch1_amount", 1.0f},  // Rhythm 3 -> TRIGGER
    {"patch2_source", 16.0f}, {"patch2_destination", 22.0f}, {"patch2_amount", 0.8f},  // LFO 1 -> SEQ2 CLOCK
    {"patch3_source", 1.0f},  {"patch3_destination", 23.0f}, {"patch3_amount", 0.9f},  // SEQ1 CV -> RESET
    {"patch4_source", 17.0f}, {"patch4_destination", 42.0f}, {"patch4_amount", 0.7f},  // LFO 2 -> VCF ATTACK
    {"patch5_source", 3.0f},  {"patch5_destination", 45.0f}, {"patch5_amount", -0.5f}, // VCF EG -> VCA DECAY
    {"patch6_source", 16.0f}, {"patch6_destination", 55.0f}, {"patch6_amount", 0.5f},  // LFO 1 -> LFO 2 RATE
    {"patch7_source", 11.0f}, {"patch7_destination", 46.0f}, {"patch7_amount", 0.3f},  // Gate -> RHYTHM 1 DIV
    {"patch8_source", 8.0f},  {"patch8_destination", 8.0f},  {"patch8_amount", 0.4f},  // VCA EG -> resonance
    {"lfo1_rate", 0.8f},      {"lfo2_wave", 2.0f},
};

struct Render
{
    std::vector<float> left, right;
    std::vector<std::pair<long, std::vector<juce::uint8>>> midi; // sample position and bytes of every event
};

Render render(BenchmarkPatches::Patch patch, bool withEveryRouteKind, bool reference, double seconds)
{
    QDVostrelAudioProcessor processor;
    processor.useReferenceMaths = reference;
    EXPECT_TRUE(BenchmarkPatches::applyPatch(processor, patch));
    if (withEveryRouteKind)
    {
        EXPECT_TRUE(BenchmarkPatches::applySettings(processor, everyRouteKind));
    }
    processor.setRateAndBufferSizeDetails(rate, blockSize);
    processor.prepareToPlay(rate, blockSize);

    Render out;
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    const int blocks = int(std::lround(seconds * rate / blockSize));
    for (int b = 0; b < blocks; ++b)
    {
        midi.clear();
        processor.processBlock(buffer, midi);
        out.left.insert(out.left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
        out.right.insert(out.right.end(), buffer.getReadPointer(1), buffer.getReadPointer(1) + blockSize);
        for (const auto metadata : midi)
            out.midi.emplace_back(long(b) * blockSize + metadata.samplePosition,
                                  std::vector<juce::uint8>(metadata.data, metadata.data + metadata.numBytes));
    }
    return out;
}

double differenceDb(const std::vector<float>& fast, const std::vector<float>& reference)
{
    double signal = 0.0, difference = 0.0;
    for (size_t i = 0; i < reference.size(); ++i)
    {
        signal += double(reference[i]) * reference[i];
        difference += (double(fast[i]) - reference[i]) * (double(fast[i]) - reference[i]);
    }
    return 10.0 * std::log10(std::max(difference, 1.0e-300) / signal);
}
} // namespace

TEST(SameSound, FastMathsRendersTheReferenceSound)
{
    struct Case
    {
        const char* name;
        BenchmarkPatches::Patch patch;
        bool everyRoute;
        double limitDb;
    };
    const Case cases[] = {
        {"power-on", BenchmarkPatches::Patch::powerOn, false, -90.0},
        {"heavy", BenchmarkPatches::Patch::heavy, false, -60.0},
        {"every route kind", BenchmarkPatches::Patch::powerOn, true, -90.0},
    };
    for (const auto& c : cases)
    {
        const double seconds = 10.0;
        const Render fast = render(c.patch, c.everyRoute, false, seconds);
        const Render reference = render(c.patch, c.everyRoute, true, seconds);
        ASSERT_EQ(fast.left.size(), reference.left.size());

        const double db = differenceDb(fast.left, reference.left);
        std::printf("[ figures  ] %s: fast render %.1f dB from the reference over %.0f s\n", c.name, db,
                    seconds);
        RecordProperty(std::string(c.name) + " dB", std::to_string(db));
        EXPECT_LT(db, c.limitDb) << c.name;

        // The approximations move no event: the same sequencer notes at the same samples.
        EXPECT_EQ(fast.midi, reference.midi) << c.name;
        EXPECT_GT(fast.midi.size(), 20u) << c.name;
        EXPECT_EQ(fast.left, fast.right) << c.name;
    }
}
