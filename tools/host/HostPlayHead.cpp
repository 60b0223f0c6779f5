/*
 * Gives a plug-in a transport position worked out from fixed settings and the sample offset of the
 * block about to be rendered.
 */
#include "HostPlayHead.h"

#include <cmath>

namespace talvorn::host
{

HostPlayHead::HostPlayHead(const TransportSettings& transport, double rate)
    : settings(transport), sampleRate(rate)
{
}

double HostPlayHead::ppqAt(juce::int64 samplesSinceStart) const noexcept
{
    if (!settings.playing)
        return settings.startPpq;
    // A playing transport advances bpm / 60 quarters per second: 24000 samples at 48 kHz and 120
    // bpm add one quarter.
    const auto seconds = static_cast<double>(samplesSinceStart) / sampleRate;
    return settings.startPpq + seconds * settings.bpm / 60.0;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> HostPlayHead::getPosition() const
{
    const auto ppq = ppqAt(blockStart);
    // Seconds and samples are measured from ppq zero rather than from the start of the render, so
    // a nonzero startPpq shifts them too.
    const auto seconds = ppq * 60.0 / settings.bpm;
    // A bar holds 4 × numerator / denominator quarters, which is 3 in 6/8; at ppq 7 in 4/4 this
    // gives bar count 1, starting at ppq 4.
    const auto quartersPerBar = 4.0 * settings.timeSigNumerator / settings.timeSigDenominator;

    PositionInfo info;
    info.setBpm(settings.bpm);
    info.setTimeSignature(TimeSignature{settings.timeSigNumerator, settings.timeSigDenominator});
    info.setPpqPosition(ppq);
    info.setPpqPositionOfLastBarStart(std::floor(ppq / quartersPerBar) * quartersPerBar);
    info.setBarCount(static_cast<juce::int64>(std::floor(ppq / quartersPerBar)));
    info.setTimeInSeconds(seconds);
    info.setTimeInSamples(static_cast<juce::int64>(std::llround(seconds * sampleRate)));
    info.setIsPlaying(settings.playing);
    info.setIsRecording(false);
    info.setIsLooping(false);
    return info;
}

} // namespace talvorn::host
