#include "EditorWindow.h"

#include "NativeWindowing.h"

namespace talvorn::host
{

EditorWindow::EditorWindow(std::unique_ptr<juce::AudioProcessorEditor> hostedEditor)
    : juce::Component("talvorn-host editor"), editor(std::move(hostedEditor))
{
    setOpaque(true);
    addAndMakeVisible(*editor);
    setSize(editor->getWidth(), editor->getHeight());
}

EditorWindow::~EditorWindow()
{
    editor.reset();
}

void EditorWindow::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
}

void EditorWindow::childBoundsChanged(juce::Component* child)
{
    if (child == editor.get())
        setSize(editor->getWidth(), editor->getHeight());
}

std::unique_ptr<EditorWindow> openEditorWindow(HostedPlugin& plugin, std::optional<int> width,
                                               juce::String& error)
{
    std::string windowingError;
    if (!native::canShowWindows(windowingError))
    {
        error = windowingError;
        return nullptr;
    }
    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin.instance().createEditorIfNeeded());
    if (editor == nullptr)
    {
        error = "the plug-in has no editor";
        return nullptr;
    }

    native::movePointerAway();
    auto window = std::make_unique<EditorWindow>(std::move(editor));
    window->setTopLeftPosition(0, 0);
    window->setVisible(true);
    window->addToDesktop(0);
    pumpMessages(250);

    if (width.has_value())
    {
        // A little taller than the editor's current proportions: a plug-in that keeps a fixed
        // aspect ratio then keeps the width asked for and works the height out from it, where a
        // request a little too wide would have it trim the width instead.
        auto& hosted = window->hostedEditor();
        const auto height = juce::roundToInt(static_cast<double>(hosted.getHeight()) * *width /
                                             juce::jmax(1, hosted.getWidth())) +
                            2;
        hosted.setSize(*width, height);
    }
    return window;
}

} // namespace talvorn::host
