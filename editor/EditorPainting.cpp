/*
 * Paints the editor in two layers. The first, in window pixels, covers the whole window with the
 * background colour, specks and scan lines. The second is scaled uniformly to fit the design
 * space: it draws the header gradient and accent rule, then shifts down by headerHeight into body
 * coordinates for the texture, the panels, the separators and the titles. Panel and title
 * positions come from fixed tables in body coordinates. drawSectionPanel builds each panel from
 * stacked rounded layers and four screws.
 */
#include "editor/Palette.h"
#include "editor/PluginEditor.h"

namespace
{
// One panel's rectangle in body coordinates.
struct PanelArea
{
    float x, y, width, height;
};

// Body coordinates. The patch panel is drawn apart, after the rhythm separators.
constexpr PanelArea leftPanels[] = {
    {16.0f, 55.0f, 464.0f, 250.0f},   // OSC 1
    {488.0f, 55.0f, 204.0f, 250.0f},  // TRANSPORT / CLOCK
    {700.0f, 55.0f, 464.0f, 250.0f},  // OSC 2
    {16.0f, 315.0f, 1148.0f, 134.0f}, // FILTER / ENVELOPES
    {16.0f, 459.0f, 1148.0f, 235.0f}, // SEQ 1
    {16.0f, 704.0f, 1148.0f, 235.0f}, // SEQ 2
    {16.0f, 949.0f, 1148.0f, 165.0f}, // RHYTHMS
};
// Starts at x 1174, just right of the 1164 edge of the wide panels (16 + 1148), and ends at y
// 1096, near the bottom of the 1130 px body.
constexpr PanelArea patchPanel{1174.0f, 55.0f, 350.0f, 1041.0f};

// One section heading: its text, its box in body coordinates, and whether it is centred or
// left-aligned.
struct SectionTitle
{
    const char* text;
    float x, y, width, height;
    bool centred;
};

constexpr SectionTitle sectionTitles[] = {
    {"OSC 1", 32.0f, 62.0f, 100.0f, 20.0f, false},
    {"TRANSPORT / CLOCK", 500.0f, 62.0f, 180.0f, 20.0f, true},
    {"OSC 2", 716.0f, 62.0f, 100.0f, 20.0f, false},
    {"FILTER", 32.0f, 321.0f, 90.0f, 18.0f, false},
    {"ENVELOPES", 32.0f, 338.0f, 100.0f, 18.0f, false},
    {"SEQ 1", 32.0f, 466.0f, 90.0f, 20.0f, false},
    {"SEQ 2", 32.0f, 711.0f, 90.0f, 20.0f, false},
    {"RHYTHMS", 32.0f, 956.0f, 100.0f, 20.0f, false},
    {"PATCH BAY / MOD MATRIX", 1174.0f, 62.0f, 350.0f, 20.0f, true},
};

// The body spans the full design width; its height is the design height less the header (1206 − 76
// = 1130).
constexpr int bodyWidth = 1540;
constexpr int bodyHeight = 1130;
} // namespace

void QDVostrelAudioProcessorEditor::paint(juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();

    // Window layer, in window pixels: it alone shows in any strip beside the scaled design.
    g.fillAll(palette::backgroundColour);

    g.setColour(palette::withAlphaFraction(palette::controlFaceColour, 0.3f));
    // The speck positions come from a fixed quadratic, so every repaint puts them in the same
    // place; jmax avoids a modulo by zero on an empty window. For i = 1: x = 84 % width, y = 54 %
    // height.
    for (int i = 0; i < 700; ++i)
    {
        const int x = (i * (11 * i + 73)) % juce::jmax(width, 1);
        const int y = (i * (7 * i + 47)) % juce::jmax(height, 1);
        g.fillRect(juce::Rectangle<float>((float)x, (float)y, 2.0f, 1.0f));
    }

    // One faint line every 5 window pixels.
    g.setColour(juce::Colour(0x0e3a3c3d));
    if (width > 0)
        for (int y = 0; y < height; y += 5)
            g.fillRect(juce::Rectangle<float>(0.0f, (float)y, (float)width, 1.0f));

    // The smaller ratio lets the whole design fit. A 770 × 700 window gives min(0.58, 0.5) = 0.5,
    // so the design fills 770 × 603 and the strip below shows only the window layer.
    const float scale = juce::jmin((float)height / (float)designHeight, (float)width / (float)designWidth);
    // A zero-sized window gives a scale of 0, so painting stops before the design layer.
    if (!(scale > 0.0f))
        return;

    // The scale and the later translation apply only inside this saved state.
    juce::Graphics::ScopedSaveState designSpace(g);
    g.addTransform(juce::AffineTransform::scale(scale));

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff191b1d), 0.0f, 0.0f, juce::Colour(0xff070809),
                                           0.0f, (float)headerHeight, false));
    g.fillRect(juce::Rectangle<float>(0.0f, 0.0f, (float)designWidth, (float)headerHeight));

    g.setColour(palette::accentColour.withAlpha((juce::uint8)0x38));
    // The accent rule at y 75 lies one pixel above the header's bottom edge (76), spanning x 18 to
    // 1522.
    g.fillRect(juce::Rectangle<float>(18.0f, 75.0f, 1504.0f, 1.0f));

    // From here, body y 0 is design y 76.
    g.addTransform(juce::AffineTransform::translation(0.0f, (float)headerHeight));

    // Body texture: fixed speck and scan-line patterns, so repaints never flicker.
    g.setColour(juce::Colour(0x5c171819));
    // Speck widths run from 1 to 4 px: for i = 1, 13 % 4 + 1 = 2.
    for (int i = 0; i < 900; ++i)
    {
        const int x = (i * (11 * i + 73)) % bodyWidth;
        const int y = (i * (7 * i + 47)) % bodyHeight;
        const int speckWidth = ((13 * i) % 4) + 1;
        g.fillRect(juce::Rectangle<float>((float)x, (float)y, (float)speckWidth, 1.0f));
    }

    g.setColour(juce::Colour(0x1237393b));
    for (int y = 0; y < bodyHeight; y += 5)
        g.fillRect(juce::Rectangle<float>(0.0f, (float)y, (float)bodyWidth, 1.0f));

    // Panels go down first, so separators and titles lie on top of them.
    for (const auto& panel : leftPanels)
        drawSectionPanel(g, panel.x, panel.y, panel.width, panel.height);

    // Between the eight rhythm columns.
    g.setColour(palette::separatorColour.withAlpha((juce::uint8)0x8c));
    for (int k = 0; k < 7; ++k)
    {
        // Seven lines at x 168, 306, … 996, 138 px apart, split the row into eight columns.
        const float x = (float)(168 + 138 * k);
        g.drawLine(x, 978.0f, x, 1098.0f, 0.8f);
    }

    drawSectionPanel(g, patchPanel.x, patchPanel.y, patchPanel.width, patchPanel.height);

    // Between the eight patch routes.
    g.setColour(palette::separatorColour.withAlpha((juce::uint8)0x7a));
    for (int k = 0; k < 7; ++k)
    {
        // Seven lines at y 212, 318, … 848, 106 px apart, drawn after the patch panel so they sit
        // on its face.
        const float y = (float)(212 + 106 * k);
        g.drawLine(1189.0f, y, 1509.0f, y, 0.8f);
    }

    g.setColour(palette::titleTextColour);
    g.setFont(editorLookAndFeel.getEditorFont(14.0f, true));
    // Titles too long for their box are shortened with an ellipsis.
    for (const auto& title : sectionTitles)
        g.drawText(title.text, juce::Rectangle<float>(title.x, title.y, title.width, title.height),
                   title.centred ? juce::Justification::centred : juce::Justification::centredLeft, true);
}

// Draws nested rounded layers inset by 0, 2, 5 and 7 px, then shadow lines along the bottom and
// right edges, then a screw in each corner. Each jmax keeps sizes at zero or above for very small
// panels.
void QDVostrelAudioProcessorEditor::drawSectionPanel(juce::Graphics& g, float x, float y, float width,
                                                     float height)
{
    g.setColour(juce::Colour(0xff010203));
    g.fillRoundedRectangle(x, y, width, height, 8.0f);

    g.setColour(juce::Colour(0x9e545657));
    g.drawRoundedRectangle(x + 2.0f, y + 2.0f, juce::jmax(width - 4.0f, 0.0f),
                           juce::jmax(height - 4.0f, 0.0f), 7.0f, 1.2f);

    const float faceWidth = juce::jmax(width - 10.0f, 0.0f);
    const float faceHeight = juce::jmax(height - 10.0f, 0.0f);
    g.setColour(juce::Colour(0xff0a0b0c));
    g.fillRoundedRectangle(x + 5.0f, y + 5.0f, faceWidth, faceHeight, 5.5f);

    // The raised inner face, lit from the top left.
    const float innerX = x + 7.0f;
    const float innerY = y + 7.0f;
    const float innerWidth = juce::jmax(faceWidth - 4.0f, 0.0f);
    const float innerHeight = juce::jmax(faceHeight - 4.0f, 0.0f);
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff232425), innerX, innerY, juce::Colour(0xff141516),
                                           innerX + innerWidth, innerY + innerHeight, false));
    g.fillRoundedRectangle(innerX, innerY, innerWidth, innerHeight, 4.5f);

    g.setColour(juce::Colours::black.withAlpha((juce::uint8)0xc7));
    // Both shadow lines run one pixel inside the inner face's bottom and right edges, starting 11
    // px in from the panel's corner.
    const float bottom = innerY + innerHeight - 1.0f;
    const float right = innerX + innerWidth - 1.0f;
    g.drawLine(x + 11.0f, bottom, innerX + innerWidth - 4.0f, bottom, 1.3f);
    g.drawLine(right, y + 11.0f, right, innerY + innerHeight - 4.0f, 1.3f);

    // Screws sit 11 px in from each corner, the same inset where the shadow lines start.
    drawScrew(g, x + 11.0f, y + 11.0f);
    drawScrew(g, x + width - 11.0f, y + 11.0f);
    drawScrew(g, x + 11.0f, y + height - 11.0f);
    drawScrew(g, x + width - 11.0f, y + height - 11.0f);
}

// A 6 px disc centred on (cx, cy) with a 3.6 px horizontal slot across it.
void QDVostrelAudioProcessorEditor::drawScrew(juce::Graphics& g, float cx, float cy)
{
    g.setColour(juce::Colour(0xff525352));
    g.fillEllipse(cx - 3.0f, cy - 3.0f, 6.0f, 6.0f);
    g.setColour(juce::Colour(0xff161717));
    g.drawLine(cx - 1.8f, cy, cx + 1.8f, cy, 0.8f);
}

void QDVostrelAudioProcessorEditor::setupCaptionLabel(juce::Label& label, const juce::String& text)
{
    label.setText(text, juce::dontSendNotification);
    label.setJustificationType(juce::Justification::centred);
    // Captions use the plain embedded face at 10.5.
    label.setFont(editorLookAndFeel.getEditorFont(10.5f, false));
    // The label joins the editor itself; labels added before moveControlsIntoContent in the
    // constructor end up in the scaled content.
    addAndMakeVisible(label);
}
