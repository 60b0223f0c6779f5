#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's own text face, embedded so that every machine draws the same letters: a DAW user's
// Linux box may have no usual fonts at all. Shared by every open editor and released with the last.
struct QDEditorTypefaces
{
    QDEditorTypefaces();

    juce::Typeface::Ptr regular, bold;
};

// JUCE's default look with the embedded face. JUCE resolves a font by name through the global
// default look-and-feel only, which a plug-in must leave alone, so every font this look hands out
// carries the typeface itself. Set on the editor, so that all its controls inherit it.
class QDEditorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    juce::Font getEditorFont(float height, bool bold) const;
    // The same height, weight and width in the embedded face.
    juce::Font toEditorFont(const juce::Font& font) const;

    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getLabelFont(juce::Label&) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                          bool shouldDrawButtonAsDown) override;

private:
    juce::SharedResourcePointer<QDEditorTypefaces> typefaces;
};
