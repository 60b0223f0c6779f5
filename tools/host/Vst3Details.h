#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace talvorn::host
{

// What the VST3 component tells about itself beyond JUCE's hosting layer: its event buses,
// its program lists (JUCE only counts programs behind a program-change parameter) and the
// class of its controller.
struct Vst3Details
{
    struct EventBus
    {
        juce::String name;
        int channels = 0;
    };

    struct ProgramList
    {
        juce::String name;
        juce::StringArray programNames;
    };

    bool available = false;
    std::vector<EventBus> eventInputs;
    std::vector<EventBus> eventOutputs;
    std::vector<ProgramList> programLists;
    juce::String controllerClassId;
};

// Empty (available false) when the instance is not a VST3 plug-in.
Vst3Details readVst3Details(const juce::AudioPluginInstance& instance);

} // namespace talvorn::host
