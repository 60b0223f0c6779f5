/*
 * Sets up and styles the editor's knobs, combo boxes and the two LFO rows, and adds each one to
 * the editor. Most knob setups follow the same order: rotary style with a text box below, the
 * parameter range through setRangeOf, any custom text conversion followed by updateText, then
 * styleRotaryKnob and showInEditor. The sequencer step text and the LFO rate text are read from
 * processorRef each time they are shown, so they follow the engine's current octave range and LFO
 * mode. buildLfoSection starts each LFO row from the processor's current values without notifying
 * listeners.
 */
#include "editor/Palette.h"
#include "editor/ParameterControls.h"
#include "editor/PluginEditor.h"
#include "editor/ValueTexts.h"

namespace
{
using parameterControls::setRangeOf;
namespace ranges = ParameterTable::ranges;

constexpr float pi = juce::MathConstants<float>::pi;

void showInEditor(juce::Component& editor, juce::Component& control)
{
    control.setVisible(true);
    editor.addAndMakeVisible(control);
}

// The text box is 17 px tall and editable (read-only is false), so values can be typed in; each
// caller picks the width.
void setRotaryWithTextBelow(juce::Slider& slider, int boxWidth)
{
    slider.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle(juce::Slider::TextBoxBelow, false, boxWidth, 17);
}
} // namespace

void QDVostrelAudioProcessorEditor::styleRotaryKnob(juce::Slider& slider)
{
    // Assigns knobLookAndFeel only when the slider is using a different look and feel.
    if (&slider.getLookAndFeel() != &knobLookAndFeel)
        slider.setLookAndFeel(&knobLookAndFeel);
    // Seven o'clock to five o'clock, the gap at the bottom.
    slider.setRotaryParameters(1.25f * pi, 2.75f * pi, true);
    // The drag distance in pixels that covers the full range; setupWideKnob raises it afterwards.
    slider.setMouseDragSensitivity(300);
    slider.setColour(juce::Slider::textBoxTextColourId, palette::knobTextColour);
    slider.setColour(juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    slider.setColour(juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    slider.setColour(juce::Slider::textBoxHighlightColourId,
                     palette::accentColour.withAlpha((juce::uint8)0x73));
}

void QDVostrelAudioProcessorEditor::setupTuneKnob(juce::Slider& slider)
{
    // Tune shows whole numbers with a " st" suffix, for example "7 st".
    setRotaryWithTextBelow(slider, 66);
    setRangeOf(slider, ranges::tune);
    slider.setNumDecimalPlacesToDisplay(0);
    slider.setTextValueSuffix(" st");
    styleRotaryKnob(slider);
    showInEditor(*this, slider);
}

void QDVostrelAudioProcessorEditor::setupLevelKnob(juce::Slider& slider)
{
    setRotaryWithTextBelow(slider, 62);
    setRangeOf(slider, ranges::level);
    styleRotaryKnob(slider);
    showInEditor(*this, slider);
}

void QDVostrelAudioProcessorEditor::setupDivisionKnob(juce::Slider& slider)
{
    setRotaryWithTextBelow(slider, 58);
    setRangeOf(slider, ranges::division);
    slider.setNumDecimalPlacesToDisplay(0);
    // The shown text and the typed-in parsing both go through valueTexts, so the box shows a
    // division name rather than the raw number.
    slider.textFromValueFunction = [](double value) { return valueTexts::divisionTextFromValue(value); };
    slider.valueFromTextFunction = [](const juce::String& text)
    { return valueTexts::divisionValueFromText(text); };
    // Refreshes the text box now, so the division text appears before the value first changes.
    slider.updateText();
    styleRotaryKnob(slider);
    showInEditor(*this, slider);
}

void QDVostrelAudioProcessorEditor::setupFilterKnob(juce::Slider& slider)
{
    setRotaryWithTextBelow(slider, 82);
    styleRotaryKnob(slider);
    showInEditor(*this, slider);
}

void QDVostrelAudioProcessorEditor::setupWideKnob(juce::Slider& slider)
{
    setRotaryWithTextBelow(slider, 80);
    // styleRotaryKnob sets the sensitivity to 300, so the 420 below has to be applied after it.
    styleRotaryKnob(slider);
    // Envelope times and the EG amount want finer travel than the other knobs.
    slider.setMouseDragSensitivity(420);
    showInEditor(*this, slider);
}

void QDVostrelAudioProcessorEditor::setupStepKnob(QDSequencerStepSlider& slider)
{
    setRotaryWithTextBelow(slider, 66);
    setRangeOf(slider, ranges::stepValue);
    // Read on each SHIFT-press, so a later change to the sequencer octave range changes the fine
    // step without another setup call.
    slider.stepSizeProvider = [this] { return stepSemitoneSize(); };
    slider.setTooltip("Drag: full range | SHIFT + drag: fine 1 semitone");
    // Both conversions depend on the processor's current octave range, so the same knob value can
    // show different text after that range changes.
    slider.textFromValueFunction = [this](double value) { return stepTextFromValue(value); };
    slider.valueFromTextFunction = [this](const juce::String& text) { return stepValueFromText(text); };
    // A knob whose value the constructor leaves at 0 shows this text from the start.
    slider.updateText();
    styleRotaryKnob(slider);
    showInEditor(*this, slider);
}

void QDVostrelAudioProcessorEditor::fillWaveBox(juce::ComboBox& box)
{
    // Item ids start at 1 because a ComboBox uses id 0 to mean nothing is selected.
    box.addItem("SQUARE", 1);
    box.addItem("PULSE / SUB SAW PWM", 2);
    box.addItem("SAW", 3);
    showInEditor(*this, box);
}

void QDVostrelAudioProcessorEditor::buildLfoSection()
{
    setupCaptionLabel(lfoTitleLabel, "DUAL LFO");
    for (int lfo = 0; lfo < 2; ++lfo)
    {
        // The loop index 0 or 1 becomes the caption "LFO 1" or "LFO 2".
        setupCaptionLabel(lfoLabels[(size_t)lfo], "LFO " + juce::String(lfo + 1));

        auto& rate = lfoRateSliders[(size_t)lfo];
        rate.setSliderStyle(juce::Slider::LinearHorizontal);
        rate.setTextBoxStyle(juce::Slider::TextBoxRight, false, 76, 20);
        // Builds the parameter id from the LFO index; the same id gives both the range and the
        // home value.
        const auto rateId = parameterControls::indexedId("lfo", lfo, "_rate");
        setRangeOf(rate, ParameterTable::row(rateId).range);
        parameterControls::setHomeOf(rate, rateId);
        // dontSendNotification loads the engine's current rate without reporting it to listeners
        // as an edit.
        rate.setValue(processorRef.getLfoRate(lfo), juce::dontSendNotification);
        // Typed text stays a knob position 0..1: only the shown text knows Hz and divisions.
        rate.textFromValueFunction = [this, lfo](double value) { return lfoRateTextFromValue(lfo, value); };
        // Shows the engine's rate text at once, before any drag.
        rate.updateText();
        rate.setTooltip("LFO rate. FREE: 0.02 Hz - 20 Hz. SYNC: musical divisions from 4 BAR to 1/32, "
                        "including triplets.");
        showInEditor(*this, rate);

        auto& sync = lfoSyncToggles[(size_t)lfo];
        sync.setButtonText("SYNC");
        sync.setTooltip("Lock this LFO to the host tempo grid.");
        sync.setToggleState(processorRef.getLfoSync(lfo), juce::dontSendNotification);
        addAndMakeVisible(sync);

        auto& wave = lfoWaveBoxes[(size_t)lfo];
        wave.addItem("SINE", 1);
        wave.addItem("SAW UP", 2);
        wave.addItem("SAW DOWN", 3);
        // The engine counts waves from 0 and the box ids from 1, so engine wave 0 selects id 1
        // ("SINE").
        wave.setSelectedId(processorRef.getLfoWave(lfo) + 1, juce::dontSendNotification);
        addAndMakeVisible(wave);

        addAndMakeVisible(lfoLeds[(size_t)lfo]);
    }
}

void QDVostrelAudioProcessorEditor::setupOctaveValueLabel(juce::Label& label)
{
    label.setJustificationType(juce::Justification::centred);
    label.setFont(juce::Font(15.0f, juce::Font::bold));
    label.setColour(juce::Label::textColourId, juce::Colour(0xffe6f0f2));
    label.setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
    // Clicks on the number reach whatever lies behind it.
    label.setInterceptsMouseClicks(false, false);
}

juce::String QDVostrelAudioProcessorEditor::formatStepOctave(int stepOctave)
{
    return valueTexts::formatStepOctave(stepOctave);
}

double QDVostrelAudioProcessorEditor::stepSemitoneSize() const
{
    // Reads the octave range at call time, so the step size follows the current setting.
    return valueTexts::stepSemitoneSize(processorRef.getSeqOctaveRange());
}

juce::String QDVostrelAudioProcessorEditor::stepTextFromValue(double value) const
{
    return valueTexts::stepTextFromValue(value, processorRef.getSeqOctaveRange());
}

double QDVostrelAudioProcessorEditor::stepValueFromText(const juce::String& text) const
{
    return valueTexts::stepValueFromText(text, processorRef.getSeqOctaveRange());
}

juce::String QDVostrelAudioProcessorEditor::lfoRateTextFromValue(int lfo, double) const
{
    // The engine's stored rate and mode, not the value handed in: a division name while synced.
    return processorRef.lfoRateText(lfo);
}
