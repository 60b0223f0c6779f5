/*
 * Forwards LFO rate queries to Lfo's helpers with this instance's rate and sync values. Any index
 * other than 0 or 1 reads as rate 0 with sync off instead of indexing the arrays.
 */
#include "processor/PluginProcessor.h"
#include "processor/dsp/Lfo.h"

double QDVostrelAudioProcessor::lfoRateHz(int lfo, double tempo, float modulation) const
{
    const bool valid = lfo == 0 || lfo == 1;
    return Lfo::lfoRateHz(valid ? lfoRate[lfo].load() : 0.0f, valid && lfoSync[lfo].load(), tempo,
                          modulation);
}

int QDVostrelAudioProcessor::lfoSyncIndex(float knobValue)
{
    return Lfo::lfoSyncIndex(knobValue);
}

juce::String QDVostrelAudioProcessor::lfoRateText(int lfo) const
{
    const bool valid = lfo == 0 || lfo == 1;
    return juce::String(Lfo::lfoRateText(valid ? lfoRate[lfo].load() : 0.0f, valid && lfoSync[lfo].load()));
}
