#pragma once

#include "HostedPlugin.h"

#include <memory>
#include <optional>

namespace talvorn::host
{

// A borderless top-level window named "talvorn-host editor" holding the hosted editor and
// following its size, as a DAW's plug-in window does. Its top-left corner is the editor's.
class EditorWindow : public juce::Component
{
public:
    explicit EditorWindow(std::unique_ptr<juce::AudioProcessorEditor> hostedEditor);
    ~EditorWindow() override;

    juce::AudioProcessorEditor& hostedEditor() { return *editor; }

    void paint(juce::Graphics& g) override;
    void childBoundsChanged(juce::Component* child) override;

private:
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

// Opens the plug-in's editor in an EditorWindow at the screen's top-left corner, with the mouse
// pointer moved away from it, and asks for a width of width pixels if given. Empty, with the reason
// in error, when the plug-in has no editor or no window can be shown.
std::unique_ptr<EditorWindow> openEditorWindow(HostedPlugin& plugin, std::optional<int> width,
                                               juce::String& error);

} // namespace talvorn::host
