#include "processor/PluginProcessor.h"
#include "tests/support/MeanAndAc.h"
#include "tests/support/ProcessorRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// A resonant filter opened to its cap is still a low-pass at every host rate. Where the cutoff comes
// near the top of a 44.1 or 48 kHz rate, the loop through the four stages could run away into a tone
// at the four-times Nyquist frequency, which keeping every fourth sample folds to a DC offset larger
// than the note itself. A held note must keep the mean and the level it has at 96 kHz, where the cap
// sits far below that limit. Measured: means within 0.0003 and levels within 0.04 dB; without the
// hold the means were up to 0.16 off (0.14 with every oscillator silent) and the levels 3.8 dB.

namespace
{
using Setting = BenchmarkPatches::ParameterSetting;

struct Push
{
    const char* name;
    std::vector<Setting> settings;
};

// Three ways to the cap: the knob alone, the VCF envelope, and a patch-bay route held by the key.
const Push pushes[] = {
    {"knob", {{"filter_cutoff", 18000.0f}}},
    {"VCF envelope", {{"filter_cutoff", 1000.0f}, {"vcf_eg_amount", 0.6f}}},
    {"route", // VCA EG -> Filter Cutoff, five octaves up while the key is held
     {{"filter_cutoff", 1000.0f},
      {"patch1_source", 8.0f},
      {"patch1_destination", 7.0f},
      {"patch1_amount", 1.0f}}},
};

const Setting silentOscillators[] = {{"vco1_main", 0.0f},       {"vco1_sub1_level", 0.0f},
                                     {"vco1_sub2_level", 0.0f}, {"vco2_main", 0.0f},
                                     {"vco2_sub1_level", 0.0f}, {"vco2_sub2_level", 0.0f}};

// Note 48 held for 1.5 s; the mean and the AC level between 0.5 and 1.5 s.
MeanAndAc holdNote(double sampleRate, const std::vector<Setting>& settings)
{
    constexpr int blockSize = 512;
    QDVostrelAudioProcessor processor;
    EXPECT_TRUE(BenchmarkPatches::applySettings(processor, settings));
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
    const auto out = ProcessorRender::renderBlocks(processor, 1.5, blockSize,
                                                   {{0, juce::MidiMessage::noteOn(1, 48, 1.0f)}})
                         .left;

    const auto from = size_t(0.5 * sampleRate), to = size_t(1.5 * sampleRate);
    return MeanAndAc::of(out.data() + from, to - from);
}
} // namespace

TEST(FilterTop, AHeldNoteKeepsItsMeanAndLevelAtEveryHostRate)
{
    const double rates[] = {22050.0, 44100.0, 48000.0, 192000.0};
    for (const bool oscillators : {true, false})
        for (const float resonance : {0.6f, 0.8f, 1.0f})
            for (const float drive : {0.5f, 1.0f, 4.0f})
                for (const auto& push : pushes)
                {
                    std::vector<Setting> settings = {
                        {"daw_sync", 0.0f}, {"filter_resonance", resonance}, {"filter_drive", drive}};
                    settings.insert(settings.end(), push.settings.begin(), push.settings.end());
                    if (!oscillators)
                        settings.insert(settings.end(), std::begin(silentOscillators),
                                        std::end(silentOscillators));
                    const std::string patch = std::string(push.name) + ", resonance " +
                                              std::to_string(resonance) + ", drive " + std::to_string(drive) +
                                              (oscillators ? "" : ", every oscillator level at 0");

                    const MeanAndAc reference = holdNote(96000.0, settings);
                    for (const double rate : rates)
                    {
                        SCOPED_TRACE(patch + ", " + std::to_string(int(rate)) + " Hz");
                        const MeanAndAc note = holdNote(rate, settings);
                        EXPECT_NEAR(note.mean, reference.mean, 0.002);
                        if (oscillators && (rate == 44100.0 || rate == 48000.0))
                        {
                            EXPECT_NEAR(20.0 * std::log10(note.ac / reference.ac), 0.0, 0.5);
                        }
                    }
                }
}
