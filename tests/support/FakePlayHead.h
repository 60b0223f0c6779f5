#pragma once

// The host transport of the tests and the benchmark: each value present or absent as the caller sets
// it, moved by hand between blocks.

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

struct FakePlayHead : juce::AudioPlayHead
{
    bool hasPosition = true; // false: the host gives no position at all
    bool playing = false;
    std::optional<double> bpm = 120.0;
    std::optional<double> ppq = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!hasPosition)
            return {};
        PositionInfo info;
        info.setIsPlaying(playing);
        if (bpm)
            info.setBpm(*bpm);
        if (ppq)
            info.setPpqPosition(*ppq);
        return info;
    }
};
