#include "processor/PluginProcessor.h"

void QDVostrelAudioProcessor::getStateInformation(juce::MemoryBlock&) {}

void QDVostrelAudioProcessor::setStateInformation(const void*, int) {}
