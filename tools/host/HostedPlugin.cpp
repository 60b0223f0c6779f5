/*
 * Loads a VST3 bundle through JUCE's plug-in hosting and wraps the one instance with what a test
 * host needs: output layout checks, parameter lookup, state in two forms and offline rendering.
 * The prepared flag records whether prepareToPlay has run; release clears it before any layout
 * change, and render sets it when needed. Component state is reached by unwrapping or building the
 * XML container JUCE's host side keeps, named by the two tags below.
 */
#include "HostedPlugin.h"

#include <algorithm>
#include <cmath>

namespace talvorn::host
{
namespace
{

constexpr const char* hostStateTag = "VST3PluginState";
constexpr const char* componentStateTag = "IComponent";

} // namespace

juce::File pluginFileForBundle(const juce::File& bundle)
{
#if JUCE_WINDOWS
    // Only a bundle folder that holds a DLL of its own name is swapped for that DLL; anything
    // else, and every bundle on other platforms, passes through unchanged.
    const auto dll =
        bundle.getChildFile("Contents").getChildFile("x86_64-win").getChildFile(bundle.getFileName());
    if (bundle.isDirectory() && dll.existsAsFile())
        return dll;
#endif
    return bundle;
}

juce::uint32 vst3ParameterIdFor(const juce::String& stringId)
{
    // Some hosts reject negative parameter numbers, so JUCE's wrapper clears the top bit.
    return static_cast<juce::uint32>(stringId.hashCode()) & 0x7fffffffu;
}

void pumpMessages(int milliseconds)
{
    // With no message manager there is no loop to run, and the call returns at once.
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
        mm->runDispatchLoopUntil(milliseconds);
}

float RenderResult::peak() const
{
    // Largest absolute sample over every channel; an empty buffer gives 0.
    return audio.getNumSamples() > 0 ? audio.getMagnitude(0, audio.getNumSamples()) : 0.0f;
}

float RenderResult::rms() const
{
    const auto channels = audio.getNumChannels();
    const auto samples = audio.getNumSamples();
    if (channels == 0 || samples == 0)
        return 0.0f;
    // Root of the mean of the channels' squared RMS levels: channels at 0.5 and 0 give
    // sqrt(0.125), about 0.354.
    double sum = 0.0;
    for (int c = 0; c < channels; ++c)
    {
        const auto channelRms = static_cast<double>(audio.getRMSLevel(c, 0, samples));
        sum += channelRms * channelRms;
    }
    return static_cast<float>(std::sqrt(sum / channels));
}

std::unique_ptr<HostedPlugin> HostedPlugin::load(const juce::File& bundle, juce::String& error,
                                                 double sampleRate, int blockSize)
{
    const auto file = pluginFileForBundle(bundle);
    if (!file.exists())
    {
        error = "no plug-in at " + file.getFullPathName();
        return nullptr;
    }

    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<HostedPlugin> host(new HostedPlugin());
    host->formats.addFormat(new juce::VST3PluginFormat());

    juce::OwnedArray<juce::PluginDescription> types;
    // Only the first type the file reports is hosted.
    host->formats.getFormat(0)->findAllTypesForFile(types, file.getFullPathName());
    if (types.isEmpty())
    {
        error = "no VST3 plug-in found in " + file.getFullPathName();
        return nullptr;
    }

    host->pluginDescription = *types.getFirst();
    host->plugin = host->formats.createPluginInstance(host->pluginDescription, sampleRate, blockSize, error);
    if (host->plugin == nullptr)
    {
        // createPluginInstance may already have filled error; the generic message is only a
        // fallback.
        if (error.isEmpty())
            error = "could not create an instance of " + host->pluginDescription.name;
        return nullptr;
    }
    return host;
}

HostedPlugin::~HostedPlugin()
{
    if (plugin != nullptr)
        plugin->releaseResources();
    plugin.reset();
}

bool HostedPlugin::acceptsMainOutput(const juce::AudioChannelSet& layout)
{
    // Released first because layouts change only while processing is off; the caller must prepare
    // again before rendering.
    release();
    auto buses = plugin->getBusesLayout();
    if (buses.outputBuses.isEmpty())
        return false;
    // Only the main output bus is replaced; the inputs and any other outputs keep their current
    // layouts.
    buses.outputBuses.getReference(0) = layout;
    return plugin->checkBusesLayoutSupported(buses);
}

bool HostedPlugin::setMainOutput(const juce::AudioChannelSet& layout)
{
    release();
    auto buses = plugin->getBusesLayout();
    if (buses.outputBuses.isEmpty())
        return false;
    buses.outputBuses.getReference(0) = layout;
    return plugin->setBusesLayout(buses);
}

void HostedPlugin::prepare(double newSampleRate, int newBlockSize)
{
    plugin->prepareToPlay(newSampleRate, newBlockSize);
    prepared = true;
}

void HostedPlugin::release()
{
    if (prepared)
        plugin->releaseResources();
    prepared = false;
}

juce::AudioProcessorParameter* HostedPlugin::findParameter(const juce::String& id) const
{
    const auto key = id.trim();
    // An all-digit key is taken as the VST3 number itself, and any other key is hashed as JUCE's
    // wrapper does; the result is compared, as decimal text, with each hosted parameter's ID.
    const auto number = key.containsOnly("0123456789") ? key : juce::String(vst3ParameterIdFor(key));
    for (auto* parameter : plugin->getParameters())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
            if (hosted->getParameterID() == number)
                return parameter;
    return nullptr;
}

bool HostedPlugin::setParameter(const juce::String& id, float normalisedValue)
{
    auto* parameter = findParameter(id);
    if (parameter == nullptr)
        return false;
    // Out-of-range values are clamped, so 1.5 sets 1.
    parameter->setValue(juce::jlimit(0.0f, 1.0f, normalisedValue));
    return true;
}

bool HostedPlugin::setParameterFromText(const juce::String& id, const juce::String& text)
{
    auto* parameter = findParameter(id);
    if (parameter == nullptr)
        return false;
    parameter->setValue(parameter->getValueForText(text));
    return true;
}

std::optional<float> HostedPlugin::parameterValue(const juce::String& id) const
{
    if (auto* parameter = findParameter(id))
        return parameter->getValue();
    return std::nullopt;
}

juce::String HostedPlugin::parameterText(const juce::String& id) const
{
    if (auto* parameter = findParameter(id))
        return parameter->getCurrentValueAsText();
    return {};
}

juce::MemoryBlock HostedPlugin::saveState()
{
    juce::MemoryBlock state;
    plugin->getStateInformation(state);
    return state;
}

void HostedPlugin::loadState(const juce::MemoryBlock& hostState)
{
    plugin->setStateInformation(hostState.getData(), static_cast<int>(hostState.getSize()));
}

juce::MemoryBlock HostedPlugin::saveComponentState()
{
    const auto hostState = saveState();
    juce::MemoryBlock component;
    // An empty block comes back when the state is not JUCE binary XML or has no component child.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary(hostState.getData(),
                                                          static_cast<int>(hostState.getSize())))
        if (auto* child = xml->getChildByName(componentStateTag))
            component.fromBase64Encoding(child->getAllSubText());
    return component;
}

void HostedPlugin::loadComponentState(const juce::MemoryBlock& componentState)
{
    // Wraps the bare component state in the same container that saveState produces, so loadState
    // can take it.
    juce::XmlElement xml(hostStateTag);
    xml.createNewChildElement(componentStateTag)->addTextElement(componentState.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary(xml, hostState);
    loadState(hostState);
}

void HostedPlugin::loadAnyState(const juce::MemoryBlock& data)
{
    // Data that parses as binary XML with the host tag is a full host state; anything else,
    // including bytes that do not parse, is loaded as a bare component state.
    const auto xml = juce::AudioProcessor::getXmlFromBinary(data.getData(), static_cast<int>(data.getSize()));
    if (xml != nullptr && xml->hasTagName(hostStateTag))
        loadState(data);
    else
        loadComponentState(data);
}

RenderResult HostedPlugin::render(const RenderRequest& request)
{
    // With no earlier prepare call, load's defaults are used; the rate and block size are then
    // read back from the instance.
    if (!prepared)
        prepare(48000.0, 512);

    const auto rate = sampleRate();
    const auto block = blockSize();
    // One buffer carries input and output in place, so it is as wide as the wider side and has at
    // least one channel.
    const auto channels =
        juce::jmax(1, plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
    // A negative length renders nothing.
    const auto length = static_cast<int>(juce::jmax<juce::int64>(0, request.lengthSamples));

    RenderResult result;
    result.audio.setSize(channels, length);
    result.audio.clear();

    auto midiIn = request.midiIn;
    // The sort is stable, so events at the same position keep the order they were given in.
    std::stable_sort(midiIn.begin(), midiIn.end(),
                     [](const auto& a, const auto& b) { return a.samplePosition < b.samplePosition; });
    auto nextEvent = midiIn.cbegin();

    std::optional<HostPlayHead> playHead;
    if (request.transport.has_value())
        playHead.emplace(*request.transport, rate);
    plugin->setPlayHead(playHead.has_value() ? &*playHead : nullptr);

    juce::AudioBuffer<float> blockBuffer(channels, block);
    juce::MidiBuffer midi;
    for (int start = 0; start < length; start += block)
    {
        const auto samples = juce::jmin(block, length - start);
        // A view over the front of the reused buffer: 1000 samples at block size 512 run as blocks
        // of 512 and 488.
        juce::AudioBuffer<float> view(blockBuffer.getArrayOfWritePointers(), channels, samples);
        view.clear();

        midi.clear();
        // Each event due before this block ends is placed at its offset within the block: at 512,
        // an event at 600 lands at offset 88. Negative positions go to offset 0 of the first
        // block.
        for (; nextEvent != midiIn.cend() && nextEvent->samplePosition < start + samples; ++nextEvent)
            midi.addEvent(nextEvent->message,
                          static_cast<int>(juce::jmax<juce::int64>(0, nextEvent->samplePosition - start)));

        // The play head reports the position at this block's first sample.
        if (playHead.has_value())
            playHead->setBlockStart(start);
        plugin->processBlock(view, midi);

        for (int c = 0; c < channels; ++c)
            result.audio.copyFrom(c, start, view, c, 0, samples);
        // After processBlock the MIDI buffer holds what the plug-in left in it, and each position
        // is shifted back into render time.
        for (const auto metadata : midi)
        {
            auto message = metadata.getMessage();
            message.setTimeStamp(start + metadata.samplePosition);
            result.midiOut.push_back({start + metadata.samplePosition, message});
        }
    }

    // Detached before the local play head goes out of scope.
    plugin->setPlayHead(nullptr);
    return result;
}

} // namespace talvorn::host
