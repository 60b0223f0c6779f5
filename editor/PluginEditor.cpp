/*
 * Builds and tears down the editor window. The constructor sets the look, restores the saved
 * width, and builds the controls. It then clears slider text-box colours and moves every child
 * into contentComponent, which stays at design size. After that it adds the artwork and the
 * tooltip window, locks resizing to the design aspect ratio, and starts the refresh timer. The
 * destructor saves the width and detaches the look before the members go. A logo click opens the
 * web address, and message boxes get the editor's palette.
 */
#include "editor/PluginEditor.h"

#include "TalvornResources.h"
#include "editor/Palette.h"
#include "editor/UiSettings.h"
#include "platform/WebBrowser.h"

namespace
{
juce::Image decodePng(const void* data, int size)
{
    // The stream reads the embedded bytes in place without copying them.
    juce::MemoryInputStream stream(data, (size_t)size, false);
    return juce::PNGImageFormat().decodeImage(stream);
}
} // namespace

QDVostrelAudioProcessorEditor::QDVostrelAudioProcessorEditor(QDVostrelAudioProcessor& p)
    : juce::AudioProcessorEditor(p), processorRef(p)
{
    // Set before the controls are built, so each child inherits it.
    setLookAndFeel(&editorLookAndFeel);

    const int width = loadEditorWidth();
    // The height follows the design ratio: a width of 1540 gives 1206, and 770 gives 603.
    setSize(width, juce::roundToInt((float)width * (float)designHeight / (float)designWidth));
    setOpaque(true);

    setupControls();
    // Reopening the window re-selects the preset the processor's state carries, if its file exists.
    rescanUserPresets(processorRef.getCurrentPresetName());

    // At this point every control is still a direct child of the editor, so one pass over
    // getChildren reaches every slider.
    for (auto* child : getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*>(child))
        {
            slider->setColour(juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
            slider->setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        }

    // Must follow setupControls and the slider pass, and precede the artwork and tooltip window,
    // which are added to their own parents afterwards.
    moveControlsIntoContent();

    logoImage.setImage(
        decodePng(TalvornResources::QueldraveLogo_png, TalvornResources::QueldraveLogo_pngSize),
        juce::RectanglePlacement::centred);
    headerImage.setImage(
        decodePng(TalvornResources::TalvornTitle_png, TalvornResources::TalvornTitle_pngSize),
        juce::RectanglePlacement::centred);
    // The logo takes clicks itself; the editor listens to it, so mouseUp sees the release.
    logoImage.setInterceptsMouseClicks(true, false);
    logoImage.addMouseListener(this, false);
    logoImage.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    logoImage.setTooltip(juce::URL(makerWebAddress).getDomain());
    // The artwork reaches into the preset bar: clicks pass through it to the controls.
    headerImage.setInterceptsMouseClicks(false, false);
    contentComponent.addAndMakeVisible(logoImage);
    contentComponent.addAndMakeVisible(headerImage);
    // Added hidden; the tooltip window shows itself when a tooltip is due.
    addChildComponent(tooltipWindow);

    setResizable(true, true);
    // The height limits 603 and 2412 are half and double the design height.
    setResizeLimits(minimumEditorWidth, 603, maximumEditorWidth, 2412);
    getConstrainer()->setFixedAspectRatio((double)designWidth / (double)designHeight);

    resized();
    contentComponent.repaint();
    repaint();

    // Ticks every 50 ms, 20 times a second.
    startTimer(50);
}

QDVostrelAudioProcessorEditor::~QDVostrelAudioProcessorEditor()
{
    // Saved so the next opening restores this width through loadEditorWidth.
    saveEditorWidth(getWidth());
    stopTimer();
    logoImage.removeMouseListener(this);
    // Detached before editorLookAndFeel, a member, is destroyed.
    setLookAndFeel(nullptr);
}

void QDVostrelAudioProcessorEditor::moveControlsIntoContent()
{
    // Collected first, because re-parenting inside the loop would change the list being walked.
    juce::Array<juce::Component*> controls;
    for (auto* child : getChildren())
        if (child != nullptr)
            controls.add(child);

    contentComponent.setVisible(true);
    addAndMakeVisible(contentComponent);
    contentComponent.setBounds(0, 0, designWidth, designHeight);
    // The content ignores clicks itself but passes them to its controls.
    contentComponent.setInterceptsMouseClicks(false, true);

    // Added in the same order, so later controls still lie in front of earlier ones.
    for (auto* control : controls)
    {
        control->setVisible(true);
        contentComponent.addAndMakeVisible(control);
    }
}

void QDVostrelAudioProcessorEditor::mouseUp(const juce::MouseEvent& e)
{
    // Any release that ends a press on the logo, whatever the button or where it ends.
    if (e.eventComponent == &logoImage)
        QDWebBrowser::open(juce::URL(makerWebAddress));
}

void QDVostrelAudioProcessorEditor::styleAlertWindow(juce::AlertWindow& window)
{
    window.setColour(juce::AlertWindow::backgroundColourId, palette::backgroundColour);
    window.setColour(juce::AlertWindow::textColourId, palette::titleTextColour);
    window.setColour(juce::AlertWindow::outlineColourId, palette::separatorColour);

    // Only children present now are restyled.
    for (auto* child : window.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
        {
            button->setColour(juce::TextButton::buttonColourId, palette::controlFaceColour);
            button->setColour(juce::TextButton::buttonOnColourId, palette::accentColour);
            button->setColour(juce::TextButton::textColourOffId, palette::titleTextColour);
            // Dark text on the accent colour when the button is on.
            button->setColour(juce::TextButton::textColourOnId, juce::Colour(0xff050c0f));
        }
        else if (auto* field = dynamic_cast<juce::TextEditor*>(child))
        {
            field->setColour(juce::TextEditor::backgroundColourId, palette::controlFaceColour);
            field->setColour(juce::TextEditor::textColourId, palette::titleTextColour);
            field->setColour(juce::TextEditor::outlineColourId, palette::separatorColour);
            field->setColour(juce::TextEditor::focusedOutlineColourId, palette::accentColour);
        }
    }
}

void QDVostrelAudioProcessorEditor::showMessageBox(juce::MessageBoxIconType iconType,
                                                   const juce::String& title, const juce::String& message)
{
    // Not owned here: enterModalState with its last argument true deletes the box when it is
    // dismissed.
    auto* box = new juce::AlertWindow(title, message, iconType, nullptr);
    // Return presses OK, which returns 0.
    box->addButton("OK", 0, juce::KeyPress(juce::KeyPress::returnKey));
    styleAlertWindow(*box);
    box->enterModalState(true, nullptr, true);
}
