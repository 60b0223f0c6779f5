/*
 * Tests the custom controls on their own: the status LED, the analog knob look-and-feel, the
 * sequencer step slider and the vertical drag slider. Drawing tests snapshot a component, save the
 * image, and compare chosen pixels with colours computed from the same geometry the drawing uses.
 * Mouse tests call mouseDown, mouseDrag, mouseUp and mouseDoubleClick directly with events from
 * mouseEventAt. Each event carries the current position and the press position, so no window or
 * message loop is needed.
 */
#include "EditorTestSupport.h"
#include "editor/AnalogKnobLookAndFeel.h"
#include "editor/CustomControls.h"

#include <cmath>
#include <functional>
#include <vector>

namespace
{
juce::Image snapshotOf(juce::Component& component, const juce::String& name)
{
    // Renders the whole component, children included, at scale 1. The image is also saved under
    // the given name.
    auto image = component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
    saveSnapshot(image, name);
    return image;
}

// An offset from the press point in pixels, positive x to the right and positive y down. A list of
// them is replayed as successive drags.
struct Drag
{
    float dx, dy;
};
} // namespace

TEST(StatusLed, LitAndDarkLayers)
{
    QDStatusLed led;
    led.setSize(20, 20);

    // A 16 px body inside a 20 px glow, centred at (10, 10); the core is the body less 3.2 px a side.
    const float coreX = 2.0f + 3.2f, coreSize = 16.0f - 6.4f;
    // A radial gradient whose bright centre sits at (8.08, 7.312) and whose edge colour is reached
    // at (14.8, 14.8).
    const juce::ColourGradient core(juce::Colour(0xffebfcff), coreX + 0.30f * coreSize,
                                    coreX + 0.22f * coreSize, juce::Colour(0xff0bc7fb), coreX + coreSize,
                                    coreX + coreSize, true);
    const auto coreAt = [&](float x, float y)
    {
        const auto centre = core.point1;
        // A radial gradient's position is the distance from its centre divided by the
        // centre-to-edge distance.
        return core.getColourAtPosition(centre.getDistanceFrom({x, y}) / centre.getDistanceFrom(core.point2));
    };
    const juce::Colour darkBody(0xff0d1d22);

    // isOn is set directly with no repaint call; the snapshot repaints the LED anyway.
    led.isOn = false;
    const auto dark = snapshotOf(led, "led-dark.png");
    EXPECT_COLOUR_NEAR(dark.getPixelAt(10, 10), darkBody, 1);
    // Pixel (8, 7) lies wholly in the small highlight up and to the left of the centre.
    EXPECT_COLOUR_NEAR(dark.getPixelAt(8, 7),
                       darkBody.overlaidWith(juce::Colours::white.withAlpha((juce::uint8)20)), 1);
    EXPECT_EQ(dark.getPixelAt(0, 9).getAlpha(), 0) << "no glow while dark";

    led.isOn = true;
    const auto lit = snapshotOf(led, "led-lit.png");
    // Pixels are sampled at their centres (x + 0.5). The tolerance of 3 allows for rounding in the
    // rendered gradient.
    EXPECT_COLOUR_NEAR(lit.getPixelAt(10, 10), coreAt(10.5f, 10.5f), 3);
    EXPECT_COLOUR_NEAR(lit.getPixelAt(8, 7),
                       coreAt(8.5f, 7.5f).overlaidWith(juce::Colours::white.withAlpha((juce::uint8)115)), 3);
    // Just outside the body only the faint glow shows.
    const auto glow = lit.getPixelAt(1, 9);
    EXPECT_NEAR(glow.getAlpha(), 0x2e, 1);
    // Alpha is forced to opaque so only the glow's hue is compared.
    EXPECT_COLOUR_NEAR(glow.withAlpha(1.0f), juce::Colour(0xff0bc7fb), 8);
}

TEST(AnalogKnob, PointerAngleFollowsTheValue)
{
    QDAnalogKnobLookAndFeel knobLook;
    juce::Slider knob(juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel(&knobLook);
    // The sweep runs from 1.25π to 2.75π, and stopAtEnd is true.
    knob.setRotaryParameters(1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi,
                             true);
    knob.setRange(0.0, 1.0);
    knob.setSize(88, 88);

    // The pointer runs from 0.68 R to 0.90 R; R = 41 for an 88 px knob, centred at (44, 44).
    const auto pointerPixel = [](float angle)
    {
        // Mid-length of the pointer: 0.79 × 41 ≈ 32.39. At 1.25π the sine and cosine are both
        // -0.707, giving pixel (21, 66); at 2.75π the pixel is (66, 66).
        const float r = 0.79f * 41.0f;
        // Angles run clockwise from straight up, so y subtracts the cosine.
        return juce::Point<int>((int)std::floor(44.0f + r * std::sin(angle)),
                                (int)std::floor(44.0f - r * std::cos(angle)));
    };
    const auto atMinimum = pointerPixel(1.25f * juce::MathConstants<float>::pi);
    const auto atMaximum = pointerPixel(2.75f * juce::MathConstants<float>::pi);
    const juce::Colour pointer(0xfff6f6f0);

    knob.setValue(0.0);
    const auto low = snapshotOf(knob, "knob-minimum.png");
    knob.setValue(1.0);
    const auto high = snapshotOf(knob, "knob-maximum.png");
    knob.setLookAndFeel(nullptr);

    EXPECT_COLOUR_NEAR(low.getPixelAt(atMinimum.x, atMinimum.y), pointer, 12);
    EXPECT_COLOUR_NEAR(high.getPixelAt(atMaximum.x, atMaximum.y), pointer, 12);
    // The opposite end stays dark. That proves the pointer moved with the value, rather than being
    // a bright ring drawn all round.
    EXPECT_LT(low.getPixelAt(atMaximum.x, atMaximum.y).getBrightness(), 0.3f);
    EXPECT_LT(high.getPixelAt(atMinimum.x, atMinimum.y).getBrightness(), 0.3f);
}

TEST(SequencerStepSlider, ShiftDragMovesInWholeStepsPer16Pixels)
{
    // 0.3 is 3.6 semitones. A SHIFT-press rounds it to 4, and every later step is counted from
    // there.
    constexpr double semitone = 1.0 / 12.0;
    constexpr double start = 0.3; // between 3 and 4 semitones: a SHIFT-click snaps it to 4
    const struct
    {
        const char* name;
        std::vector<Drag> drags;
        double expected;
    } cases[] = {
        {"click only", {}, 4 * semitone},
        {"15 px right", {{15, 0}}, 4 * semitone},
        {"16 px right", {{16, 0}}, 5 * semitone},
        {"16 px right and 16 px up", {{16, -16}}, 6 * semitone},
        {"16 px right and 16 px down", {{16, 16}}, 4 * semitone},
        {"16 px left", {{-16, 0}}, 3 * semitone},
        {"16 px down", {{0, 16}}, 3 * semitone},
        {"31 px left", {{-31, 0}}, 3 * semitone},
        {"there and back", {{40, 0}, {0, 0}}, 4 * semitone},
        {"far past the top", {{400, -400}}, 1.0},
        {"far past the bottom", {{-400, 400}}, -1.0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        QDSequencerStepSlider step;
        step.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
        step.setRange(-1.0, 1.0, 0.0);
        step.setSize(88, 88);
        step.setValue(start, juce::dontSendNotification);
        // The step size comes from this callback each time it is needed; here, one semitone.
        step.stepSizeProvider = [] { return semitone; };
        int changes = 0;
        step.onValueChange = [&] { ++changes; };

        const juce::Point<float> down(44.0f, 44.0f);
        const auto shift =
            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
        // SHIFT and the left button are held on every event, press and drags alike.
        step.mouseDown(mouseEventAt(step, down, down, shift));
        EXPECT_NEAR(step.getValue(), 4 * semitone, 1e-12) << "SHIFT-click snaps at once";
        EXPECT_GE(changes, 1) << "and sends the change";
        for (const auto& d : c.drags)
            step.mouseDrag(mouseEventAt(step, down + juce::Point<float>(d.dx, d.dy), down, shift));
        step.mouseUp(mouseEventAt(step, down, down, shift));

        EXPECT_NEAR(step.getValue(), c.expected, 1e-12);
    }
}

TEST(SequencerStepSlider, WithoutAPositiveStepItIsAnOrdinaryKnob)
{
    // A missing SHIFT, a null provider, or a step size that is zero or negative must each leave
    // plain rotary behaviour.
    const struct
    {
        const char* name;
        std::function<double()> provider;
        bool shift;
    } cases[] = {
        {"no SHIFT", [] { return 1.0 / 12.0; }, false},
        {"no provider", nullptr, true},
        {"zero step", [] { return 0.0; }, true},
        {"negative step", [] { return -0.1; }, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        QDSequencerStepSlider step;
        step.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
        step.setRange(-1.0, 1.0, 0.0);
        step.setSize(88, 88);
        step.setValue(0.3, juce::dontSendNotification);
        step.stepSizeProvider = c.provider;

        const juce::Point<float> down(44.0f, 44.0f);
        auto mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier |
                                       (c.shift ? juce::ModifierKeys::shiftModifier : 0));
        step.mouseDown(mouseEventAt(step, down, down, mods));
        EXPECT_DOUBLE_EQ(step.getValue(), 0.3) << "no snap";
        // JUCE's rotary drag: right plus up, the full range per 250 px.
        step.mouseDrag(mouseEventAt(step, down + juce::Point<float>(10.0f, -15.0f), down, mods));
        step.mouseUp(mouseEventAt(step, down + juce::Point<float>(10.0f, -15.0f), down, mods));
        // 10 px right plus 15 px up is 25 px. The range is 2 wide per 250 px, so 0.3 + 0.2 = 0.5.
        EXPECT_NEAR(step.getValue(), 0.3 + 2.0 * 25.0 / 250.0, 1e-9);
    }
}

TEST(VerticalDragSlider, DragsOneUnitPerFourPixelsUpAndDoubleClicksHome)
{
    QDVerticalDragSlider tempo;
    tempo.setSliderStyle(juce::Slider::LinearVertical);
    tempo.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    // Whole-BPM steps from 20 to 3000. Double-click returns to 120.
    tempo.setRange(20.0, 3000.0, 1.0);
    tempo.setDoubleClickReturnValue(true, 120.0);
    tempo.setSize(160, 40);
    tempo.setValue(120.0, juce::dontSendNotification);
    int changes = 0;
    tempo.onValueChange = [&] { ++changes; };

    const juce::Point<float> down(80.0f, 20.0f);
    const auto at = [&](float dy, int clicks = 1)
    {
        return mouseEventAt(tempo, down + juce::Point<float>(0.0f, dy), down,
                            juce::ModifierKeys::leftButtonModifier, clicks);
    };

    tempo.mouseDown(at(0.0f));
    EXPECT_EQ(changes, 0) << "a press alone changes nothing";
    // 8 px up at four pixels per unit is +2, so 122.
    tempo.mouseDrag(at(-8.0f));
    EXPECT_DOUBLE_EQ(tempo.getValue(), 122.0);
    // 9 px up would be +2.25, which the interval of 1 rounds back to 122.
    tempo.mouseDrag(at(-9.0f));
    EXPECT_DOUBLE_EQ(tempo.getValue(), 122.0) << "snapped to whole BPM";
    // 4000 px down would be -1000, so the value clamps at the minimum, 20.
    tempo.mouseDrag(at(4000.0f));
    EXPECT_DOUBLE_EQ(tempo.getValue(), 20.0);
    tempo.mouseUp(at(4000.0f));
    // After mouseUp the drag is over, so further drag events are ignored.
    tempo.mouseDrag(at(-400.0f));
    EXPECT_DOUBLE_EQ(tempo.getValue(), 20.0) << "no drag after release";

    // A double-click returns to 120 and ends the drag it interrupts.
    tempo.mouseDown(at(0.0f));
    // From 20, 40 px up is +10, so 30.
    tempo.mouseDrag(at(-40.0f));
    EXPECT_DOUBLE_EQ(tempo.getValue(), 30.0);
    // The press with a click count of 2 comes before mouseDoubleClick, as in a real double-click.
    tempo.mouseDown(at(-40.0f, 2));
    tempo.mouseDoubleClick(at(-40.0f, 2));
    EXPECT_DOUBLE_EQ(tempo.getValue(), 120.0);
    // The reset ended the drag, so this move leaves 120.
    tempo.mouseDrag(at(-80.0f));
    EXPECT_DOUBLE_EQ(tempo.getValue(), 120.0);
    tempo.mouseUp(at(-80.0f));

    // Disabled, it ignores the mouse entirely.
    tempo.setEnabled(false);
    // A disabled slider must neither change its value nor fire onValueChange.
    changes = 0;
    tempo.mouseDown(at(0.0f));
    tempo.mouseDrag(at(-40.0f));
    tempo.mouseDoubleClick(at(0.0f, 2));
    EXPECT_EQ(changes, 0);
    EXPECT_DOUBLE_EQ(tempo.getValue(), 120.0);
}
