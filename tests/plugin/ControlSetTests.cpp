/*
 * Checks that opening the plugin editor leaves the patch untouched and that its controls match the
 * processor. It checks the values each control shows, the items in each combo box, captions,
 * tooltips, double-click values and the order in which children are stacked. Each test gets a
 * fresh fixture. Any processor values are set before open(), so the checks see what the editor
 * shows the moment it opens. Controls are reached through QDEditorTestAccess member pointers
 * applied with `.*`. Captions have no members of their own, so caption() finds them by scanning
 * the content component's children for label text.
 */
#include "EditorControlAccess.h"

#include <functional>
#include <vector>

using Access = QDEditorTestAccess;

namespace
{
// A fresh processor per test. Because folders is declared first, it is constructed before the
// processor and destroyed after it.
class ControlSet : public ::testing::Test
{
protected:
    // The returned editor is owned by the caller and dies when that pointer goes out of scope. The
    // processor is a fixture member, so it outlives every editor a test opens.
    std::unique_ptr<QDVostrelAudioProcessorEditor> open() { return openEditorWithoutTimer(processor); }

    ScopedTestFolders folders;
    QDVostrelAudioProcessor processor;
};

// Every control and caption the tests look up is a child of this component, so its child list
// gives both lookup by text and stacking order.
juce::Component& contentOf(QDVostrelAudioProcessorEditor& editor)
{
    return editor.*Access::contentComponent;
}

// The caption labels are found as a person finds them: by their text, in construction order.
juce::Label* caption(QDVostrelAudioProcessorEditor& editor, const juce::String& text, int occurrence = 0)
{
    // Only labels whose text matches reach the post-decrement, because && short-circuits. With
    // occurrence 1 and two "WAVE" labels, the first makes 1 == 0 false and leaves 0, and the
    // second matches and is returned.
    for (auto* child : contentOf(editor).getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            if (label->getText() == text && occurrence-- == 0)
                return label;
    // Records a non-fatal failure so the test carries on. Callers that check with EXPECT_NE then
    // see the null, but the stacking test dereferences the result directly.
    ADD_FAILURE() << "no caption " << text;
    return nullptr;
}

juce::String tooltipOf(juce::Component& component)
{
    // A component that is not a TooltipClient yields a text no expectation uses, so it fails even
    // where an empty tooltip "" is expected.
    auto* client = dynamic_cast<juce::TooltipClient*>(&component);
    return client != nullptr ? client->getTooltip() : juce::String("(no tooltip client)");
}

juce::MemoryBlock stateOf(QDVostrelAudioProcessor& processor)
{
    // Serialises the processor's whole saved state so two snapshots can be compared byte for byte.
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    return state;
}
} // namespace

TEST_F(ControlSet, OpeningTheWindowChangesNothingInThePatch)
{
    // Values away from the defaults, so that any write made while the editor is built would alter
    // the serialised bytes.
    processor.setFilterCutoff(1234.5f);
    processor.setSeqStepValue(0, 3, 0.3f); // off the semitone grid: the window must not snap it
    processor.setRhythmClockDivider(4);
    const auto before = stateOf(processor);

    // Created before the editor, so it records any parameter change the editor's construction
    // sends to the host.
    ParameterRecorder host(processor);
    const auto editor = open();
    // gtest streams the failure message only when the check fails, so front() is reached only when
    // events is non-empty.
    EXPECT_TRUE(host.events.empty()) << host.events.size() << " parameter events, the first for "
                                     << host.events.front().id;
    // MemoryBlock equality compares size and bytes, so a rounded or snapped value anywhere in the
    // state fails here.
    EXPECT_EQ(stateOf(processor), before);
}

TEST_F(ControlSet, EveryControlStartsFromTheEngineValue)
{
    // An engine index N is shown as combo item id N+1. Root 11 is item 12 "B", quantize 0 is
    // "OFF", and VCO wave 1 is item 2.
    processor.setScaleRoot(11);
    processor.setQuantizeMode(0);
    processor.setVcoWave(0, 1);
    processor.setVcoTune(1, -5.0f);
    // VCO2 (index 1) sub 2 (index 1) is set to 13, which the VCO2 SUB2 DIV slider must show.
    processor.setVcoSubDivision(1, 1, 13);
    processor.setFilterCutoff(440.0f);
    processor.setVcaDecay(2.5f);
    processor.setDawSync(false);
    processor.setManualPlay(true);
    // The tempo label shows "98" while the drag slider shows 99, so the two read the same 98.5
    // differently.
    processor.setManualTempo(98.5f);
    processor.setSeqOctaveRange(2);
    processor.setSeqAssign(1, 2, true);
    processor.setVco2FollowsSeq1(true);
    processor.setSeqLength(0, 1);
    processor.setSeqLength(1, 8);
    processor.setSeqDirection(1, 2);
    processor.setSeqStepValue(1, 5, -0.75f);
    // Stored straight into the atomic rather than through setSeqStepOctave, so only the editor
    // decides how to show it; the texts table expects "-2".
    processor.seq1StepOctave[2].store(-7); // beyond the range the engine keeps: shown at its end
    // A positive octave must be shown with its sign, "+1". Step 8 of SEQ2 is left untouched and
    // must read "0".
    processor.setSeqStepOctave(1, 6, 1);
    processor.setRhythmDivision(7, 16);
    processor.setRhythmToSeq(4, 1, true);
    processor.setRhythmOctave(6, true);
    // Source index 17 becomes item 18 "LFO 2", and destination index 55 becomes item 56 "LFO 2
    // RATE". Route 1 is never set and must show "OFF".
    processor.setPatchSource(5, 17);
    processor.setPatchDestination(5, 55);
    processor.setPatchAmount(5, -0.42f);
    processor.setLfoRate(1, 0.77f);
    processor.setLfoSync(1, true);
    processor.setLfoWave(1, 2);

    const auto editor = open();
    auto& e = *editor;

    // Each shown text is read once, when the array is built right after open. The name only labels
    // a failure.
    const struct
    {
        const char* name;
        juce::String shown, expected;
    } texts[] = {
        {"ROOT", (e.*Access::rootKeyBox).getText(), "B"},
        {"SCALE", (e.*Access::scaleBox).getText(), "OFF"},
        {"VCO1 WAVE", (e.*Access::vco1WaveBox).getText(), "PULSE / SUB SAW PWM"},
        {"SEQ OCT", (e.*Access::seqOctaveRangeBox).getText(), "+/- 5 OCT"},
        {"SEQ1 LENGTH", (e.*Access::seq1LengthBox).getText(), "1"},
        {"SEQ2 LENGTH", (e.*Access::seq2LengthBox).getText(), "8"},
        {"SEQ2 DIR", (e.*Access::seq2DirectionBox).getText(), "PENDULUM"},
        {"tempo", (e.*Access::tempoValueLabel).getText(), "98"},
        {"SEQ1 STEP 3 octave", (e.*Access::seq1OctaveLabels)[2].getText(), "-2"},
        {"SEQ2 STEP 7 octave", (e.*Access::seq2OctaveLabels)[6].getText(), "+1"},
        {"SEQ2 STEP 8 octave", (e.*Access::seq2OctaveLabels)[7].getText(), "0"},
        {"route 6 source", (e.*Access::patchSourceBoxes)[5].getText(), "LFO 2"},
        {"route 6 destination", (e.*Access::patchDestinationBoxes)[5].getText(), "LFO 2 RATE"},
        {"route 1 source", (e.*Access::patchSourceBoxes)[0].getText(), "OFF"},
        {"LFO 2 wave", (e.*Access::lfoWaveBoxes)[1].getText(), "SAW DOWN"},
        {"host status", (e.*Access::hostStatusLabel).getText(), "HOST: --"},
        {"SEQ 2 active", (e.*Access::seq2ActiveLabel).getText(), "SEQ 2 ACTIVE: 1"},
    };
    // EXPECT rather than ASSERT, so every mismatch in the table is reported, not just the first.
    for (const auto& t : texts)
        EXPECT_EQ(t.shown, t.expected) << t.name;

    // Entries never set above, such as RHYTHM 1 SEQ 1, SEQ1 VCO 1 and LFO 1 SYNC, check the
    // processor's starting values.
    const struct
    {
        const char* name;
        juce::Button& button;
        bool on;
    } toggles[] = {
        {"DAW SYNC", e.*Access::dawSyncToggle, false},
        {"PLAY", e.*Access::playButton, true},
        {"SEQ2 SUB 2", e.*Access::seq2Sub2Toggle, true},
        {"SEQ1 VCO 1", e.*Access::seq1OscToggle, true},
        {"SYNC TO SEQ1", e.*Access::vco2FollowsSeq1Toggle, true},
        {"RHYTHM 5 SEQ 2", (e.*Access::rhythmToSeq2Toggles)[4], true},
        {"RHYTHM 1 SEQ 1", (e.*Access::rhythmToSeq1Toggles)[0], true},
        {"RHYTHM 7 OCT", (e.*Access::rhythmOctaveToggles)[6], true},
        {"LFO 2 SYNC", (e.*Access::lfoSyncToggles)[1], true},
        {"LFO 1 SYNC", (e.*Access::lfoSyncToggles)[0], false},
    };
    for (const auto& t : toggles)
        EXPECT_EQ(t.button.getToggleState(), t.on) << t.name;
    // PLAY must latch on a click rather than act as a momentary button, or its toggle state would
    // not persist.
    EXPECT_TRUE((e.*Access::playButton).getClickingTogglesState());

    // The slider table holds references into the editor, which stays alive until the end of the
    // test.
    const struct
    {
        const char* name;
        juce::Slider& slider;
        double value;
    } sliders[] = {
        {"VCO2 TUNE", e.*Access::vco2TuneSlider, -5.0},
        {"VCO2 SUB2 DIV", e.*Access::vco2Sub2DivSlider, 13.0},
        {"CUTOFF", e.*Access::cutoffSlider, 440.0},
        {"VCA DECAY", e.*Access::vcaDecaySlider, 2.5},
        {"tempo", e.*Access::tempoDragSlider, 99.0}, // the slider's interval of 1 rounds 98.5 up
        {"SEQ2 STEP 6", (e.*Access::seq2StepSliders)[5], -0.75},
        {"RHYTHM 8", (e.*Access::rhythmDivisionSliders)[7], 16.0},
        {"route 6 amount", (e.*Access::patchAmountSliders)[5], -0.42},
        {"LFO 2 RATE", (e.*Access::lfoRateSliders)[1], 0.77},
    };
    for (const auto& s : sliders)
        EXPECT_NEAR(s.slider.getValue(), s.value, 1e-6) << s.name;
}

// Each pass builds a new editor from the processor's current divider. A divider of 4 must show
// "/4", which is item 3.
TEST_F(ControlSet, RhythmClockBoxShowsTheDivider)
{
    const struct
    {
        int divider;
        const char* item;
    } cases[] = {{1, "1x"}, {2, "/2"}, {4, "/4"}, {8, "/8"}};
    for (const auto& c : cases)
    {
        processor.setRhythmClockDivider(c.divider);
        // The temporary editor lives until the end of this full-expression, so reading the box
        // through it is valid. It is destroyed before the next divider is set.
        EXPECT_EQ((open().get()->*Access::rhythmClockBox).getText(), c.item);
    }
}

// Checks each box's item count, that ids run 1..count in index order, and a sample of item texts
// per box.
TEST_F(ControlSet, ChoiceBoxesCarryTheEditorsCaptions)
{
    const auto editor = open();
    auto& e = *editor;

    // An id paired with the text expected at that id. The texts are a sample, not the full list.
    struct Item
    {
        int id;
        const char* text;
    };
    const struct
    {
        const char* name;
        juce::ComboBox& box;
        int count;
        std::vector<Item> items;
    } boxes[] = {
        {"ROOT", e.*Access::rootKeyBox, 12, {{1, "C"}, {4, "Eb"}, {7, "F#"}, {11, "Bb"}, {12, "B"}}},
        {"SCALE", e.*Access::scaleBox, 8, {{1, "OFF"}, {2, "CHROMATIC"}, {8, "MIXOLYDIAN"}}},
        {"WAVE", e.*Access::vco2WaveBox, 3, {{1, "SQUARE"}, {2, "PULSE / SUB SAW PWM"}, {3, "SAW"}}},
        {"RHY CLOCK", e.*Access::rhythmClockBox, 4, {{1, "1x"}, {2, "/2"}, {3, "/4"}, {4, "/8"}}},
        {"SEQ OCT", e.*Access::seqOctaveRangeBox, 3, {{1, "+/- 1 OCT"}, {2, "+/- 2 OCT"}, {3, "+/- 5 OCT"}}},
        {"LENGTH", e.*Access::seq2LengthBox, 8, {{1, "1"}, {3, "3"}, {8, "8"}}},
        {"DIR",
         e.*Access::seq1DirectionBox,
         4,
         {{1, "FORWARD"}, {2, "REVERSE"}, {3, "PENDULUM"}, {4, "RANDOM"}}},
        {"LFO WAVE", (e.*Access::lfoWaveBoxes)[0], 3, {{1, "SINE"}, {2, "SAW UP"}, {3, "SAW DOWN"}}},
        {"SOURCE",
         (e.*Access::patchSourceBoxes)[7],
         18,
         {{1, "OFF"},
          {2, "SEQ1 CV"},
          {5, "RHYTHM 1"},
          {9, "VCA EG"},
          {11, "KEYTRACK"},
          {16, "RHYTHM 8"},
          {18, "LFO 2"}}},
        {"DESTINATION",
         (e.*Access::patchDestinationBoxes)[0],
         56,
         {{1, "OFF"},
          {4, "VCO1 SUB1 DIV"},
          {11, "VCF EG AMOUNT"},
          {12, "MASTER VOL"},
          {21, "TRIGGER"},
          {26, "SEQ2 STEP"},
          {27, "SEQ1 STEP 1"},
          {42, "SEQ2 STEP 8"},
          {46, "VCA DECAY"},
          {47, "RHYTHM 1 DIV"},
          {54, "RHYTHM 8 DIV"},
          {56, "LFO 2 RATE"}}},
    };
    // SCOPED_TRACE attaches the box name to every failure inside this iteration.
    for (const auto& b : boxes)
    {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(b.box.getNumItems(), b.count);
        // Ids must equal index + 1. That lets getItemText(id - 1) below read the item with that
        // id; for example, ROOT id 4 is index 3, "Eb".
        for (int index = 0; index < b.box.getNumItems(); ++index)
            EXPECT_EQ(b.box.getItemId(index), index + 1) << "ids count from 1 in order";
        for (const auto& item : b.items)
            EXPECT_EQ(b.box.getItemText(item.id - 1), item.text) << item.id;
    }
    // The preset box starts with nothing selected and shows this placeholder text.
    EXPECT_EQ((e.*Access::userPresetBox).getTextWhenNothingSelected(), "USER PRESETS");
}

// An empty expected tooltip means the control is a TooltipClient with no text; tooltipOf tells
// that apart from a control that isn't a client.
TEST_F(ControlSet, CaptionsTextsAndTooltipsOfEveryFamily)
{
    const auto editor = open();
    auto& e = *editor;

    const struct
    {
        const char* name;
        juce::Component* component;
        const char* tooltip;
    } tips[] = {
        {"ROOT", &(e.*Access::rootKeyBox), "ROOT KEY - double-click to reset to C"},
        {"SCALE", &(e.*Access::scaleBox), ""},
        {"RESET ALL", &(e.*Access::resetAllButton),
         "Reset all synth/sequencer/rhythm/Patch Bay controls to INIT. DAW Sync mode is preserved."},
        {"i", &(e.*Access::seq2InfoButton), "SEQ step fine control"},
        {"tempo up", &(e.*Access::tempoUpButton), "Tempo +1 BPM"},
        {"tempo down", &(e.*Access::tempoDownButton), "Tempo -1 BPM"},
        {"tempo number", &(e.*Access::tempoValueLabel), ""},
        {"DAW SYNC", &(e.*Access::dawSyncToggle), ""},
        {"RHY CLOCK", &(e.*Access::rhythmClockBox),
         "Global rhythm clock. 1x: RHYTHM /1 = 1/16 note. /2, /4 and /8 slow all eight rhythms together."},
        {"SEQ OCT", &(e.*Access::seqOctaveRangeBox), ""},
        {"SYNC TO SEQ1", &(e.*Access::vco2FollowsSeq1Toggle),
         "VCO2 ignores its own SEQ2 assign and follows VCO1/SEQ1 pitch instead, freeing SEQ2 for Patch Bay "
         "modulation only."},
        {"step knob", &(e.*Access::seq2StepSliders)[6], "Drag: full range | SHIFT + drag: fine 1 semitone"},
        {"step octave up", &(e.*Access::seq1OctaveUpButtons)[2], "STEP 3 octave up"},
        {"step octave down", &(e.*Access::seq2OctaveDownButtons)[7], "STEP 8 octave down"},
        {"rhythm division", &(e.*Access::rhythmDivisionSliders)[0], ""},
        {"rhythm OCT", &(e.*Access::rhythmOctaveToggles)[3],
         "On this RHYTHM pulse, latch the current SEQ1/SEQ2 STEP OCT values. STEP OCT does nothing by "
         "itself."},
        {"source", &(e.*Access::patchSourceBoxes)[2],
         "Patch source. SEQ1 CV / SEQ2 CV output the current sequencer step as bipolar modulation (-1..+1)."},
        {"destination", &(e.*Access::patchDestinationBoxes)[6],
         "Patch destination. SEQ1/2 STEP 1..8 modulate individual note steps; VCF/VCA ATTACK/DECAY modulate "
         "envelope times; RHYTHM 1..8 DIV modulate the clock dividers /1../16."},
        {"amount", &(e.*Access::patchAmountSliders)[4],
         "CV amount -1.00..+1.00. EVENT destinations fire on LOW->HIGH when SOURCE x AMOUNT reaches +0.50; "
         "use "
         "+1.00 for RHYTHM/GATE."},
        {"LFO rate", &(e.*Access::lfoRateSliders)[1],
         "LFO rate. FREE: 0.02 Hz - 20 Hz. SYNC: musical divisions from 4 BAR to 1/32, including triplets."},
        {"LFO SYNC", &(e.*Access::lfoSyncToggles)[0], "Lock this LFO to the host tempo grid."},
        {"LFO wave", &(e.*Access::lfoWaveBoxes)[0], ""},
        {"CUTOFF", &(e.*Access::cutoffSlider), ""},
    };
    // Compares every entry, naming the control on failure.
    for (const auto& t : tips)
        EXPECT_EQ(tooltipOf(*t.component), t.tooltip) << t.name;

    // The button texts are checked exactly, across both sequencers, a rhythm row and an LFO.
    const struct
    {
        juce::Button& button;
        const char* text;
    } buttons[] = {
        {e.*Access::dawSyncToggle, "DAW SYNC"},
        {e.*Access::playButton, "PLAY"},
        {e.*Access::resetAllButton, "RESET ALL"},
        {e.*Access::seq1InfoButton, "i"},
        {e.*Access::seq1OscToggle, "VCO 1"},
        {e.*Access::seq2OscToggle, "VCO 2"},
        {e.*Access::seq2Sub1Toggle, "SUB 1"},
        {e.*Access::seq1Sub2Toggle, "SUB 2"},
        {e.*Access::vco2FollowsSeq1Toggle, "SYNC TO SEQ1"},
        {(e.*Access::rhythmToSeq1Toggles)[5], "SEQ 1"},
        {(e.*Access::rhythmToSeq2Toggles)[5], "SEQ 2"},
        {(e.*Access::rhythmOctaveToggles)[5], "OCT"},
        {(e.*Access::lfoSyncToggles)[1], "SYNC"},
    };
    for (const auto& b : buttons)
        EXPECT_EQ(b.button.getButtonText(), b.text);
    // Both info buttons must carry the same fill colour and the same text colour.
    for (auto* info : {&(e.*Access::seq1InfoButton), &(e.*Access::seq2InfoButton)})
    {
        EXPECT_EQ(info->findColour(juce::TextButton::buttonColourId), juce::Colour(0xff146ebe));
        EXPECT_EQ(info->findColour(juce::TextButton::textColourOffId), juce::Colour(0xffffffff));
    }

    // Captions, in the order they are built; repeated captions belong to the later blocks.
    for (const char* text : {"ROOT",
                             "SCALE",
                             "WAVE",
                             "TUNE",
                             "VCO VOL",
                             "SUB1 DIV",
                             "SUB1 VOL",
                             "SUB2 DIV",
                             "SUB2 VOL",
                             "CUTOFF",
                             "RESONANCE",
                             "DRIVE",
                             "VCF EG AMT",
                             "VCF ATTACK",
                             "VCF DECAY",
                             "VCA ATTACK",
                             "VCA DECAY",
                             "MASTER VOL",
                             "RHY CLOCK",
                             "SEQ OCT",
                             "LENGTH",
                             "DIR",
                             "STEP 1",
                             "STEP 8",
                             "SEQ 1 ACTIVE: 1",
                             "RHYTHM 1",
                             "RHYTHM 8",
                             "DUAL LFO",
                             "LFO 1",
                             "LFO 2",
                             "8 ROUTES   |   SOURCE -> DESTINATION   |   BIPOLAR AMOUNT"})
        EXPECT_NE(caption(e, text), nullptr) << text;
    // Same-text captions are found in construction order, so occurrence 1 is the later block's:
    // VCO2's WAVE and SEQ2's STEP 8 and LENGTH.
    EXPECT_NE(caption(e, "WAVE", 1), nullptr) << "VCO2's";
    EXPECT_NE(caption(e, "STEP 8", 1), nullptr) << "SEQ2's";
    EXPECT_NE(caption(e, "LENGTH", 1), nullptr) << "SEQ2's";

    // The tempo number is large, bold and editable by a click; the step octaves are bold 15 and
    // ignore the mouse.
    auto& tempo = e.*Access::tempoValueLabel;
    // Editable on both single and double click, so one click opens the editor.
    EXPECT_TRUE(tempo.isEditableOnSingleClick());
    EXPECT_TRUE(tempo.isEditableOnDoubleClick());
    EXPECT_TRUE(tempo.getFont().isBold());
    EXPECT_FLOAT_EQ(tempo.getFont().getHeight(), 28.0f);
    EXPECT_EQ(tempo.findColour(juce::Label::textColourId), juce::Colour(0xffd3d3d3));
    auto& octave = (e.*Access::seq2OctaveLabels)[4];
    EXPECT_TRUE(octave.getFont().isBold());
    EXPECT_FLOAT_EQ(octave.getFont().getHeight(), 15.0f);
    EXPECT_EQ(octave.findColour(juce::Label::textColourId), juce::Colour(0xffe6f0f2));
    // Both start true, so only getInterceptsMouseClicks writing false can pass the two checks
    // below.
    bool takesClicks = true, childrenTakeClicks = true;
    octave.getInterceptsMouseClicks(takesClicks, childrenTakeClicks);
    EXPECT_FALSE(takesClicks);
    EXPECT_FALSE(childrenTakeClicks);
}

TEST_F(ControlSet, DoubleClickRestoresTheInitialPatch)
{
    // A second, independent processor reset to the init patch. Expected home values are read from
    // it rather than written as numbers; the later checks pin two of them absolutely.
    QDVostrelAudioProcessor init;
    // The init processor's values must be in place before the table below reads its getters.
    init.resetToInitPatch();

    const auto editor = open();
    auto& e = *editor;
    const struct
    {
        const char* name;
        juce::Slider& slider;
        // Integer getters are cast to double to match getDoubleClickReturnValue. The 1e-6
        // tolerance absorbs the float-to-double widening.
        double home;
    } cases[] = {
        {"VCO1 TUNE", e.*Access::vco1TuneSlider, init.getVcoTune(0)},
        {"VCO2 VOL", e.*Access::vco2LevelSlider, init.getVcoMainLevel(1)},
        {"VCO1 SUB1 DIV", e.*Access::vco1Sub1DivSlider, (double)init.getVcoSubDivision(0, 0)},
        {"VCO2 SUB2 DIV", e.*Access::vco2Sub2DivSlider, (double)init.getVcoSubDivision(1, 1)},
        {"VCO1 SUB2 VOL", e.*Access::vco1Sub2LevelSlider, init.getVcoSubLevel(0, 1)},
        {"CUTOFF", e.*Access::cutoffSlider, init.getFilterCutoff()},
        {"RESONANCE", e.*Access::resonanceSlider, init.getFilterResonance()},
        {"DRIVE", e.*Access::driveSlider, init.getFilterDrive()},
        {"VCF EG AMT", e.*Access::vcfEgAmountSlider, init.getVcfEgAmount()},
        {"VCF ATTACK", e.*Access::vcfAttackSlider, init.getVcfAttack()},
        {"VCF DECAY", e.*Access::vcfDecaySlider, init.getVcfDecay()},
        {"VCA ATTACK", e.*Access::vcaAttackSlider, init.getVcaAttack()},
        {"VCA DECAY", e.*Access::vcaDecaySlider, init.getVcaDecay()},
        {"MASTER VOL", e.*Access::masterVolumeSlider, init.getMasterVolume()},
        {"tempo", e.*Access::tempoDragSlider, init.getManualTempo()},
        {"SEQ1 STEP 2", (e.*Access::seq1StepSliders)[1], init.getSeqStepValue(0, 1)},
        {"SEQ2 STEP 8", (e.*Access::seq2StepSliders)[7], init.getSeqStepValue(1, 7)},
        {"RHYTHM 1", (e.*Access::rhythmDivisionSliders)[0], (double)init.getRhythmDivision(0)},
        {"RHYTHM 4", (e.*Access::rhythmDivisionSliders)[3], (double)init.getRhythmDivision(3)},
        {"RHYTHM 8", (e.*Access::rhythmDivisionSliders)[7], (double)init.getRhythmDivision(7)},
        {"route 3 amount", (e.*Access::patchAmountSliders)[2], init.getPatchAmount(2)},
        {"LFO 1 RATE", (e.*Access::lfoRateSliders)[0], init.getLfoRate(0)},
        {"LFO 2 RATE", (e.*Access::lfoRateSliders)[1], init.getLfoRate(1)},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(c.slider.isDoubleClickReturnEnabled()) << c.name;
        EXPECT_NEAR(c.slider.getDoubleClickReturnValue(), c.home, 1e-6) << c.name;
    }
    // Pins cutoff's init value at 602, which the click checks below rely on.
    EXPECT_DOUBLE_EQ((e.*Access::cutoffSlider).getDoubleClickReturnValue(), 602.0);
    EXPECT_DOUBLE_EQ((e.*Access::rhythmDivisionSliders)[7].getDoubleClickReturnValue(), 11.0);

    // A double-click, and an ALT-click, reach the engine through the knob's callback.
    auto& cutoff = e.*Access::cutoffSlider;
    // The same point serves as both position and press position, so neither click contains any
    // drag distance.
    const juce::Point<float> centre(43.0f, 40.0f);
    const struct
    {
        const char* name;
        std::function<void()> click;
    } clicks[] = {
        {"double-click", [&] { cutoff.mouseDoubleClick(mouseEventAt(cutoff, centre, centre, {}, 2)); }},
        {"ALT-click",
         [&]
         {
             // ALT is held with the left button on the press. On the release, only ALT remains, as
             // on a real button-up.
             const juce::ModifierKeys altLeft(juce::ModifierKeys::altModifier |
                                              juce::ModifierKeys::leftButtonModifier);
             cutoff.mouseDown(mouseEventAt(cutoff, centre, centre, altLeft));
             cutoff.mouseUp(mouseEventAt(cutoff, centre, centre, juce::ModifierKeys::altModifier));
         }},
    };
    for (const auto& c : clicks)
    {
        // Moves the knob away first and sends the change synchronously. The ASSERT confirms it
        // reached the processor, so 602 afterwards can only come from the click.
        cutoff.setValue(5000.0, juce::sendNotificationSync);
        ASSERT_FLOAT_EQ(processor.getFilterCutoff(), 5000.0f);
        c.click();
        // The knob and the engine are both checked: the value must pass through the slider's
        // callback into the processor.
        EXPECT_DOUBLE_EQ(cutoff.getValue(), 602.0) << c.name;
        EXPECT_FLOAT_EQ(processor.getFilterCutoff(), 602.0f) << c.name;
    }
}

TEST_F(ControlSet, LaterControlsLieInFrontOfEarlierOnes)
{
    const auto editor = open();
    auto& e = *editor;
    // In JUCE a later child is painted above an earlier one, so a child's index is its layer.
    const auto& layers = contentOf(e).getChildren();
    const auto layer = [&layers](juce::Component& component) { return layers.indexOf(&component); };

    // The preset box was added first, so it lies beneath everything else.
    EXPECT_EQ(layer(e.*Access::userPresetBox), 0);

    // The tempo arrows over the number over its drag strip.
    EXPECT_EQ(layer(e.*Access::tempoValueLabel), layer(e.*Access::tempoDragSlider) + 1);
    EXPECT_EQ(layer(e.*Access::tempoUpButton), layer(e.*Access::tempoValueLabel) + 1);
    EXPECT_EQ(layer(e.*Access::tempoDownButton), layer(e.*Access::tempoUpButton) + 1);

    // Each caption right after its knob.
    EXPECT_EQ(layer(*caption(e, "CUTOFF")), layer(e.*Access::cutoffSlider) + 1);
    EXPECT_EQ(layer(*caption(e, "SUB2 VOL", 1)), layer(e.*Access::vco2Sub2LevelSlider) + 1);
    EXPECT_EQ(layer(*caption(e, "RHYTHM 8")), layer((e.*Access::rhythmDivisionSliders)[7]) + 1);

    // One step column: SEQ1's knob, caption, up arrow, octave, down arrow; SEQ2's; both LEDs.
    for (size_t step : {size_t(0), size_t(5)})
    {
        // The twelve parts of one step column must sit at consecutive indices, in this order.
        juce::Component* const column[] = {&(e.*Access::seq1StepSliders)[step],
                                           caption(e, "STEP " + juce::String(step + 1), 0),
                                           &(e.*Access::seq1OctaveUpButtons)[step],
                                           &(e.*Access::seq1OctaveLabels)[step],
                                           &(e.*Access::seq1OctaveDownButtons)[step],
                                           &(e.*Access::seq2StepSliders)[step],
                                           caption(e, "STEP " + juce::String(step + 1), 1),
                                           &(e.*Access::seq2OctaveUpButtons)[step],
                                           &(e.*Access::seq2OctaveLabels)[step],
                                           &(e.*Access::seq2OctaveDownButtons)[step],
                                           &(e.*Access::seq1StepLeds)[step],
                                           &(e.*Access::seq2StepLeds)[step]};
        // Part p must sit at the base index plus p. Steps 1 and 6 are sampled.
        for (size_t part = 1; part < std::size(column); ++part)
            EXPECT_EQ(layer(*column[part]), layer(*column[0]) + (int)part)
                << "step " << step << " part " << part;
    }

    // Section order: transport before the lengths, steps, rhythms, routes and LFOs; LFO 2 last.
    EXPECT_LT(layer(e.*Access::vco2FollowsSeq1Toggle), layer(e.*Access::seq1LengthBox));
    EXPECT_LT(layer(e.*Access::seq2DirectionBox), layer((e.*Access::seq1StepSliders)[0]));
    EXPECT_LT(layer((e.*Access::seq2StepLeds)[7]), layer(e.*Access::seq1ActiveLabel));
    EXPECT_LT(layer(e.*Access::seq2ActiveLabel), layer((e.*Access::rhythmDivisionSliders)[0]));
    EXPECT_LT(layer((e.*Access::rhythmOctaveToggles)[7]), layer((e.*Access::patchSourceBoxes)[0]));
    EXPECT_LT(layer((e.*Access::patchAmountSliders)[7]), layer(*caption(e, "DUAL LFO")));
    // LFO 2's LED must be third from last, leaving exactly two children above it.
    EXPECT_EQ(layer((e.*Access::lfoLeds)[1]), layers.size() - 3) << "before the two pictures";
}
