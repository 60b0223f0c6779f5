#pragma once

#include "editor/EditorLookAndFeel.h"

// Every rotary knob of the editor: a dark body with a knurled metal cap whose knurling turns with
// the value, and a white pointer. The pointer's angle alone shows the value: no arc, no hover look.
class QDAnalogKnobLookAndFeel : public QDEditorLookAndFeel
{
public:
    void drawRotarySlider(juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    // JUCE's text box, with nothing drawn behind or around the value.
    juce::Label* createSliderTextBox(juce::Slider&) override;
};
