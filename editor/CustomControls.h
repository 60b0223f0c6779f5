#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A round indicator: sequencer steps, rhythm pulses and LFO activity. The refresh timer sets isOn
// and repaints; the LED never changes its own state.
class QDStatusLed : public juce::Component
{
public:
    bool isOn = false;

    void paint(juce::Graphics&) override;
};

// The small triangle buttons of the step octaves and the tempo. Draws only the triangle, in the
// accent colour, brighter under the mouse and when pressed.
class QDOctaveArrowButton : public juce::Button
{
public:
    QDOctaveArrowButton();

    // 0 points up, anything else down.
    void setPointsDown(int shouldPointDown);

    void paintButton(juce::Graphics&, bool shouldDrawButtonAsHighlighted,
                     bool shouldDrawButtonAsDown) override;

private:
    int pointsDown = 0;
};

// The editor's knobs and sliders. JUCE's press handling runs a drag of no travel, which takes the
// value to a knob position and back (on a linear slider, to the pointer): on a skewed or
// logarithmic knob that moves it by a rounding, which would reach the sound and the host as an
// edit. Here a press moves nothing; a drag travels from the value at the press as before.
class QDParameterSlider : public juce::Slider
{
public:
    void mouseDown(const juce::MouseEvent&) override;
    double snapValue(double attemptedValue, DragMode) override;

private:
    bool isPressing = false;
};

// A sequencer step knob. An ordinary drag covers the full range; with SHIFT held at mouse-down the
// value snaps to whole steps of stepSizeProvider() (one semitone in the editor) and moves one step
// per 16 px, rightwards and upwards adding up.
class QDSequencerStepSlider : public QDParameterSlider
{
public:
    std::function<double()> stepSizeProvider;

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

private:
    bool fineDragActive = false;
    double fineDragStartValue = 0.0;
    double fineStep = 0.0;
};

// An invisible slider over the tempo number: dragging up raises the value by one unit per
// pixelsPerUnit pixels, whatever the slider's size; a double-click returns to its default and
// nothing else, so its second press never moves the value to the pointer.
class QDVerticalDragSlider : public juce::Slider
{
public:
    double pixelsPerUnit = 4.0;

    void mouseDown(const juce::MouseEvent&) override;
    void mouseDrag(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;

private:
    bool dragActive = false;
    double dragStartValue = 0.0;
    float dragStartY = 0.0f;
};

// A combo box that a double-click returns to one item. Its first press opens the menu at once, and
// the open menu takes the second press as a click outside itself, so the box never sees that
// double-click: a menu closed without a choice by a press over the box that JUCE counts as the
// second click of the press that opened it selects doubleClickReturnId instead.
class QDDoubleClickResetComboBox : public juce::ComboBox
{
public:
    int doubleClickReturnId = 0; // 0: a double-click does nothing special

    void showPopup() override;
    void mouseDoubleClick(const juce::MouseEvent&) override;

private:
    bool wasClosedBySecondClick();

    juce::Time openingPressTime;
};
