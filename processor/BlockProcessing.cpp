#include "processor/PluginProcessor.h"

void QDVostrelAudioProcessor::prepareToPlay(double newSampleRate, int)
{
    hostLocked = false;
    blockPpqValid = false;
    blockPlaying = false;
    keyGate = false;
    seqGate = false;
    gate = false;
    seqGateCountdown = 0;
    expectedNextPpq = -1.0;
    sampleRate = juce::jmax(newSampleRate, 1.0);
}

void QDVostrelAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
    midiMessages.clear();
}
