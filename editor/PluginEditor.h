#pragma once

#include "processor/PluginProcessor.h"

class QDVostrelAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit QDVostrelAudioProcessorEditor(QDVostrelAudioProcessor&);
    ~QDVostrelAudioProcessorEditor() override;

    void paint(juce::Graphics&) override;
    void resized() override;

private:
    QDVostrelAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QDVostrelAudioProcessorEditor)
};
