/*
 * Builds the editor's controls before the window shows: setupControls calls one setup per panel
 * section in a fixed order, and each fills its controls with captions, item lists, ranges and
 * tooltips, reads the engine's current value through the processor's getters and adds the controls
 * to the editor. Choice boxes map engine choice n to item id n + 1 through addChoiceItems; the
 * sequence length boxes instead use the length itself as the id. The caption arrays are checked
 * against ParameterTable's counts at compile time. The callbacks that push changes back into the
 * processor are connected only after every control holds its starting value.
 */
#include "editor/ParameterControls.h"
#include "editor/PluginEditor.h"
#include "editor/ValueTexts.h"
#include "processor/ParameterTable.h"
#include "processor/dsp/PatchBay.h"

#include <iterator>

// Every control as the window opens: texts, items, ranges, tooltips and the engine's current
// values, set without notification so that opening the window changes nothing in the patch.
// Controls are added in this order, so a later one lies in front of an earlier one.

namespace
{
// The editor's own captions of the engine's choices; item id n + 1 is choice n.
constexpr const char* rootKeyItems[] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
constexpr const char* scaleItems[] = {"OFF",    "CHROMATIC", "MAJOR",  "MINOR",
                                      "DORIAN", "PHRYGIAN",  "LYDIAN", "MIXOLYDIAN"};
constexpr const char* rhythmClockItems[] = {"1x", "/2", "/4", "/8"};
constexpr const char* octaveRangeItems[] = {"+/- 1 OCT", "+/- 2 OCT", "+/- 5 OCT"};
constexpr const char* directionItems[] = {"FORWARD", "REVERSE", "PENDULUM", "RANDOM"};
// Ids follow the engine's order, so RHYTHM 5 to 8 come after GATE: id 13 is choice 12, RHYTHM 5.
// The asserts below compare counts only, so the order itself has to be kept matching the engine by
// hand.
constexpr const char* patchSourceItems[] = {
    "OFF",      "SEQ1 CV",  "SEQ2 CV", "VCF EG",   "RHYTHM 1", "RHYTHM 2", "RHYTHM 3", "RHYTHM 4", "VCA EG",
    "VELOCITY", "KEYTRACK", "GATE",    "RHYTHM 5", "RHYTHM 6", "RHYTHM 7", "RHYTHM 8", "LFO 1",    "LFO 2"};

// The lists follow the engine's numbering one for one.
static_assert(std::size(rootKeyItems) == std::size(ParameterTable::rootNoteItems));
// A caption list of a different length from the engine's list stops the build.
static_assert(std::size(scaleItems) == std::size(ParameterTable::scaleItems));
static_assert(std::size(rhythmClockItems) == std::size(ParameterTable::rhythmClockItems));
static_assert(std::size(octaveRangeItems) == std::size(ParameterTable::octaveRangeItems));
static_assert(std::size(directionItems) == std::size(ParameterTable::directionItems));
static_assert(std::size(patchSourceItems) == std::size(ParameterTable::patchSourceItems));

// The count comes from the array's type, so no list can be read past its end. Ids start at 1
// because a JUCE ComboBox keeps id 0 for no selection: the four rhythm clock captions get ids 1 to
// 4.
template <size_t count>
void addChoiceItems(juce::ComboBox& box, const char* const (&captions)[count])
{
    for (size_t choice = 0; choice < count; ++choice)
        box.addItem(captions[choice], (int)choice + 1);
}

// The destinations are captioned with their host names in capitals, except the master volume,
// which keeps its knob's caption.
juce::String patchDestinationCaption(int destination)
{
    // The destination indexes patchDestinationItems unchecked, so callers pass only 0 up to the
    // table's size minus one.
    if (destination == PatchDestination::masterVolume)
        return "MASTER VOL";
    return juce::String(ParameterTable::patchDestinationItems[destination]).toUpperCase();
}

// The state is set without notification, so no onClick runs and nothing reaches the processor;
// adding the toggle to the editor is left to the caller.
void setupToggle(juce::ToggleButton& toggle, const juce::String& text, bool state)
{
    toggle.setButtonText(text);
    toggle.setToggleState(state, juce::dontSendNotification);
}

using parameterControls::indexedId;
using parameterControls::setHomeOf;
using parameterControls::setRangeOf;
} // namespace

void QDVostrelAudioProcessorEditor::setupControls()
{
    setupPresetBar();
    setupRootAndScale();
    setupOscillatorControls(0);
    setupOscillatorControls(1);
    setupFilterAndEnvelopeControls();
    setupTransportControls();
    setupSequencerLengthAndDirection();
    setupStepColumns();
    // The ACTIVE captions start on step 1 as fixed text; nothing here reads the engine's current
    // step.
    setupCaptionLabel(seq1ActiveLabel, "SEQ 1 ACTIVE: 1");
    setupCaptionLabel(seq2ActiveLabel, "SEQ 2 ACTIVE: 1");
    setupRhythmColumns();
    setupPatchBay();
    buildLfoSection();
    // Connected last, after every setValue and setSelectedId above, so no starting value can run a
    // callback and be pushed back into the processor.
    connectControlCallbacks();

    // Pulses from before the window opened light no LED.
    for (int rhythm = 0; rhythm < 8; ++rhythm)
        lastRhythmPulseCounts[(size_t)rhythm] = processorRef.getRhythmPulseCount(rhythm);
}

// Only looks and tooltips: what the preset box and buttons do is connected in
// connectPresetBarCallbacks, called from connectControlCallbacks. With id 0 selected the box shows
// its placeholder text, which RESET ALL sets to show the patch no longer matches a preset.
void QDVostrelAudioProcessorEditor::setupPresetBar()
{
    userPresetBox.setTextWhenNothingSelected("USER PRESETS");
    addAndMakeVisible(userPresetBox);

    // The members are references, so each entry works on the editor's own button.
    const struct
    {
        juce::TextButton& button;
        const char* tooltip;
    } buttons[] = {
        {previousPresetButton, "Previous user preset"},
        {nextPresetButton, "Next user preset"},
        {savePresetButton,
         "Save/overwrite the selected user preset. If no preset is selected, opens Save As."},
        {saveAsPresetButton, "Save the current TALVORN patch under a new preset name"},
        {deletePresetButton, "Delete selected user preset"},
    };
    for (const auto& entry : buttons)
    {
        entry.button.setTooltip(entry.tooltip);
        addAndMakeVisible(entry.button);
    }
}

void QDVostrelAudioProcessorEditor::setupRootAndScale()
{
    addChoiceItems(rootKeyBox, rootKeyItems);
    rootKeyBox.setTooltip("ROOT KEY - double-click to reset to C");
    // Id 1 is the first item, C, which is choice 0 of rootKeyItems.
    rootKeyBox.doubleClickReturnId = 1;
    // The engine stores root 0 to 11; plus one gives the item id, and the box's callback subtracts
    // it again.
    rootKeyBox.setSelectedId(processorRef.getScaleRoot() + 1, juce::dontSendNotification);
    addAndMakeVisible(rootKeyBox);
    setupCaptionLabel(rootKeyLabel, "ROOT");

    addChoiceItems(scaleBox, scaleItems);
    scaleBox.setSelectedId(processorRef.getQuantizeMode() + 1, juce::dontSendNotification);
    addAndMakeVisible(scaleBox);
    setupCaptionLabel(scaleLabel, "SCALE");
}

// vco 0 picks every VCO 1 member and 1 every VCO 2 member; the same index goes to the getters and
// into the parameter id.
void QDVostrelAudioProcessorEditor::setupOscillatorControls(int vco)
{
    const bool first = vco == 0;
    auto& waveBox = first ? vco1WaveBox : vco2WaveBox;
    fillWaveBox(waveBox);
    waveBox.setSelectedId(processorRef.getVcoWave(vco) + 1, juce::dontSendNotification);
    setupCaptionLabel(first ? vco1WaveLabel : vco2WaveLabel, "WAVE");

    // Chooses which knob setup a row gets; the division rows hold whole numbers, read as int and
    // widened to double.
    enum class Style
    {
        tune,
        level,
        division
    };
    const struct
    {
        juce::Slider& knob;
        juce::Label& caption;
        const char* text;
        Style style;
        double value;
        const char* idSuffix; // of "vco1" or "vco2"
    } knobs[] = {
        {first ? vco1TuneSlider : vco2TuneSlider, first ? vco1TuneLabel : vco2TuneLabel, "TUNE", Style::tune,
         processorRef.getVcoTune(vco), "_tune"},
        {first ? vco1LevelSlider : vco2LevelSlider, first ? vco1LevelLabel : vco2LevelLabel, "VCO VOL",
         Style::level, processorRef.getVcoMainLevel(vco), "_main"},
        {first ? vco1Sub1DivSlider : vco2Sub1DivSlider, first ? vco1Sub1DivLabel : vco2Sub1DivLabel,
         "SUB1 DIV", Style::division, (double)processorRef.getVcoSubDivision(vco, 0), "_sub1_div"},
        {first ? vco1Sub1LevelSlider : vco2Sub1LevelSlider, first ? vco1Sub1LevelLabel : vco2Sub1LevelLabel,
         "SUB1 VOL", Style::level, processorRef.getVcoSubLevel(vco, 0), "_sub1_level"},
        {first ? vco1Sub2DivSlider : vco2Sub2DivSlider, first ? vco1Sub2DivLabel : vco2Sub2DivLabel,
         "SUB2 DIV", Style::division, (double)processorRef.getVcoSubDivision(vco, 1), "_sub2_div"},
        {first ? vco1Sub2LevelSlider : vco2Sub2LevelSlider, first ? vco1Sub2LevelLabel : vco2Sub2LevelLabel,
         "SUB2 VOL", Style::level, processorRef.getVcoSubLevel(vco, 1), "_sub2_level"},
    };
    // For each row the kind's setup runs first, then the home value, the engine's value and the
    // caption.
    for (const auto& entry : knobs)
    {
        if (entry.style == Style::tune)
            setupTuneKnob(entry.knob);
        else if (entry.style == Style::level)
            setupLevelKnob(entry.knob);
        else
            setupDivisionKnob(entry.knob);
        setHomeOf(entry.knob, indexedId("vco", vco, entry.idSuffix));
        entry.knob.setValue(entry.value, juce::dontSendNotification);
        setupCaptionLabel(entry.caption, entry.text);
    }
}

void QDVostrelAudioProcessorEditor::setupFilterAndEnvelopeControls()
{
    setupFilterKnob(cutoffSlider);
    // Both directions are set, so typed text is read back through valueTexts as well as shown
    // through it.
    cutoffSlider.textFromValueFunction = [](double hz) { return valueTexts::cutoffTextFromValue(hz); };
    cutoffSlider.valueFromTextFunction = [](const juce::String& text)
    { return valueTexts::cutoffValueFromText(text); };
    // The parameter's ends, with a logarithmic travel of the knob's own instead of its skew.
    const auto& cutoff = ParameterTable::row("filter_cutoff").range;
    // The three functions replace JUCE's linear mapping between the 0 to 1 knob position and
    // hertz, and snap values.
    cutoffSlider.setNormalisableRange(
        juce::NormalisableRange<double>(cutoff.minimum, cutoff.maximum, valueTexts::logRangeFrom0To1,
                                        valueTexts::logRangeTo0To1, valueTexts::logRangeSnap));
    // 300 pixels of drag cover the whole range.
    cutoffSlider.setMouseDragSensitivity(300);
    setHomeOf(cutoffSlider, "filter_cutoff");
    // JUCE's Slider limits setValue to its current range, so the range is set first; in the other
    // order a value outside the default range would be cut.
    cutoffSlider.setValue(processorRef.getFilterCutoff(), juce::dontSendNotification);
    setupCaptionLabel(cutoffLabel, "CUTOFF");

    // One formatter shared by resonance and drive; neither sets valueFromTextFunction, so typed
    // text goes through the slider's default parsing.
    const auto twoDecimals = [](double value) { return valueTexts::twoDecimalsTextFromValue(value); };
    setupFilterKnob(resonanceSlider);
    resonanceSlider.textFromValueFunction = twoDecimals;
    setRangeOf(resonanceSlider, ParameterTable::row("filter_resonance").range);
    setHomeOf(resonanceSlider, "filter_resonance");
    resonanceSlider.setValue(processorRef.getFilterResonance(), juce::dontSendNotification);
    setupCaptionLabel(resonanceLabel, "RESONANCE");

    setupFilterKnob(driveSlider);
    driveSlider.textFromValueFunction = twoDecimals;
    setRangeOf(driveSlider, ParameterTable::row("filter_drive").range);
    setHomeOf(driveSlider, "filter_drive");
    driveSlider.setValue(processorRef.getFilterDrive(), juce::dontSendNotification);
    setupCaptionLabel(driveLabel, "DRIVE");

    setupWideKnob(vcfEgAmountSlider);
    setRangeOf(vcfEgAmountSlider, ParameterTable::row("vcf_eg_amount").range);
    setHomeOf(vcfEgAmountSlider, "vcf_eg_amount");
    vcfEgAmountSlider.setValue(processorRef.getVcfEgAmount(), juce::dontSendNotification);
    setupCaptionLabel(vcfEgAmountLabel, "VCF EG AMT");

    // The values are read from the processor when the array is built, before any knob in it is set
    // up.
    const struct
    {
        juce::Slider& knob;
        juce::Label& caption;
        const char* text;
        const char* id;
        double value;
    } envelopeTimes[] = {
        {vcfAttackSlider, vcfAttackLabel, "VCF ATTACK", "vcf_attack", processorRef.getVcfAttack()},
        {vcfDecaySlider, vcfDecayLabel, "VCF DECAY", "vcf_decay", processorRef.getVcfDecay()},
        {vcaAttackSlider, vcaAttackLabel, "VCA ATTACK", "vca_attack", processorRef.getVcaAttack()},
        {vcaDecaySlider, vcaDecayLabel, "VCA DECAY", "vca_decay", processorRef.getVcaDecay()},
    };
    for (const auto& entry : envelopeTimes)
    {
        setupWideKnob(entry.knob);
        entry.knob.textFromValueFunction = [](double seconds)
        { return valueTexts::envTimeTextFromValue(seconds); };
        entry.knob.valueFromTextFunction = [](const juce::String& text)
        { return valueTexts::envTimeValueFromText(text); };
        // Short times get most of the travel: the parameter's skew centre (one second) sits at the middle.
        const auto& range = ParameterTable::row(entry.id).range;
        setRangeOf(entry.knob, range);
        // JUCE computes this skew from the range already set, so setRangeOf must come first;
        // called before it, the skew would be worked out against the wrong ends.
        entry.knob.setSkewFactorFromMidPoint(range.skewCentre);
        // 420 pixels of drag cover the whole range.
        entry.knob.setMouseDragSensitivity(420);
        setHomeOf(entry.knob, entry.id);
        entry.knob.setValue(entry.value, juce::dontSendNotification);
        setupCaptionLabel(entry.caption, entry.text);
    }

    setupLevelKnob(masterVolumeSlider);
    setHomeOf(masterVolumeSlider, "master_volume");
    masterVolumeSlider.setValue(processorRef.getMasterVolume(), juce::dontSendNotification);
    setupCaptionLabel(masterVolumeLabel, "MASTER VOL");
}

void QDVostrelAudioProcessorEditor::setupTransportControls()
{
    setupToggle(dawSyncToggle, "DAW SYNC", processorRef.getDawSync());
    addAndMakeVisible(dawSyncToggle);
    setupCaptionLabel(hostStatusLabel, "HOST: --");

    playButton.setButtonText("PLAY");
    // Clicking flips the state before onClick runs, so the callback reads the new state.
    playButton.setClickingTogglesState(true);
    playButton.setToggleState(processorRef.getManualPlay(), juce::dontSendNotification);
    addAndMakeVisible(playButton);

    resetAllButton.setButtonText("RESET ALL");
    resetAllButton.setTooltip(
        "Reset all synth/sequencer/rhythm/Patch Bay controls to INIT. DAW Sync mode is preserved.");
    addAndMakeVisible(resetAllButton);

    // Both info buttons look alike and open the same message.
    for (auto* info : {&seq1InfoButton, &seq2InfoButton})
    {
        info->setButtonText("i");
        info->setTooltip("SEQ step fine control");
        info->setColour(juce::TextButton::buttonColourId, juce::Colour(0xff146ebe));
        info->setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        addAndMakeVisible(*info);
    }

    // An invisible drag strip under the tempo number; the number itself lies in front of it.
    tempoDragSlider.setSliderStyle(juce::Slider::LinearVertical);
    // No text box: the tempo number label in front shows the value instead.
    tempoDragSlider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    // With all three colours transparent only the label shows, while the slider still takes the
    // drags forwarded to it.
    for (auto colour :
         {juce::Slider::backgroundColourId, juce::Slider::trackColourId, juce::Slider::thumbColourId})
        tempoDragSlider.setColour(colour, juce::Colours::transparentBlack);
    tempoDragSlider.pixelsPerUnit = 4.0;
    // The parameter's range and steps, travelled linearly rather than with its skew.
    setRangeOf(tempoDragSlider, ParameterTable::row("manual_tempo").range);
    setHomeOf(tempoDragSlider, "manual_tempo");
    // The range comes first so the engine's tempo is not clipped to the slider's default range.
    tempoDragSlider.setValue(processorRef.getManualTempo(), juce::dontSendNotification);
    addAndMakeVisible(tempoDragSlider);

    tempoValueLabel.setJustificationType(juce::Justification::centred);
    tempoValueLabel.setFont(juce::Font(28.0f, juce::Font::bold));
    tempoValueLabel.setColour(juce::Label::textColourId, juce::Colour(0xffd3d3d3));
    tempoValueLabel.setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    tempoValueLabel.setColour(juce::Label::outlineColourId, juce::Colours::transparentBlack);
    // Editable on single and double click; typed text reaches the drag slider through the label's
    // onTextChange.
    tempoValueLabel.setEditable(true, true);
    // The label shows a whole BPM, 120.4 as "120", while the slider keeps the exact value.
    tempoValueLabel.setText(juce::String(juce::roundToInt(processorRef.getManualTempo())),
                            juce::dontSendNotification);
    addAndMakeVisible(tempoValueLabel);

    tempoUpButton.setPointsDown(0);
    tempoUpButton.setTooltip("Tempo +1 BPM");
    addAndMakeVisible(tempoUpButton);
    tempoDownButton.setPointsDown(1);
    tempoDownButton.setTooltip("Tempo -1 BPM");
    addAndMakeVisible(tempoDownButton);

    addChoiceItems(rhythmClockBox, rhythmClockItems);
    rhythmClockBox.setTooltip("Global rhythm clock. 1x: RHYTHM /1 = 1/16 note. /2, /4 and /8 slow all eight "
                              "rhythms together.");
    // The engine stores the divider rather than the choice, so the id comes through valueTexts
    // instead of adding one.
    rhythmClockBox.setSelectedId(valueTexts::rhythmClockIdFromDivider(processorRef.getRhythmClockDivider()),
                                 juce::dontSendNotification);
    addAndMakeVisible(rhythmClockBox);
    setupCaptionLabel(rhythmClockLabel, "RHY CLOCK");

    addChoiceItems(seqOctaveRangeBox, octaveRangeItems);
    seqOctaveRangeBox.setSelectedId(processorRef.getSeqOctaveRange() + 1, juce::dontSendNotification);
    addAndMakeVisible(seqOctaveRangeBox);
    setupCaptionLabel(seqOctaveRangeLabel, "SEQ OCT");

    const struct
    {
        juce::ToggleButton& toggle;
        const char* text;
        int seq, target;
    } assignments[] = {
        {seq1OscToggle, "VCO 1", 0, 0}, {seq1Sub1Toggle, "SUB 1", 0, 1}, {seq1Sub2Toggle, "SUB 2", 0, 2},
        {seq2OscToggle, "VCO 2", 1, 0}, {seq2Sub1Toggle, "SUB 1", 1, 1}, {seq2Sub2Toggle, "SUB 2", 1, 2},
    };
    // seq and target are the indices setSeqAssign takes: target 0 is the oscillator, 1 and 2 the
    // sub-oscillators, as the callbacks' ids name them.
    for (const auto& entry : assignments)
    {
        setupToggle(entry.toggle, entry.text, processorRef.getSeqAssign(entry.seq, entry.target));
        addAndMakeVisible(entry.toggle);
    }

    setupToggle(vco2FollowsSeq1Toggle, "SYNC TO SEQ1", processorRef.getVco2FollowsSeq1());
    vco2FollowsSeq1Toggle.setTooltip("VCO2 ignores its own SEQ2 assign and follows VCO1/SEQ1 pitch instead, "
                                     "freeing SEQ2 for Patch Bay modulation only.");
    addAndMakeVisible(vco2FollowsSeq1Toggle);
}

void QDVostrelAudioProcessorEditor::setupSequencerLengthAndDirection()
{
    // The length boxes' ids are the lengths themselves.
    for (auto* box : {&seq1LengthBox, &seq2LengthBox})
        for (int length = 1; length <= 8; ++length)
            box->addItem(juce::String(length), length);
    // The engine's length is the id itself, with no plus one; the callback reads it back with
    // offset 0.
    seq1LengthBox.setSelectedId(processorRef.getSeqLength(0), juce::dontSendNotification);
    addAndMakeVisible(seq1LengthBox);
    setupCaptionLabel(seq1LengthLabel, "LENGTH");
    seq2LengthBox.setSelectedId(processorRef.getSeqLength(1), juce::dontSendNotification);
    addAndMakeVisible(seq2LengthBox);
    setupCaptionLabel(seq2LengthLabel, "LENGTH");

    addChoiceItems(seq1DirectionBox, directionItems);
    addChoiceItems(seq2DirectionBox, directionItems);
    seq1DirectionBox.setSelectedId(processorRef.getSeqDirection(0) + 1, juce::dontSendNotification);
    addAndMakeVisible(seq1DirectionBox);
    setupCaptionLabel(seq1DirectionLabel, "DIR");
    seq2DirectionBox.setSelectedId(processorRef.getSeqDirection(1) + 1, juce::dontSendNotification);
    addAndMakeVisible(seq2DirectionBox);
    setupCaptionLabel(seq2DirectionLabel, "DIR");
}

void QDVostrelAudioProcessorEditor::setupStepColumns()
{
    // Steps outside, sequencers inside: each step's SEQ 1 controls, then its SEQ 2 controls, then
    // both step LEDs are added, which sets their front-to-back order.
    for (int step = 0; step < 8; ++step)
    {
        const auto i = (size_t)step;
        const juce::String caption = "STEP " + juce::String(step + 1);
        for (int seq = 0; seq < 2; ++seq)
        {
            const bool first = seq == 0;
            auto& knob = (first ? seq1StepSliders : seq2StepSliders)[i];
            auto& up = (first ? seq1OctaveUpButtons : seq2OctaveUpButtons)[i];
            auto& down = (first ? seq1OctaveDownButtons : seq2OctaveDownButtons)[i];
            auto& octave = (first ? seq1OctaveLabels : seq2OctaveLabels)[i];

            setupStepKnob(knob);
            setHomeOf(knob, indexedId(first ? "seq1_step" : "seq2_step", step));
            // The step value is set as the engine holds it; snapping to the semitone grid happens
            // only in the knob's callback.
            knob.setValue(processorRef.getSeqStepValue(seq, step), juce::dontSendNotification);
            setupCaptionLabel((first ? seq1StepLabels : seq2StepLabels)[i], caption);

            up.setPointsDown(0);
            down.setPointsDown(1);
            setupOctaveValueLabel(octave);
            // The label shows the engine's octave; the arrows' callbacks also count from the
            // engine, not from this text.
            octave.setText(formatStepOctave(processorRef.getSeqStepOctave(seq, step)),
                           juce::dontSendNotification);
            up.setTooltip(caption + " octave up");
            down.setTooltip(caption + " octave down");
            addAndMakeVisible(up);
            addAndMakeVisible(octave);
            addAndMakeVisible(down);
        }
        addAndMakeVisible(seq1StepLeds[i]);
        addAndMakeVisible(seq2StepLeds[i]);
    }
}

void QDVostrelAudioProcessorEditor::setupRhythmColumns()
{
    for (int rhythm = 0; rhythm < 8; ++rhythm)
    {
        const auto r = (size_t)rhythm;
        auto& division = rhythmDivisionSliders[r];
        setupDivisionKnob(division);
        setHomeOf(division, indexedId("rhythm", rhythm, "_division"));
        division.setValue(processorRef.getRhythmDivision(rhythm), juce::dontSendNotification);
        setupCaptionLabel(rhythmLabels[r], "RHYTHM " + juce::String(rhythm + 1));
        addAndMakeVisible(rhythmLeds[r]);

        // Index 0 is SEQ 1 and 1 is SEQ 2, the same indices the callbacks pass to setRhythmToSeq.
        setupToggle(rhythmToSeq1Toggles[r], "SEQ 1", processorRef.getRhythmToSeq(rhythm, 0));
        addAndMakeVisible(rhythmToSeq1Toggles[r]);
        setupToggle(rhythmToSeq2Toggles[r], "SEQ 2", processorRef.getRhythmToSeq(rhythm, 1));
        addAndMakeVisible(rhythmToSeq2Toggles[r]);
        setupToggle(rhythmOctaveToggles[r], "OCT", processorRef.getRhythmOctave(rhythm));
        rhythmOctaveToggles[r].setTooltip("On this RHYTHM pulse, latch the current SEQ1/SEQ2 STEP OCT "
                                          "values. STEP OCT does nothing by itself.");
        addAndMakeVisible(rhythmOctaveToggles[r]);
    }
}

void QDVostrelAudioProcessorEditor::setupPatchBay()
{
    setupCaptionLabel(patchBayTitleLabel, "8 ROUTES   |   SOURCE -> DESTINATION   |   BIPOLAR AMOUNT");
    for (int route = 0; route < 8; ++route)
    {
        const auto k = (size_t)route;
        auto& source = patchSourceBoxes[k];
        // Each route's box gets its own copy of the same eighteen captions.
        addChoiceItems(source, patchSourceItems);
        source.setTooltip("Patch source. SEQ1 CV / SEQ2 CV output the current sequencer step as bipolar "
                          "modulation (-1..+1).");
        // The engine's source plus one gives the id, so choice 0, OFF, is id 1.
        source.setSelectedId(processorRef.getPatchSource(route) + 1, juce::dontSendNotification);
        addAndMakeVisible(source);

        auto& destination = patchDestinationBoxes[k];
        // The count comes straight from the engine's table, so no local caption list has to be
        // kept the same length.
        for (int choice = 0; choice < (int)std::size(ParameterTable::patchDestinationItems); ++choice)
            destination.addItem(patchDestinationCaption(choice), choice + 1);
        destination.setTooltip("Patch destination. SEQ1/2 STEP 1..8 modulate individual note steps; VCF/VCA "
                               "ATTACK/DECAY modulate envelope times; RHYTHM 1..8 DIV modulate the clock "
                               "dividers /1../16.");
        destination.setSelectedId(processorRef.getPatchDestination(route) + 1, juce::dontSendNotification);
        addAndMakeVisible(destination);

        auto& amount = patchAmountSliders[k];
        amount.setSliderStyle(juce::Slider::LinearHorizontal);
        amount.setTextBoxStyle(juce::Slider::TextBoxRight, false, 58, 20);
        const auto amountId = indexedId("patch", route, "_amount");
        // Range before value, so the engine's amount is not clipped to a default range.
        setRangeOf(amount, ParameterTable::row(amountId).range);
        amount.setTooltip("CV amount -1.00..+1.00. EVENT destinations fire on LOW->HIGH when SOURCE x AMOUNT "
                          "reaches +0.50; use +1.00 for RHYTHM/GATE.");
        setHomeOf(amount, amountId);
        amount.setValue(processorRef.getPatchAmount(route), juce::dontSendNotification);
        addAndMakeVisible(amount);
    }
}
