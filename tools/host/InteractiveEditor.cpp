#include "InteractiveEditor.h"

#include "EditorWindow.h"

#include <atomic>
#include <iostream>
#include <string>
#include <thread>

namespace talvorn::host
{
namespace
{

// What the plug-in tells the host about its parameters: the begin and end of each change gesture
// and every value it sends, whichever thread it calls from.
class EditRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    explicit EditRecorder(juce::AudioPluginInstance& instanceToWatch) : instance(instanceToWatch)
    {
        for (auto* parameter : instance.getParameters())
            parameter->addListener(this);
    }

    ~EditRecorder() override
    {
        for (auto* parameter : instance.getParameters())
            parameter->removeListener(this);
    }

    juce::String text() const
    {
        const juce::ScopedLock lock(section);
        return lines.isEmpty() ? juce::String() : lines.joinIntoString("\n") + "\n";
    }

private:
    void parameterValueChanged(int index, float newValue) override { add(index, "change", newValue); }

    void parameterGestureChanged(int index, bool starting) override
    {
        if (auto* parameter = instance.getParameters()[index])
            add(index, starting ? "begin" : "end", parameter->getValue());
    }

    void add(int index, const char* kind, float value)
    {
        auto* parameter = instance.getParameters()[index];
        if (parameter == nullptr)
            return;
        const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*>(parameter);
        const auto line =
            juce::StringArray{
                juce::String(juce::roundToInt(juce::Time::getMillisecondCounterHiRes() - start)),
                kind,
                hosted != nullptr ? hosted->getParameterID() : juce::String(index),
                parameter->getName(1024),
                juce::String(value, 6),
                parameter->getText(value, 1024)}
                .joinIntoString("\t");
        const juce::ScopedLock lock(section);
        lines.add(line);
    }

    juce::AudioPluginInstance& instance;
    const double start = juce::Time::getMillisecondCounterHiRes();
    juce::CriticalSection section;
    juce::StringArray lines;
};

// Raised by a line, or the end, of standard input. The reading thread may outlive the editor.
std::atomic<bool> standardInputSpoke{false};

} // namespace

std::optional<juce::String> runInteractiveEditor(HostedPlugin& plugin, const InteractiveRequest& request,
                                                 juce::String& error)
{
    // Recording starts before the window opens: opening it must tell the host nothing.
    EditRecorder recorder(plugin.instance());
    auto window = openEditorWindow(plugin, request.width, error);
    if (window == nullptr)
        return std::nullopt;
    pumpMessages(500);
    const auto& editor = window->hostedEditor();
    std::cout << "editor open: " << editor.getWidth() << " x " << editor.getHeight() << std::endl;

    std::thread(
        []
        {
            std::string line;
            std::getline(std::cin, line);
            standardInputSpoke = true;
        })
        .detach();
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 1000.0 * request.timeLimitSeconds;
    while (!standardInputSpoke && juce::Time::getMillisecondCounterHiRes() < deadline)
        pumpMessages(20);

    window.reset();
    // Let the plug-in finish closing its window and hand on what it still had queued.
    pumpMessages(100);
    return recorder.text();
}

} // namespace talvorn::host
