#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace talvorn::host
{

// What the host's transport shows the plug-in during a render.
struct TransportSettings
{
    double bpm = 120.0;
    bool playing = false;
    double startPpq = 0.0;
    int timeSigNumerator = 4;
    int timeSigDenominator = 4;
};

// A transport that starts at startPpq and, while playing, moves on with every sample rendered.
// The position handed out is the one at the start of the block about to be processed.
class HostPlayHead final : public juce::AudioPlayHead
{
public:
    HostPlayHead(const TransportSettings& settings, double sampleRate);

    void setBlockStart(juce::int64 samplesSinceStart) noexcept { blockStart = samplesSinceStart; }
    double ppqAt(juce::int64 samplesSinceStart) const noexcept;

    juce::Optional<PositionInfo> getPosition() const override;

private:
    TransportSettings settings;
    double sampleRate;
    juce::int64 blockStart = 0;
};

} // namespace talvorn::host
