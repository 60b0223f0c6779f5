#include "editor/PluginEditor.h"

QDVostrelAudioProcessorEditor::QDVostrelAudioProcessorEditor(QDVostrelAudioProcessor& p)
    : juce::AudioProcessorEditor(p), processor(p)
{
    setSize(847, 663);
}

QDVostrelAudioProcessorEditor::~QDVostrelAudioProcessorEditor() = default;

void QDVostrelAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
}

void QDVostrelAudioProcessorEditor::resized() {}
