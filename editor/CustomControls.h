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

// A sequencer step knob. An ordinary drag covers the full range; with SHIFT held at mouse-down the
// value snaps to whole steps of stepSizeProvider() (one semitone in the editor) and moves one step
// per 16 px, rightwards and upwards adding up.
class QDSequencerStepSlider : public juce::Slider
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
// pixelsPerUnit pixels, whatever the slider's size; a double-click returns to its default.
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
