/*
 * Gives JUCE's V4 look an embedded typeface. The regular and bold faces are built once from
 * embedded font data. Every font request goes through getEditorFont, which falls back to a plain
 * font of the same height and weight when the chosen face is null. Each overridden font getter
 * takes V4's own choice and converts it with toEditorFont. drawToggleButton redraws the toggle so
 * that its label also uses the embedded face.
 */
#include "editor/EditorLookAndFeel.h"

#include "TalvornResources.h"

QDEditorTypefaces::QDEditorTypefaces()
    : regular(juce::Typeface::createSystemTypefaceFor(TalvornResources::DejaVuSans_ttf,
                                                      (size_t)TalvornResources::DejaVuSans_ttfSize)),
      bold(juce::Typeface::createSystemTypefaceFor(TalvornResources::DejaVuSansBold_ttf,
                                                   (size_t)TalvornResources::DejaVuSansBold_ttfSize))
{
}

juce::Font QDEditorLookAndFeel::getEditorFont(float height, bool isBold) const
{
    const auto& face = isBold ? typefaces->bold : typefaces->regular;
    // A null face pointer means the embedded face is missing, so the font falls back to a plain
    // font of that height and weight.
    if (face == nullptr)
        return juce::Font(height, isBold ? juce::Font::bold : juce::Font::plain);
    return juce::Font(face).withHeight(height);
}

juce::Font QDEditorLookAndFeel::toEditorFont(const juce::Font& font) const
{
    // Only height and weight pass through getEditorFont; the three setters below copy V4's width
    // scaling, kerning and underline, which the new font starts without.
    auto editorFont = getEditorFont(font.getHeight(), font.isBold());
    editorFont.setHorizontalScale(font.getHorizontalScale());
    editorFont.setExtraKerningFactor(font.getExtraKerningFactor());
    editorFont.setUnderline(font.isUnderlined());
    return editorFont;
}

juce::Font QDEditorLookAndFeel::getTextButtonFont(juce::TextButton& button, int buttonHeight)
{
    return toEditorFont(LookAndFeel_V4::getTextButtonFont(button, buttonHeight));
}

juce::Font QDEditorLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    return toEditorFont(LookAndFeel_V4::getComboBoxFont(box));
}

juce::Font QDEditorLookAndFeel::getPopupMenuFont()
{
    return toEditorFont(LookAndFeel_V4::getPopupMenuFont());
}

juce::Font QDEditorLookAndFeel::getLabelFont(juce::Label& label)
{
    return toEditorFont(LookAndFeel_V4::getLabelFont(label));
}

void QDEditorLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button,
                                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // JUCE's own toggle geometry; only the face of the text differs.
    const float fontSize = juce::jmin(15.0f, (float)button.getHeight() * 0.75f);
    // The text size is three quarters of the button height, capped at 15: a 16 px button gives 12
    // and a tick box of 13.2, while a 20 px button gives 15 and a tick box of 16.5.
    const float tickWidth = fontSize * 1.1f;

    // The square tick box sits 4 px from the left and is centred vertically.
    drawTickBox(g, button, 4.0f, ((float)button.getHeight() - tickWidth) * 0.5f, tickWidth, tickWidth,
                button.getToggleState(), button.isEnabled(), shouldDrawButtonAsHighlighted,
                shouldDrawButtonAsDown);

    g.setColour(button.findColour(juce::ToggleButton::textColourId));
    g.setFont(getEditorFont(fontSize, false));
    if (!button.isEnabled())
        g.setOpacity(0.5f);

    // The text starts right of the tick box plus a 10 px gap and may wrap to 10 lines; a 16.5 px
    // tick rounds to 17, so 27 px are trimmed on the left.
    g.drawFittedText(
        button.getButtonText(),
        button.getLocalBounds().withTrimmedLeft(juce::roundToInt(tickWidth) + 10).withTrimmedRight(2),
        juce::Justification::centredLeft, 10);
}
