/*
 * Builds a JSON-ready description of a hosted plug-in and prints it in a layout that diffs well.
 * describePlugin gathers buses, the probed main-output layouts, MIDI flags and VST3 event buses,
 * then prepares the instance and reads latency, tail, programs and parameters. The object helper
 * builds each level as a DynamicObject held in a var. toStableJson walks that tree with writeJson,
 * which puts each object property on its own indented line and splits arrays across lines only
 * when they hold objects or arrays. describeParameters also works on its own, without preparing
 * the plug-in.
 */
#include "PluginInfo.h"

#include <algorithm>
#include <cmath>

namespace talvorn::host
{
namespace
{

// Pairs an output key with a factory for the channel set, so the table can be looped over without
// building every layout up front.
struct NamedLayout
{
    const char* name;
    juce::AudioChannelSet (*make)();
};

// The main output layouts a host is likely to offer.
const NamedLayout probedLayouts[] = {
    {"mono", juce::AudioChannelSet::mono},
    {"stereo", juce::AudioChannelSet::stereo},
    {"5.1", juce::AudioChannelSet::create5point1},
};

// Puts the pairs into a new DynamicObject, and the returned var owns it from then on. Keys keep
// the order given here, and a repeated key replaces the earlier value.
juce::var object(std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* o = new juce::DynamicObject();
    for (const auto& [name, value] : properties)
        o->setProperty(name, value);
    return juce::var(o);
}

// Makes one entry per bus in the direction isInput selects. It gives both the current and the
// default layout as JUCE's description text, so a changed layout shows as a difference between the
// two.
juce::var busList(juce::AudioPluginInstance& instance, bool isInput)
{
    juce::Array<juce::var> buses;
    for (int i = 0; i < instance.getBusCount(isInput); ++i)
    {
        const auto* bus = instance.getBus(isInput, i);
        buses.add(object({{"name", bus->getName()},
                          {"layout", bus->getCurrentLayout().getDescription()},
                          {"defaultLayout", bus->getDefaultLayout().getDescription()},
                          {"channels", bus->getNumberOfChannels()},
                          {"enabled", bus->isEnabled()}}));
    }
    return buses;
}

juce::var eventBusList(const std::vector<Vst3Details::EventBus>& buses)
{
    juce::Array<juce::var> list;
    for (const auto& bus : buses)
        list.add(object({{"name", bus.name}, {"channels", bus.channels}}));
    return list;
}

juce::var programs(HostedPlugin& plugin, const Vst3Details& vst3)
{
    // The component's program list is what a VST3 host shows; JUCE's hosting counts programs
    // only when the plug-in also has a program-change parameter.
    juce::StringArray names;
    // Only the first list is reported when the component has several. juceProgramCount keeps
    // JUCE's own count for comparison, so a component list of 8 names gives count 8 whatever JUCE
    // itself reports.
    if (!vst3.programLists.empty())
        names = vst3.programLists.front().programNames;
    else
        for (int i = 0; i < plugin.instance().getNumPrograms(); ++i)
            names.add(plugin.instance().getProgramName(i));

    juce::Array<juce::var> nameList;
    for (const auto& n : names)
        nameList.add(n);
    return object({{"count", names.size()},
                   {"names", nameList},
                   {"listName", vst3.programLists.empty() ? juce::String() : vst3.programLists.front().name},
                   {"juceProgramCount", plugin.instance().getNumPrograms()}});
}

// JSON has no infinity, so an endless tail becomes the string "infinite" while finite values stay
// numbers.
juce::var tail(double seconds)
{
    if (std::isinf(seconds))
        return "infinite";
    return seconds;
}

// Objects put one property per line at indent + 2 spaces and close at indent. Arrays holding any
// object or array put one compact element per line. Everything else stays on one line, including
// empty objects and arrays. For example, {"a": [1, 2], "b": [{"c": 3}]} at indent 0 gives "a" with
// its whole array on one line. For "b" it gives an opening bracket, the inner object on one line
// at four spaces, and the closing bracket at two.
void writeJson(juce::MemoryOutputStream& out, const juce::var& value, int indent)
{
    const auto pad = juce::String::repeatedString(" ", indent + 2);
    if (auto* o = value.getDynamicObject())
    {
        const auto& properties = o->getProperties();
        // Without this early return, an empty object would print an opening line and then a lone
        // closing brace.
        if (properties.isEmpty())
        {
            out << "{}";
            return;
        }
        out << "{\n";
        for (int i = 0; i < properties.size(); ++i)
        {
            // Names go through JSON::toString so that quotes and escapes come out as JSON string
            // literals.
            out << pad << juce::JSON::toString(properties.getName(i).toString()) << ": ";
            writeJson(out, properties.getValueAt(i), indent + 2);
            out << (i + 1 < properties.size() ? ",\n" : "\n");
        }
        out << juce::String::repeatedString(" ", indent) << "}";
        return;
    }
    if (const auto* array = value.getArray(); array != nullptr && !array->isEmpty())
    {
        const auto nested = std::any_of(array->begin(), array->end(),
                                        [](const juce::var& v) { return v.isObject() || v.isArray(); });
        if (nested)
        {
            out << "[\n";
            for (int i = 0; i < array->size(); ++i)
                out << pad << juce::JSON::toString(array->getReference(i), true)
                    << (i + 1 < array->size() ? ",\n" : "\n");
            out << juce::String::repeatedString(" ", indent) << "]";
            return;
        }
    }
    out << juce::JSON::toString(value, true);
}

} // namespace

// Parameters that are not automatable are skipped only when asked, but the bypass parameter is
// always kept. The id is the hosted parameter's ID read as an integer, and null for a parameter
// that is not a HostedAudioProcessorParameter.
juce::var describeParameters(HostedPlugin& plugin, bool automatableOnly)
{
    auto& instance = plugin.instance();
    const auto* bypass = instance.getBypassParameter();
    juce::Array<juce::var> list;
    for (auto* parameter : instance.getParameters())
    {
        if (automatableOnly && !parameter->isAutomatable() && parameter != bypass)
            continue;
        const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*>(parameter);
        list.add(object(
            {{"index", parameter->getParameterIndex()},
             {"name", parameter->getName(1024)},
             {"id", hosted != nullptr ? juce::var(hosted->getParameterID().getLargeIntValue()) : juce::var()},
             {"default", parameter->getDefaultValue()},
             {"value", parameter->getValue()},
             {"defaultText", parameter->getText(parameter->getDefaultValue(), 1024)},
             {"text", parameter->getCurrentValueAsText()},
             {"label", parameter->getLabel()},
             {"steps", parameter->getNumSteps()},
             {"automatable", parameter->isAutomatable()},
             {"bypass", parameter == bypass}}));
    }
    return list;
}

// Order matters here. vst3Details and the layout probing run before prepare, while latency, tail,
// programs and parameters are read after it, because the final object is built only once prepare
// has returned.
juce::var describePlugin(HostedPlugin& plugin, const InfoOptions& options)
{
    auto& instance = plugin.instance();
    const auto& description = plugin.description();
    const auto vst3 = plugin.vst3Details();

    auto* layouts = new juce::DynamicObject();
    for (const auto& layout : probedLayouts)
        layouts->setProperty(layout.name, plugin.acceptsMainOutput(layout.make()));

    const auto buses = object({{"inputs", busList(instance, true)},
                               {"outputs", busList(instance, false)},
                               {"mainOutputAccepts", juce::var(layouts)}});
    const auto midi = object({{"input", instance.acceptsMidi()},
                              {"output", instance.producesMidi()},
                              {"eventInputs", eventBusList(vst3.eventInputs)},
                              {"eventOutputs", eventBusList(vst3.eventOutputs)}});

    plugin.prepare(options.sampleRate, options.blockSize);
    const auto prepared = object({{"sampleRate", options.sampleRate}, {"blockSize", options.blockSize}});
    const auto parameters = describeParameters(plugin, options.automatableOnly);

    // uniqueId is written as hex text. parameterCount counts every parameter, even when the
    // parameters list leaves some out.
    return object({{"name", instance.getName()},
                   {"descriptiveName", description.descriptiveName},
                   {"vendor", description.manufacturerName},
                   {"category", description.category},
                   {"version", description.version},
                   {"format", description.pluginFormatName},
                   {"isInstrument", description.isInstrument},
                   {"uniqueId", juce::String::toHexString(description.uniqueId)},
                   {"controllerClassId", vst3.controllerClassId},
                   {"buses", buses},
                   {"midi", midi},
                   {"preparedAt", prepared},
                   {"latencySamples", instance.getLatencySamples()},
                   {"tailSeconds", tail(instance.getTailLengthSeconds())},
                   {"programs", programs(plugin, vst3)},
                   {"parameterCount", instance.getParameters().size()},
                   {"parameters", parameters}});
}

// The trailing newline ends the last line, so saved outputs compare cleanly line by line.
juce::String toStableJson(const juce::var& value)
{
    juce::MemoryOutputStream out;
    writeJson(out, value, 0);
    out << "\n";
    return out.toString();
}

} // namespace talvorn::host
