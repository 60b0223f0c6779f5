/*
 * Reads from a hosted VST3 component what JUCE's hosting layer leaves out. readVst3Details finds
 * the IComponent through JUCE's extensions visitor. It then asks for the event buses in each
 * direction, the program lists through IUnitInfo and the controller's class ID. For a non-VST3
 * instance the visitor's pointer stays null and the details stay unavailable. The helpers turn the
 * SDK's UTF-16 String128 names into juce::String.
 */
#include "Vst3Details.h"

// The SDK's interface headers only; their definitions are compiled into JUCE's hosting code.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wunused-parameter", "-Wnon-virtual-dtor", "-Wextra")
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace talvorn::host
{
namespace
{

using namespace Steinberg;

// String128 is a fixed array of UTF-16 units ending in zero. The assert guards reading those units
// as JUCE's UTF-16 characters.
juce::String fromString128(const Vst::String128 text)
{
    static_assert(sizeof(Vst::TChar) == sizeof(juce::CharPointer_UTF16::CharType));
    return juce::String(
        juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(text)));
}

std::vector<Vst3Details::EventBus> eventBuses(Vst::IComponent& component, Vst::BusDirection direction)
{
    std::vector<Vst3Details::EventBus> buses;
    const auto count = component.getBusCount(Vst::kEvent, direction);
    for (int32 i = 0; i < count; ++i)
    {
        Vst::BusInfo info{};
        // A bus whose info cannot be read is left out, so positions in the list need not match the
        // component's bus indexes.
        if (component.getBusInfo(Vst::kEvent, direction, i, info) == kResultOk)
            buses.push_back({fromString128(info.name), static_cast<int>(info.channelCount)});
    }
    return buses;
}

std::vector<Vst3Details::ProgramList> programLists(Vst::IComponent& component)
{
    std::vector<Vst3Details::ProgramList> lists;
    // Queries the component for IUnitInfo; a component without it gives no lists.
    FUnknownPtr<Vst::IUnitInfo> units(&component);
    if (units == nullptr)
        return lists;

    for (int32 l = 0; l < units->getProgramListCount(); ++l)
    {
        Vst::ProgramListInfo info{};
        if (units->getProgramListInfo(l, info) != kResultOk)
            continue;
        Vst3Details::ProgramList list{fromString128(info.name), {}};
        for (int32 p = 0; p < info.programCount; ++p)
        {
            Vst::String128 name{};
            // The result is not checked, so a failed call leaves the zeroed name, which reads as
            // an empty string.
            units->getProgramName(info.id, p, name);
            list.programNames.add(fromString128(name));
        }
        lists.push_back(std::move(list));
    }
    return lists;
}

juce::String controllerClassId(Vst::IComponent& component)
{
    TUID cid{};
    if (component.getControllerClassId(cid) != kResultOk)
        return {};
#if COM_COMPATIBLE
    // On Windows a TUID holds a COM GUID, whose first three fields are little-endian in memory:
    // the SDK's text form gives the same ID as the raw bytes do elsewhere.
    char8 text[33]{};
    FUID::fromTUID(cid).toString(text);
    return juce::String(text);
#else
    // Writes the 16 raw bytes as 32 upper-case hex digits without separators.
    return juce::String::toHexString(cid, sizeof(cid), 0).toUpperCase();
#endif
}

struct ComponentFinder final : juce::ExtensionsVisitor
{
    // getExtensions calls this only for a VST3 instance; for any other format, component stays
    // null.
    void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }
    Vst::IComponent* component = nullptr;
};

} // namespace

Vst3Details readVst3Details(const juce::AudioPluginInstance& instance)
{
    ComponentFinder finder;
    instance.getExtensions(finder);

    Vst3Details details;
    if (finder.component == nullptr)
        return details;

    details.available = true;
    details.eventInputs = eventBuses(*finder.component, Vst::kInput);
    details.eventOutputs = eventBuses(*finder.component, Vst::kOutput);
    details.programLists = programLists(*finder.component);
    details.controllerClassId = controllerClassId(*finder.component);
    return details;
}

} // namespace talvorn::host
