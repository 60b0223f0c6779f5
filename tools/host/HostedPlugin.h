#pragma once

#include "HostPlayHead.h"
#include "MidiSources.h"
#include "Vst3Details.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

namespace talvorn::host
{

// The file JUCE's VST3 hosting wants for a bundle folder: the folder itself on Linux and macOS,
// the DLL inside it (Contents/x86_64-win/<name>.vst3) on Windows.
juce::File pluginFileForBundle(const juce::File& bundle);

// The VST3 parameter number JUCE's plug-in wrapper gives a parameter string ID: the ID's hash
// with the sign bit cleared.
juce::uint32 vst3ParameterIdFor(const juce::String& stringId);

// Lets queued messages (parameter and state traffic to the controller) run on this thread,
// which must be the message thread.
void pumpMessages(int milliseconds);

struct RenderRequest
{
    juce::int64 lengthSamples = 0;
    MidiEventList midiIn;                       // sample positions from the start of the render
    std::optional<TransportSettings> transport; // without one the plug-in gets no play head
};

struct RenderResult
{
    juce::AudioBuffer<float> audio;
    MidiEventList midiOut; // what the plug-in sent back, at sample positions in the render

    float peak() const;
    float rms() const; // over all channels
};

// One instance of a VST3 bundle hosted through JUCE. Construction, preparation, state and
// parameter calls belong to the message thread; render runs the blocks on the calling thread.
class HostedPlugin
{
public:
    static std::unique_ptr<HostedPlugin> load(const juce::File& bundle, juce::String& error,
                                              double sampleRate = 48000.0, int blockSize = 512);
    ~HostedPlugin();

    HostedPlugin(const HostedPlugin&) = delete;
    HostedPlugin& operator=(const HostedPlugin&) = delete;

    juce::AudioPluginInstance& instance() noexcept { return *plugin; }
    const juce::PluginDescription& description() const noexcept { return pluginDescription; }
    Vst3Details vst3Details() const { return readVst3Details(*plugin); }

    // Whether the plug-in takes this main output layout. Layouts change only while processing is
    // off, so both calls release a prepared instance; prepare again before rendering.
    bool acceptsMainOutput(const juce::AudioChannelSet& layout);
    bool setMainOutput(const juce::AudioChannelSet& layout);

    void prepare(double sampleRate, int blockSize);
    void release();
    bool isPrepared() const noexcept { return prepared; }
    double sampleRate() const noexcept { return plugin->getSampleRate(); }
    int blockSize() const noexcept { return plugin->getBlockSize(); }

    // A parameter by the plug-in's string ID, or by its VST3 number written in decimal.
    juce::AudioProcessorParameter* findParameter(const juce::String& id) const;
    bool setParameter(const juce::String& id, float normalisedValue);
    bool setParameterFromText(const juce::String& id, const juce::String& text);
    std::optional<float> parameterValue(const juce::String& id) const;
    juce::String parameterText(const juce::String& id) const;

    // The host-side state (JUCE's container of the component's and controller's states), as a
    // host stores it in a project.
    juce::MemoryBlock saveState();
    void loadState(const juce::MemoryBlock& hostState);

    // The component's own state: the plug-in's blob followed by JUCE's wrapper trailer.
    juce::MemoryBlock saveComponentState();
    void loadComponentState(const juce::MemoryBlock& componentState);

    // Loads either kind, telling them apart by JUCE's container.
    void loadAnyState(const juce::MemoryBlock& data);

    // Renders in blocks of the prepared size, preparing first at 48 kHz / 512 if needed.
    RenderResult render(const RenderRequest& request);

private:
    HostedPlugin() = default;

    juce::AudioPluginFormatManager formats;
    juce::PluginDescription pluginDescription;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    bool prepared = false;
};

} // namespace talvorn::host
