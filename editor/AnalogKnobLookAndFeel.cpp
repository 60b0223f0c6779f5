/*
 * Paints each rotary knob as circles sized from one radius: a shadowed, shaded body with a dark
 * rim, a recessed outlined ring, a gradient metal cap, knurling ridges, a small highlight and a
 * pointer over its own shadow. Only the knurling and the pointer depend on the slider, through one
 * angle interpolated between the rotary start and end angles, so the rest of the face looks the
 * same at every value. The slider's text box is the base class's label with its background and
 * outline made transparent.
 */
#include "editor/AnalogKnobLookAndFeel.h"

#include "editor/Palette.h"

#include <cmath>

namespace
{
// Angle 0 points straight up and angles grow clockwise.
juce::Point<float> pointAlong(float cx, float cy, float radius, float angle)
{
    // Because screen y grows downwards, subtracting the cosine puts angle 0 above the centre:
    // radius 10 at angle 0 gives (cx, cy - 10), and at half pi it gives (cx + 10, cy).
    return {cx + radius * std::sin(angle), cy - radius * std::cos(angle)};
}

juce::Rectangle<float> circle(float cx, float cy, float radius)
{
    // Bounding box of a circle for fillEllipse and drawEllipse: centre (50, 40) with radius 10
    // gives x 40, y 30, width and height 20.
    return {cx - radius, cy - radius, 2.0f * radius, 2.0f * radius};
}
} // namespace

void QDAnalogKnobLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                               float sliderPosProportional, float rotaryStartAngle,
                                               float rotaryEndAngle, juce::Slider&)
{
    // A 3-pixel margin on every side; jmax holds boxes under 6 pixels at zero so the radius never
    // turns negative. An 80 by 60 box gives inner 74 by 54, radius 27 and centre (x + 40, y + 30).
    const float innerWidth = (float)juce::jmax(width - 6, 0);
    const float innerHeight = (float)juce::jmax(height - 6, 0);
    const float radius = juce::jmin(innerWidth, innerHeight) / 2.0f;
    const float cx = (float)x + 3.0f + innerWidth / 2.0f;
    const float cy = (float)y + 3.0f + innerHeight / 2.0f;
    // Position 0 gives the start angle, 1 the end angle and 0.5 the angle halfway between them.
    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    // Body with its drop shadow and rim.
    const float body = 0.91f * radius;
    g.setColour(juce::Colours::black.withAlpha((juce::uint8)0x9e));
    // The shadow is the body circle shifted down and right and drawn first, so the body hides all
    // of it but the lower right edge.
    g.fillEllipse(cx - body + 1.6f, cy - body + 3.0f, 2.0f * body, 2.0f * body);

    juce::ColourGradient bodyShade(juce::Colour(0xff434547), cx - 0.46f * body, cy - 0.62f * body,
                                   juce::Colour(0xff0c0d0f), cx + 0.48f * body, cy + 0.66f * body, false);
    bodyShade.addColour(0.38, juce::Colour(0xff2e3032));
    bodyShade.addColour(0.72, juce::Colour(0xff18191b));
    g.setGradientFill(bodyShade);
    g.fillEllipse(circle(cx, cy, body));
    g.setColour(juce::Colour(0xff040506));
    // The rim scales with the radius but stays at least 1 pixel wide: radius 27 gives 0.945, drawn
    // as 1.
    g.drawEllipse(circle(cx, cy, body), juce::jmax(0.035f * radius, 1.0f));

    // A recessed ring around the cap, outlined only.
    const float ring = 0.61f * radius;
    g.setColour(juce::Colours::black.withAlpha((juce::uint8)0x73));
    g.fillEllipse(cx - ring + 0.8f, cy - ring + 1.5f, 2.0f * ring, 2.0f * ring);
    g.setColour(juce::Colour(0x52585a5c));
    g.drawEllipse(circle(cx, cy, ring), 1.0f);

    // Brushed metal cap.
    const float cap = 0.46f * radius;
    juce::ColourGradient capShade(juce::Colour(0xffdcdedd), cx - 0.45f * cap, cy - 0.62f * cap,
                                  juce::Colour(0xff36393b), cx + 0.48f * cap, cy + 0.68f * cap, false);
    capShade.addColour(0.30, juce::Colour(0xffacafae));
    capShade.addColour(0.53, juce::Colour(0xff535658));
    capShade.addColour(0.77, juce::Colour(0xffb1b3b2));
    g.setGradientFill(capShade);
    g.fillEllipse(circle(cx, cy, cap));
    g.setColour(juce::Colour(0xff0a0b0c));
    g.drawEllipse(circle(cx, cy, cap), 1.15f);

    // Knurling: alternating light and dark ridges of uneven length that turn with the knob.
    constexpr int ridgeCount = 46;
    const auto lightRidge = palette::withAlphaFraction(juce::Colours::white, 0.05f);
    const auto darkRidge = palette::withAlphaFraction(juce::Colours::black, 0.035f);
    for (int i = 0; i < ridgeCount; ++i)
    {
        // Every ridge is offset from the value angle, so the whole pattern rotates with the knob;
        // the 46 ridges are spaced evenly around the full circle.
        const float ridgeAngle = angle + (float)i * juce::MathConstants<float>::twoPi / (float)ridgeCount;
        // Ridge length depends only on the index, between 0.62 and 0.90 of the cap radius (ridge 0
        // is 0.76), so the uneven pattern turns as one piece.
        const float outer = (0.76f + 0.14f * std::sin(1.41f * (float)i)) * cap;
        // With 46 ridges the count is even, so the light and dark alternation also holds across
        // the wrap from ridge 45 back to ridge 0.
        g.setColour(i % 2 == 0 ? lightRidge : darkRidge);
        g.drawLine({pointAlong(cx, cy, 0.08f * cap, ridgeAngle), pointAlong(cx, cy, outer, ridgeAngle)},
                   0.45f);
    }

    g.setColour(juce::Colours::white.withAlpha((juce::uint8)0x17));
    g.fillEllipse(cx - 0.10f * cap, cy - 0.12f * cap, 0.20f * cap, 0.20f * cap);

    // Pointer over its shadow.
    const juce::Line<float> pointer(pointAlong(cx, cy, 0.68f * radius, angle),
                                    pointAlong(cx, cy, 0.90f * radius, angle));
    // The shadow is the pointer shifted one pixel right and down, drawn first and wider, so it
    // frames the pointer. Both widths have floors: at radius 27 the shadow is 2.7 and the pointer
    // 2.2 pixels. The pointer spans 0.68 to 0.90 of the radius, outside the ring and inside the
    // body's edge.
    const juce::Point<float> shadowOffset(1.0f, 1.0f);
    g.setColour(juce::Colours::black.withAlpha((juce::uint8)0x80));
    g.drawLine({pointer.getStart() + shadowOffset, pointer.getEnd() + shadowOffset},
               juce::jmax(0.085f * radius, 2.7f));
    g.setColour(juce::Colour(0xfff6f6f0));
    g.drawLine(pointer, juce::jmax(0.07f * radius, 2.2f));
}

juce::Label* QDAnalogKnobLookAndFeel::createSliderTextBox(juce::Slider& slider)
{
    // The base class builds the label; only its background and outline colours change, so its
    // editing and text behaviour stay as JUCE makes them.
    auto* label = LookAndFeel_V4::createSliderTextBox(slider);
    label->setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label->setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
    return label;
}
