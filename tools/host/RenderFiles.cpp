/*
 * Writes a render to disk and sums up its levels. writeFloatWav replaces any existing file, wraps
 * the stream in JUCE's WAV writer at 32 bits and hands the stream over to that writer.
 * levelSummary formats the result's peak and RMS as linear gain and as decibels.
 */
#include "RenderFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace talvorn::host
{

bool writeFloatWav(const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                   juce::String& error)
{
    // The file is deleted first because a JUCE file stream opened on an existing file writes after
    // its end.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    if (stream == nullptr)
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
        stream.get(), sampleRate, static_cast<unsigned int>(audio.getNumChannels()), 32, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot create a WAV writer for " + file.getFullPathName();
        return false;
    }
    stream.release(); // the writer owns it now

    if (!writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()))
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }
    return true;
}

juce::String levelSummary(const RenderResult& result)
{
    auto level = [](float gain)
    {
        // Decibels::toString appends " dB", so the added "FS" makes it read dBFS.
        return juce::String(gain, 6) + " (" +
               juce::Decibels::toString(juce::Decibels::gainToDecibels(gain), 2) + "FS)";
    };
    return "peak " + level(result.peak()) + "  rms " + level(result.rms());
}

} // namespace talvorn::host
