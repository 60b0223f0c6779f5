#pragma once

// A patch rendered by a fresh processor in-process, in one of its maths forms, block by block as a
// host's audio thread would, with notes at their samples.

#include "processor/PluginProcessor.h"
#include "tests/support/BenchmarkPatches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace ProcessorRender
{
constexpr double rate = 48000.0;

struct Render
{
    std::vector<float> left, right;
    std::vector<std::pair<long, std::vector<juce::uint8>>> midi; // sample position and bytes of every event
};

enum class Form
{
    wide,  // the fast form's AVX2 and FMA build where the processor has both
    plain, // the fast form's build for any x86-64
    reference
};

inline const char* formName(Form form)
{
    return form == Form::wide ? "fast form (AVX2 and FMA)"
                              : (form == Form::plain ? "fast form (x86-64)" : "reference form");
}

using Settings = std::vector<BenchmarkPatches::ParameterSetting>;
using Notes = std::vector<std::pair<long, juce::MidiMessage>>;

inline void setForm(QDVostrelAudioProcessor& processor, Form form)
{
    processor.useReferenceMaths = form == Form::reference;
    processor.useWideInstructions = form == Form::wide;
}

// A processor the caller has set up and prepared, rendered at the rate it was prepared at in blocks
// of blockSize with the notes at their samples.
inline Render renderBlocks(QDVostrelAudioProcessor& processor, double seconds, int blockSize,
                           const Notes& notes)
{
    Render out;
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    const int blocks = int(std::ceil(seconds * processor.getSampleRate() / blockSize));
    for (int b = 0; b < blocks; ++b)
    {
        midi.clear();
        for (const auto& [position, message] : notes)
            if (position / blockSize == b)
                midi.addEvent(message, int(position % blockSize));
        processor.processBlock(buffer, midi);
        out.left.insert(out.left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize);
        out.right.insert(out.right.end(), buffer.getReadPointer(1), buffer.getReadPointer(1) + blockSize);
        for (const auto metadata : midi)
            out.midi.emplace_back(long(b) * blockSize + metadata.samplePosition,
                                  std::vector<juce::uint8>(metadata.data, metadata.data + metadata.numBytes));
    }
    return out;
}

// The patch with the settings on top, rendered by a fresh processor.
inline Render render(BenchmarkPatches::Patch patch, const Settings& settings, Form form, double seconds,
                     int blockSize = 512, const Notes& notes = {})
{
    QDVostrelAudioProcessor processor;
    setForm(processor, form);
    EXPECT_TRUE(BenchmarkPatches::applyPatch(processor, patch));
    EXPECT_TRUE(BenchmarkPatches::applySettings(processor, settings));
    processor.setRateAndBufferSizeDetails(rate, blockSize);
    processor.prepareToPlay(rate, blockSize);
    return renderBlocks(processor, seconds, blockSize, notes);
}
} // namespace ProcessorRender
