/*
 * Tests the plugin editor's control callbacks by driving its private controls and checking the
 * processor and host afterwards. The gtest fixture sets one engine value, pushes the engine to the
 * parameters and opens an editor with no running timer. Each test reaches controls through the
 * member pointers in QDEditorTestAccess (A::...) and changes them with setValue/setSelectedId,
 * clicks, typing or hand-built mouse events. It then checks three things: the engine getter, the
 * host parameter read through hostValueOf, and the events a ParameterRecorder collects while it is
 * alive. Recorders are created after any preparation, so they count only the action under test.
 */
#include "EditorControlAccess.h"

#include <cmath>
#include <functional>

namespace
{
using A = QDEditorTestAccess;
using Editor = QDVostrelAudioProcessorEditor;
using Processor = QDVostrelAudioProcessor;

// Fixture shared by every test below; gtest builds a fresh instance per test, so no control or
// engine state carries from one test to the next.
class ControlCallbacks : public ::testing::Test
{
protected:
    // Runs before each test body. The engine value is set and copied to the parameters before the
    // editor opens, so the controls are built from a state where both agree. A null editor is a
    // fatal failure, and gtest then skips the test body.
    void SetUp() override
    {
        // A few values away from their double-click homes, so that a double-click changes them.
        processor.setLfoRate(0, 0.2f);
        processor.pushEngineToParameters();
        // Opened without its timer, so no periodic refresh can run between an action and its
        // checks; tests that need a tick call timerCallback() themselves.
        editor = openEditorWithoutTimer(processor);
        ASSERT_NE(editor, nullptr);
    }

    // Declared first, so it is constructed before the processor and destroyed after it.
    ScopedTestFolders folders;
    Processor processor;
    // Declared last, so members are destroyed in reverse order and the editor goes before the
    // processor it was opened on.
    std::unique_ptr<Editor> editor;
};

// Tolerance is absolute for small values and relative for large ones: an expected 0.25 allows
// 1e-4, while an expected 2500 allows 0.25, so Hz and BPM values are not held to a precision meant
// for unit ranges.
void expectNearScaled(double actual, double expected, const juce::String& what)
{
    EXPECT_NEAR(actual, expected, 1.0e-4 * juce::jmax(1.0, std::abs(expected))) << what;
}

// Delivers only the double-click event at the slider's centre, with no press or release before it.
void doubleClick(juce::Slider& slider)
{
    const juce::Point<float> centre(slider.getWidth() * 0.5f, slider.getHeight() * 0.5f);
    juce::Component& component = slider;
    // Called through a Component reference, so the call dispatches virtually to the slider's own
    // override; the position and the press point are both the centre, and 2 is passed as the click
    // count.
    component.mouseDoubleClick(mouseEventAt(slider, centre, centre, {}, 2));
}

// One table-driven test over every kind of control: each change must update the engine, set the
// parameter, and send exactly one begin/value/end gesture to the host.
TEST_F(ControlCallbacks, EveryControlFamilyStoresTheEngineValueAndSetsItsParameterInOneGesture)
{
    // Synchronous notification makes each control run its callback inside setValue/setSelectedId,
    // so the checks right after the change already see its effects.
    constexpr auto sync = juce::sendNotificationSync;
    struct Case
    {
        const char* what;
        // Performs the change on the editor; lambdas that use sync capture it by value with [=].
        std::function<void(Editor&)> change;
        const char* id;
        // Can differ from engineValue: the rhythm clock sends the item's index (2) while the
        // engine stores the divider (4).
        float hostValue; // what the host receives, in the parameter's own units
        // Reads the engine's own copy, independent of the host parameter.
        std::function<double(const Processor&)> engine;
        double engineValue;
    };
    // Most combo boxes have ids one above the value sent, so ROOT id 4 sends 3 and PATCH 7 id 18
    // sends 17. VCO1 WAVE id 1 sends 0, and the length boxes use the length itself. The expected
    // values also show the starting state each click toggles from: DAW sync starts on, PLAY starts
    // off, and SEQ2's VCO 2 assignment starts on. The LFO 1 double-click returns to 0.56, away
    // from the 0.2 set up before the editor opened.
    const Case cases[] = {
        {"ROOT Eb", [=](Editor& e) { (e.*A::rootKeyBox).setSelectedId(4, sync); }, "scale_root", 3,
         [](const Processor& p) { return p.getScaleRoot(); }, 3},
        {"SCALE MAJOR", [=](Editor& e) { (e.*A::scaleBox).setSelectedId(3, sync); }, "quantize_mode", 2,
         [](const Processor& p) { return p.getQuantizeMode(); }, 2},
        {"VCO1 WAVE SQUARE", [=](Editor& e) { (e.*A::vco1WaveBox).setSelectedId(1, sync); }, "vco1_wave", 0,
         [](const Processor& p) { return p.getVcoWave(0); }, 0},
        {"VCO2 WAVE PULSE", [=](Editor& e) { (e.*A::vco2WaveBox).setSelectedId(2, sync); }, "vco2_wave", 1,
         [](const Processor& p) { return p.getVcoWave(1); }, 1},
        {"VCO2 TUNE", [=](Editor& e) { (e.*A::vco2TuneSlider).setValue(-5.0, sync); }, "vco2_tune", -5,
         [](const Processor& p) { return p.getVcoTune(1); }, -5},
        {"VCO1 VOL", [=](Editor& e) { (e.*A::vco1LevelSlider).setValue(0.25, sync); }, "vco1_main", 0.25f,
         [](const Processor& p) { return p.getVcoMainLevel(0); }, 0.25},
        {"VCO2 SUB2 VOL", [=](Editor& e) { (e.*A::vco2Sub2LevelSlider).setValue(0.75, sync); },
         "vco2_sub2_level", 0.75f, [](const Processor& p) { return p.getVcoSubLevel(1, 1); }, 0.75},
        // Only the digits of typed text count: "2.5" reads as 25, which the knob holds at /16.
        {"VCO1 SUB1 DIV typed", [](Editor& e) { typeIntoValueBox(e.*A::vco1Sub1DivSlider, "2.5"); },
         "vco1_sub1_div", 16, [](const Processor& p) { return p.getVcoSubDivision(0, 0); }, 16},
        {"VCO2 SUB2 DIV", [=](Editor& e) { (e.*A::vco2Sub2DivSlider).setValue(9.0, sync); }, "vco2_sub2_div",
         9, [](const Processor& p) { return p.getVcoSubDivision(1, 1); }, 9},
        {"CUTOFF", [=](Editor& e) { (e.*A::cutoffSlider).setValue(2500.0, sync); }, "filter_cutoff", 2500,
         [](const Processor& p) { return p.getFilterCutoff(); }, 2500},
        {"RESONANCE", [=](Editor& e) { (e.*A::resonanceSlider).setValue(0.4, sync); }, "filter_resonance",
         0.4f, [](const Processor& p) { return p.getFilterResonance(); }, 0.4},
        {"DRIVE", [=](Editor& e) { (e.*A::driveSlider).setValue(3.1, sync); }, "filter_drive", 3.1f,
         [](const Processor& p) { return p.getFilterDrive(); }, 3.1},
        {"VCF EG AMT", [=](Editor& e) { (e.*A::vcfEgAmountSlider).setValue(-0.35, sync); }, "vcf_eg_amount",
         -0.35f, [](const Processor& p) { return p.getVcfEgAmount(); }, -0.35},
        {"VCF ATTACK", [=](Editor& e) { (e.*A::vcfAttackSlider).setValue(0.25, sync); }, "vcf_attack", 0.25f,
         [](const Processor& p) { return p.getVcfAttack(); }, 0.25},
        {"VCF DECAY", [=](Editor& e) { (e.*A::vcfDecaySlider).setValue(1.5, sync); }, "vcf_decay", 1.5f,
         [](const Processor& p) { return p.getVcfDecay(); }, 1.5},
        {"VCA ATTACK", [=](Editor& e) { (e.*A::vcaAttackSlider).setValue(0.02, sync); }, "vca_attack", 0.02f,
         [](const Processor& p) { return p.getVcaAttack(); }, 0.02},
        {"VCA DECAY", [=](Editor& e) { (e.*A::vcaDecaySlider).setValue(2.0, sync); }, "vca_decay", 2,
         [](const Processor& p) { return p.getVcaDecay(); }, 2},
        {"MASTER VOL", [=](Editor& e) { (e.*A::masterVolumeSlider).setValue(0.8, sync); }, "master_volume",
         0.8f, [](const Processor& p) { return p.getMasterVolume(); }, 0.8},
        {"DAW SYNC off", [](Editor& e) { clickButton(e.*A::dawSyncToggle); }, "daw_sync", 0,
         [](const Processor& p) { return p.getDawSync(); }, 0},
        {"PLAY on", [](Editor& e) { clickButton(e.*A::playButton); }, "manual_play", 1,
         [](const Processor& p) { return p.getManualPlay(); }, 1},
        {"tempo", [=](Editor& e) { (e.*A::tempoDragSlider).setValue(140.0, sync); }, "manual_tempo", 140,
         [](const Processor& p) { return p.getManualTempo(); }, 140},
        // The clock box stores the divider but sends the item's index.
        {"RHY CLOCK /4", [=](Editor& e) { (e.*A::rhythmClockBox).setSelectedId(3, sync); },
         "rhythm_clock_div", 2, [](const Processor& p) { return p.getRhythmClockDivider(); }, 4},
        {"RHY CLOCK /8", [=](Editor& e) { (e.*A::rhythmClockBox).setSelectedId(4, sync); },
         "rhythm_clock_div", 3, [](const Processor& p) { return p.getRhythmClockDivider(); }, 8},
        {"SEQ OCT +/- 5", [=](Editor& e) { (e.*A::seqOctaveRangeBox).setSelectedId(3, sync); },
         "seq_octave_range", 2, [](const Processor& p) { return p.getSeqOctaveRange(); }, 2},
        {"SEQ1 SUB 1 on", [](Editor& e) { clickButton(e.*A::seq1Sub1Toggle); }, "seq1_assign_sub1", 1,
         [](const Processor& p) { return p.getSeqAssign(0, 1); }, 1},
        {"SEQ1 SUB 2 on", [](Editor& e) { clickButton(e.*A::seq1Sub2Toggle); }, "seq1_assign_sub2", 1,
         [](const Processor& p) { return p.getSeqAssign(0, 2); }, 1},
        {"SEQ2 VCO 2 off", [](Editor& e) { clickButton(e.*A::seq2OscToggle); }, "seq2_assign_osc", 0,
         [](const Processor& p) { return p.getSeqAssign(1, 0); }, 0},
        {"SYNC TO SEQ1 on", [](Editor& e) { clickButton(e.*A::vco2FollowsSeq1Toggle); }, "vco2_follows_seq1",
         1, [](const Processor& p) { return p.getVco2FollowsSeq1(); }, 1},
        // The length boxes' ids are the lengths themselves.
        {"SEQ1 LENGTH 3", [=](Editor& e) { (e.*A::seq1LengthBox).setSelectedId(3, sync); }, "seq1_length", 3,
         [](const Processor& p) { return p.getSeqLength(0); }, 3},
        {"SEQ2 DIR PENDULUM", [=](Editor& e) { (e.*A::seq2DirectionBox).setSelectedId(3, sync); },
         "seq2_direction", 2, [](const Processor& p) { return p.getSeqDirection(1); }, 2},
        {"SEQ2 STEP 5", [=](Editor& e) { (e.*A::seq2StepSliders)[4].setValue(0.5, sync); }, "seq2_step5",
         0.5f, [](const Processor& p) { return p.getSeqStepValue(1, 4); }, 0.5},
        {"SEQ1 STEP 3 octave up", [](Editor& e) { clickButton((e.*A::seq1OctaveUpButtons)[2]); },
         "seq1_step3_octave", 1, [](const Processor& p) { return p.getSeqStepOctave(0, 2); }, 1},
        {"SEQ2 STEP 8 octave down", [](Editor& e) { clickButton((e.*A::seq2OctaveDownButtons)[7]); },
         "seq2_step8_octave", -1, [](const Processor& p) { return p.getSeqStepOctave(1, 7); }, -1},
        {"RHYTHM 8 DIV", [=](Editor& e) { (e.*A::rhythmDivisionSliders)[7].setValue(13.0, sync); },
         "rhythm8_division", 13, [](const Processor& p) { return p.getRhythmDivision(7); }, 13},
        {"RHYTHM 1 SEQ 1 off", [](Editor& e) { clickButton((e.*A::rhythmToSeq1Toggles)[0]); },
         "rhythm1_to_seq1", 0, [](const Processor& p) { return p.getRhythmToSeq(0, 0); }, 0},
        {"RHYTHM 6 SEQ 2 on", [](Editor& e) { clickButton((e.*A::rhythmToSeq2Toggles)[5]); },
         "rhythm6_to_seq2", 1, [](const Processor& p) { return p.getRhythmToSeq(5, 1); }, 1},
        {"RHYTHM 2 OCT on", [](Editor& e) { clickButton((e.*A::rhythmOctaveToggles)[1]); }, "rhythm2_octave",
         1, [](const Processor& p) { return p.getRhythmOctave(1); }, 1},
        {"PATCH 7 SOURCE LFO 2", [=](Editor& e) { (e.*A::patchSourceBoxes)[6].setSelectedId(18, sync); },
         "patch7_source", 17, [](const Processor& p) { return p.getPatchSource(6); }, 17},
        {"PATCH 2 DESTINATION LFO 2 RATE",
         [=](Editor& e) { (e.*A::patchDestinationBoxes)[1].setSelectedId(56, sync); }, "patch2_destination",
         55, [](const Processor& p) { return p.getPatchDestination(1); }, 55},
        {"PATCH 4 AMOUNT", [=](Editor& e) { (e.*A::patchAmountSliders)[3].setValue(-0.5, sync); },
         "patch4_amount", -0.5f, [](const Processor& p) { return p.getPatchAmount(3); }, -0.5},
        {"LFO 2 RATE", [=](Editor& e) { (e.*A::lfoRateSliders)[1].setValue(0.75, sync); }, "lfo2_rate", 0.75f,
         [](const Processor& p) { return p.getLfoRate(1); }, 0.75},
        // A double-click goes through the same callback.
        {"LFO 1 RATE double-click", [](Editor& e) { doubleClick((e.*A::lfoRateSliders)[0]); }, "lfo1_rate",
         0.56f, [](const Processor& p) { return p.getLfoRate(0); }, 0.56},
        {"LFO 1 SYNC on", [](Editor& e) { clickButton((e.*A::lfoSyncToggles)[0]); }, "lfo1_sync", 1,
         [](const Processor& p) { return p.getLfoSync(0); }, 1},
        {"LFO 2 WAVE SAW DOWN", [=](Editor& e) { (e.*A::lfoWaveBoxes)[1].setSelectedId(3, sync); },
         "lfo2_wave", 2, [](const Processor& p) { return p.getLfoWave(1); }, 2},
    };

    // Cases run in order on the same editor and processor, so an earlier case's change is still in
    // place when a later one runs.
    for (const auto& c : cases)
    {
        // Tags every failure inside this iteration with the case's name.
        SCOPED_TRACE(c.what);
        // A new recorder per case, destroyed at the end of each iteration, so the event counts
        // below cover only this case's change.
        ParameterRecorder host(processor);
        c.change(*editor);

        // The engine and the host parameter are checked separately, so a callback that updates
        // only one of them fails here.
        expectNearScaled(c.engine(processor), c.engineValue, "engine value");
        expectNearScaled(hostValueOf(processor, c.id), c.hostValue, "host parameter");

        // One gesture around one value, and nothing sent for any other parameter.
        using Event = ParameterRecorder::Event;
        // ASSERT rather than EXPECT, because events[1] and events[2] are read next; a wrong count
        // ends the whole test, skipping the remaining cases.
        ASSERT_EQ(host.events.size(), 3u);
        EXPECT_EQ(host.events[0].kind, Event::gestureStart);
        EXPECT_EQ(host.events[1].kind, Event::valueChange);
        EXPECT_EQ(host.events[2].kind, Event::gestureEnd);
        // A shared id on all three events shows that no other parameter was touched by the change.
        for (const auto& event : host.events)
            EXPECT_EQ(event.id, c.id);
        // The value carried by the change event must equal what the host parameter now holds.
        expectNearScaled(host.events[1].value, c.hostValue, "value sent");
    }
}

// Step knobs snap to whole semitones of the current octave span, and the engine, host and knob
// text all get the snapped value.
TEST_F(ControlCallbacks, StepKnobsLandOnTheSemitoneGridOfTheOctaveRange)
{
    struct Case
    {
        int octaveRangeId; // SEQ OCT item: 1 = +/- 1 OCT, 2 = +/- 2, 3 = +/- 5
        double turnedTo;
        int semitones; // the nearest whole semitone, ties to even
        const char* text;
    };
    // The last two show rounding and range: 3/24 × 12 = 1.5 rounds to the even 2, and 1.0 × 24 =
    // 24 is already on the grid.
    const Case cases[] = {
        {2, 0.3, 7, "+7 st"},       // 0.3 x 24 = 7.2
        {1, 0.3, 4, "+4 st"},       // 0.3 x 12 = 3.6
        {3, -0.31, -19, "-19 st"},  // -0.31 x 60 = -18.6
        {1, 1.0 / 24.0, 0, "0 st"}, // half a semitone goes to the even neighbour
        {1, 3.0 / 24.0, 2, "+2 st"}, {2, 1.0, 24, "+24 st"},
    };
    // Unary * binds tighter than .*, so this reads (*editor).*member; the sixth knob is index 5,
    // which maps to getSeqStepValue(0, 5) and "seq1_step6".
    auto& knob = (*editor.*A::seq1StepSliders)[5];
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.turnedTo) + " at range id " + juce::String(c.octaveRangeId));
        (*editor.*A::seqOctaveRangeBox).setSelectedId(c.octaveRangeId, juce::sendNotificationSync);
        // Set silently so no callback or event fires, and to a value unlike every case's target,
        // so the notifying setValue below is a real change and its callback runs.
        knob.setValue(0.9, juce::dontSendNotification); // start off the grid, away from every case

        ParameterRecorder host(processor);
        knob.setValue(c.turnedTo, juce::sendNotificationSync);

        // Semitones in the whole span: id 1 gives 12, id 2 gives 24 and id 3 gives 60.
        const int span = 12 * (c.octaveRangeId == 1 ? 1 : c.octaveRangeId == 2 ? 2 : 5);
        // The grid point as a knob fraction, for example 7 / 24 ≈ 0.2917 for the first case.
        const float expected = (float)c.semitones / (float)span;
        // The knob itself moves to the snapped fraction, not only the engine's copy of it.
        EXPECT_FLOAT_EQ((float)knob.getValue(), expected) << "the knob jumps to the grid";
        // The knob's text is checked against the snapped value, so a sign or rounding slip in the
        // text shows here.
        EXPECT_EQ(knob.getTextFromValue(knob.getValue()), c.text);
        EXPECT_FLOAT_EQ(processor.getSeqStepValue(0, 5), expected);
        EXPECT_FLOAT_EQ(hostValueOf(processor, "seq1_step6"), expected);
        // The jump itself runs no second callback: one gesture for the step.
        EXPECT_EQ(host.events.size(), 3u);
    }
}

// The octave arrows step from the engine's current value and clamp to the range -2..+2.
TEST_F(ControlCallbacks, OctaveArrowsCountFromTheEngineAndStopAtTwo)
{
    auto& up = (*editor.*A::seq2OctaveUpButtons)[3];
    auto& down = (*editor.*A::seq2OctaveDownButtons)[3];
    auto& label = (*editor.*A::seq2OctaveLabels)[3];

    // The engine moved on (automation) while the label still shows 0: the arrow starts from 1.
    processor.setSeqStepOctave(1, 3, 1);
    // The engine holds 1, so one up click lands on 2 and the label follows.
    clickButton(up);
    EXPECT_EQ(processor.getSeqStepOctave(1, 3), 2);
    EXPECT_EQ(label.getText(), "+2");

    // At the top the arrow still sends +2 to the host, and the label stays.
    ParameterRecorder host(processor);
    // Already at +2: the engine stays clamped, yet one full gesture carrying 2 still reaches the
    // host.
    clickButton(up);
    EXPECT_EQ(processor.getSeqStepOctave(1, 3), 2);
    // ASSERT because events[1] is read next.
    ASSERT_EQ(host.events.size(), 3u);
    EXPECT_EQ(host.events[1].id, "seq2_step4_octave");
    EXPECT_FLOAT_EQ(host.events[1].value, 2.0f);
    EXPECT_EQ(label.getText(), "+2");

    // From +2, five downs go 1, 0, -1, -2 and then stay at -2, so the last click checks the lower
    // clamp.
    for (int click = 0; click < 5; ++click)
        clickButton(down);
    EXPECT_EQ(processor.getSeqStepOctave(1, 3), -2);
    // The host parameter ends at the clamped value as well.
    EXPECT_FLOAT_EQ(hostValueOf(processor, "seq2_step4_octave"), -2.0f);
    EXPECT_EQ(label.getText(), "-2");
}

// The tempo number's typing and its up/down arrows all set the tempo through the drag slider,
// which rounds and clamps.
TEST_F(ControlCallbacks, TempoNumberArrowsAndTypingGoThroughTheTempoSlider)
{
    auto& number = *editor.*A::tempoValueLabel;
    auto& slider = *editor.*A::tempoDragSlider;
    // Checks the engine, the host parameter and the number's text together after each step.
    const auto tempoIs = [&](float bpm, const char* text)
    {
        EXPECT_FLOAT_EQ(processor.getManualTempo(), bpm);
        EXPECT_FLOAT_EQ(hostValueOf(processor, "manual_tempo"), bpm);
        EXPECT_EQ(number.getText(), text);
    };

    // 140.6 becomes 141 because the slider works in whole BPM.
    typeInto(number, "140.6");
    tempoIs(141.0f, "141"); // the slider's whole-BPM interval rounds it
    // Each arrow moves the tempo by one BPM: 141 → 142, then two downs → 140.
    clickButton(*editor.*A::tempoUpButton);
    tempoIs(142.0f, "142");
    clickButton(*editor.*A::tempoDownButton);
    clickButton(*editor.*A::tempoDownButton);
    tempoIs(140.0f, "140");
    // Text with no number lands at 20, and an oversized number is clamped to 3000.
    typeInto(number, "abc");
    tempoIs(20.0f, "20");
    typeInto(number, "99999");
    tempoIs(3000.0f, "3000");

    // At the top an up arrow moves nothing, so nothing reaches the host.
    ParameterRecorder host(processor);
    // Already at 3000, the slider does not move, so no gesture starts; the octave arrows at their
    // limit behave differently and still send one.
    clickButton(*editor.*A::tempoUpButton);
    EXPECT_DOUBLE_EQ(slider.getValue(), 3000.0);
    EXPECT_TRUE(host.events.empty());
}

// A vertical drag on the tempo number changes the tempo through a separate mouse listener, while a
// plain click leaves the number editable as usual.
TEST_F(ControlCallbacks, DraggingTheTempoNumberMovesTheTempoAndAClickStillOpensIt)
{
    auto& number = *editor.*A::tempoValueLabel;
    // The listener that turns drags on the number into tempo changes; the test fails here if the
    // editor did not create one.
    auto* forwarder = (*editor.*A::tempoNumberDragForwarder).get();
    ASSERT_NE(forwarder, nullptr);
    // Positions below come from the number's width and height, which are zero until it is laid
    // out.
    ASSERT_FALSE(number.getBounds().isEmpty()) << "the number is laid out";

    // JUCE hands each mouse event to the component, then to its mouse listeners.
    juce::Component& numberComponent = number;
    // Calls the same MouseListener member first on the label through its Component base, then on
    // the forwarder, so both see each event in the order JUCE would deliver it.
    const auto deliver =
        [&](void (juce::MouseListener::*handler)(const juce::MouseEvent&), const juce::MouseEvent& e)
    {
        (numberComponent.*handler)(e);
        (forwarder->*handler)(e);
    };
    const juce::Point<float> press(number.getWidth() * 0.5f, number.getHeight() * 0.5f);
    // Moves the pointer by dy while keeping the press point fixed, so each drag is measured from
    // the press, not from the previous drag.
    const auto at = [&](float dy)
    { return mouseEventAt(number, press + juce::Point<float>(0.0f, dy), press); };

    // DAW sync off, as a musician setting a manual tempo has it; the first tick opens the controls.
    clickButton(*editor.*A::dawSyncToggle);
    // The editor runs no timer, so the tick is called by hand to bring the controls into the
    // sync-off state.
    editor->timerCallback();
    ASSERT_FALSE(processor.getDawSync());

    // Up 8 px is 2 BPM at 4 px per BPM; the number does not open after a drag.
    deliver(&juce::MouseListener::mouseDown, at(0.0f));
    // Starting from 120 BPM, 8 px up at 4 px per BPM gives 122.
    deliver(&juce::MouseListener::mouseDrag, at(-8.0f));
    EXPECT_FLOAT_EQ(processor.getManualTempo(), 122.0f);
    EXPECT_EQ(number.getText(), "122");
    // 20 px below the press, not below the previous drag, gives 120 − 5 = 115.
    deliver(&juce::MouseListener::mouseDrag, at(20.0f));
    EXPECT_FLOAT_EQ(processor.getManualTempo(), 115.0f);
    // By the release the host parameter also holds 115.
    deliver(&juce::MouseListener::mouseUp, at(20.0f));
    EXPECT_FLOAT_EQ(hostValueOf(processor, "manual_tempo"), 115.0f);
    EXPECT_FALSE(number.isBeingEdited());

    // A click without a drag leaves the tempo alone; the number, editable on a single click,
    // opens itself on that mouse-up (JUCE's label does, once the window is on screen).
    deliver(&juce::MouseListener::mouseDown, at(0.0f));
    // A press and release at the same point move no tempo.
    deliver(&juce::MouseListener::mouseUp, at(0.0f));
    EXPECT_FLOAT_EQ(processor.getManualTempo(), 115.0f);
    // Only the single-click editable flag can be checked, since the label opens its editor only
    // once the window is on screen.
    EXPECT_TRUE(number.isEditableOnSingleClick());

    // With DAW sync the host owns the tempo: a drag moves nothing.
    clickButton(*editor.*A::dawSyncToggle);
    // A tick is needed again to apply the sync-on state to the controls.
    editor->timerCallback();
    deliver(&juce::MouseListener::mouseDown, at(0.0f));
    // 40 px up would be +10 BPM without sync; with sync on, the tempo must stay at 115.
    deliver(&juce::MouseListener::mouseDrag, at(-40.0f));
    deliver(&juce::MouseListener::mouseUp, at(-40.0f));
    EXPECT_FLOAT_EQ(processor.getManualTempo(), 115.0f);
    EXPECT_FALSE(number.isBeingEdited());
}

// A double-click on the tempo slider sends 120 in one gesture, even though its first press lands
// where a plain press would move the value.
TEST_F(ControlCallbacks, ADoubleClickOnTheTempoSliderSendsOnly120InOneGesture)
{
    clickButton(*editor.*A::dawSyncToggle);
    // The manual tempo only applies with DAW sync off, and the tick applies that state to the
    // controls.
    editor->timerCallback();
    ASSERT_FALSE(processor.getDawSync());
    auto& slider = *editor.*A::tempoDragSlider;
    // Moved away from 120 first, so the double-click has something to change.
    slider.setValue(150.0, juce::sendNotificationSync);
    int dragStarts = 0, dragEnds = 0;
    // Counters on the drag notifications, to check that each start has a matching end.
    slider.onDragStart = [&] { ++dragStarts; };
    slider.onDragEnd = [&] { ++dragEnds; };
    ParameterRecorder host(processor);

    // A double-click as JUCE delivers it to the slider, near its top, where a press handled as a
    // plain slider's would first jump to about 3000 BPM.
    const juce::Point<float> top(slider.getWidth() * 0.5f, 2.0f);
    // Events at the slider's top edge, pressed with the left button; the click count separates the
    // first and second clicks.
    const auto event = [&](int clicks)
    { return mouseEventAt(slider, top, top, juce::ModifierKeys::leftButtonModifier, clicks); };
    // The full sequence JUCE sends for a double-click: a press and release counted as one click,
    // another counted as two, and then the double-click itself.
    slider.mouseDown(event(1));
    slider.mouseUp(event(1));
    slider.mouseDown(event(2));
    slider.mouseUp(event(2));
    slider.mouseDoubleClick(event(2));

    EXPECT_FLOAT_EQ(processor.getManualTempo(), 120.0f);
    EXPECT_EQ((*editor.*A::tempoValueLabel).getText(), "120");
    using Event = ParameterRecorder::Event;
    // Exactly three events shows that neither press sent a value taken from the pointer position.
    ASSERT_EQ(host.events.size(), 3u) << "one gesture around 120, no value of the pointer's";
    EXPECT_EQ(host.events[0].kind, Event::gestureStart);
    EXPECT_EQ(host.events[1].kind, Event::valueChange);
    EXPECT_FLOAT_EQ(host.events[1].value, 120.0f);
    EXPECT_EQ(host.events[2].kind, Event::gestureEnd);
    for (const auto& e : host.events)
        EXPECT_EQ(e.id, "manual_tempo");
    // One start and one end, so the drag begun by the presses is closed even though the
    // double-click set the value.
    EXPECT_EQ(dragStarts, 1);
    EXPECT_EQ(dragEnds, 1) << "every drag notification the slider begins, it ends";
}

// A hand that presses without moving: a click sends nothing, a double-click the home value once.
TEST_F(ControlCallbacks, APressWithoutTravelSendsNothingAndADoubleClickSendsTheHomeOnce)
{
    using Event = ParameterRecorder::Event;
    // Goes over every knob in the editor along with its parameter id, checking that a still press
    // is not a change.
    for (const auto& [id, knob] : knobsByParameter(*editor))
    {
        SCOPED_TRACE(id);
        auto& slider = *knob;
        // As the window opens (CUTOFF at 5000 Hz), or else away from home and, on a linear
        // slider, from the middle, where the presses land.
        const double home = slider.getDoubleClickReturnValue();
        // If the knob is at home, it is moved to 37 % of its length, and to 63 % if home is also
        // there, so the double-click below is a real change.
        if (slider.getValue() == home)
            slider.setValue(slider.proportionOfLengthToValue(0.37), juce::sendNotificationSync);
        if (slider.getValue() == home)
            slider.setValue(slider.proportionOfLengthToValue(0.63), juce::sendNotificationSync);
        const double before = slider.getValue();
        // A knob that cannot leave home would make the test meaningless, so this stops the test.
        ASSERT_NE(before, home);
        const juce::Point<float> middle(slider.getWidth() * 0.5f, slider.getHeight() * 0.5f);
        // Presses at the knob's middle with the left button; the click count tells the first and
        // second clicks apart.
        const auto press = [&](int clicks)
        { return mouseEventAt(slider, middle, middle, juce::ModifierKeys::leftButtonModifier, clicks); };
        juce::Component& component = slider;
        // Created after the knob was moved away from home, so only the presses below are counted.
        ParameterRecorder host(processor);

        // A press and release with no movement must leave the value alone and send no events at
        // all.
        component.mouseDown(press(1));
        component.mouseUp(press(1));
        EXPECT_EQ(slider.getValue(), before) << "a click moves nothing";
        EXPECT_TRUE(host.events.empty()) << "a click sends nothing";

        // The same sequence JUCE delivers for a double-click, ending with the double-click event.
        component.mouseDown(press(2));
        component.mouseUp(press(2));
        component.mouseDoubleClick(press(2));
        EXPECT_EQ(slider.getValue(), home);
        // ADD_FAILURE and continue instead of ASSERT, so one bad knob still lets every other knob
        // be checked.
        if (host.events.size() != 3u)
        {
            ADD_FAILURE() << "one gesture around the home, no value of the presses: " << host.events.size();
            continue;
        }
        EXPECT_EQ(host.events[0].kind, Event::gestureStart);
        EXPECT_EQ(host.events[1].kind, Event::valueChange);
        EXPECT_EQ(host.events[2].kind, Event::gestureEnd);
        for (const auto& event : host.events)
            EXPECT_EQ(event.id, id);
        // The single value sent is the knob's double-click home.
        expectNearScaled(host.events[1].value, home, "value sent");
    }
}

// Dragging still moves each value as a plain slider would, measuring the travel from the value at
// the press.
TEST_F(ControlCallbacks, ADragStillTravelsFromTheValueAtThePress)
{
    struct Case
    {
        const char* what;
        // A reference into the editor's own slider, so each case drives the live control.
        juce::Slider& slider;
        double start;
        juce::Point<float> travel;
        double expected;
    };
    // For CUTOFF, the 20..18000 Hz range spans 900×, so 30/300 = 0.1 of the travel multiplies by
    // 900^0.1 ≈ 1.974, giving about 9872 Hz from 5000.
    const Case cases[] = {
        // 30 px up of 300 px for the whole logarithmic travel over 20..18000 Hz: 900^0.1 times.
        {"CUTOFF 30 px up", *editor.*A::cutoffSlider, 5000.0, {0.0f, -30.0f}, 5000.0 * std::pow(900.0, 0.1)},
        // A linear slider follows the pointer, here past its ends.
        {"LFO 1 RATE past the left end", (*editor.*A::lfoRateSliders)[0], 0.2, {-400.0f, 0.0f}, 0.0},
        {"PATCH 3 AMOUNT past the right end", (*editor.*A::patchAmountSliders)[2], -0.5, {400.0f, 0.0f}, 1.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The start value goes through the callback, so the engine and parameter begin at it too.
        c.slider.setValue(c.start, juce::sendNotificationSync);
        const juce::Point<float> down(c.slider.getWidth() * 0.5f, c.slider.getHeight() * 0.5f);
        juce::Component& component = c.slider;
        // Press, drag and release, with the drag position offset by the travel from the fixed
        // press point.
        component.mouseDown(mouseEventAt(c.slider, down, down));
        component.mouseDrag(mouseEventAt(c.slider, down + c.travel, down));
        component.mouseUp(mouseEventAt(c.slider, down + c.travel, down));
        // The linear cases end at their range ends, 0 and 1, however far the pointer goes past
        // them.
        expectNearScaled(c.slider.getValue(), c.expected, "value");
    }
}

// Texts that depend on other engine state are rebuilt when that state changes, not only when the
// control's own value does.
TEST_F(ControlCallbacks, TextsThatFollowEngineStateAreRebuiltByTheirCallbacks)
{
    // SEQ OCT rewrites every step knob's semitones although no step value changes.
    auto& firstStep = (*editor.*A::seq1StepSliders)[0];
    auto& lastStep = (*editor.*A::seq2StepSliders)[7];
    // Fractions of the span: 0.5 and −1.0 give +30/−60 semitones at ±5 octaves, +12/−24 at ±2 and
    // +6/−12 at ±1.
    firstStep.setValue(0.5, juce::sendNotificationSync);
    lastStep.setValue(-1.0, juce::sendNotificationSync);
    const struct
    {
        int id;
        const char* first;
        const char* last;
    } ranges[] = {{3, "+30 st", "-60 st"}, {2, "+12 st", "-24 st"}, {1, "+6 st", "-12 st"}};
    for (const auto& range : ranges)
    {
        (*editor.*A::seqOctaveRangeBox).setSelectedId(range.id, juce::sendNotificationSync);
        // shownText is read straight after the range change, with no tick in between.
        EXPECT_EQ(shownText(firstStep), range.first);
        EXPECT_EQ(shownText(lastStep), range.last);
    }

    // LFO SYNC switches the rate text between Hz and a division name.
    auto& rate = (*editor.*A::lfoRateSliders)[1];
    auto& sync = (*editor.*A::lfoSyncToggles)[1];
    // With sync off the rate reads in Hz; this text is kept to compare against after the round
    // trip.
    const auto freeText = shownText(rate);
    EXPECT_TRUE(freeText.endsWith(" Hz")) << freeText;
    // With sync on the text must match the processor's own lfoRateText for LFO 2.
    clickButton(sync);
    EXPECT_EQ(shownText(rate), processor.lfoRateText(1));
    EXPECT_FALSE(shownText(rate).endsWith("Hz"));
    // Turning sync off again restores exactly the earlier Hz text.
    clickButton(sync);
    EXPECT_EQ(shownText(rate), freeText);
}

// Reset all restores the init patch, keeps the DAW sync state, and clears the preset selection
// without touching the stored preset name.
TEST_F(ControlCallbacks, ResetAllRestoresTheInitPatchKeepsDawSyncAndClearsThePresetSelection)
{
    // Runs with both sync states to show that reset keeps whichever one was set.
    for (const bool dawSync : {true, false})
    {
        SCOPED_TRACE(dawSync ? "DAW sync on" : "DAW sync off");
        // Clicked only when needed, since each click toggles the state.
        if (processor.getDawSync() != dawSync)
            clickButton(*editor.*A::dawSyncToggle);

        // A loaded preset, then a few changes on top of it.
        auto& presets = *editor.*A::userPresetBox;
        // The preset box is filled silently so no selection callback runs, and the processor gets
        // a matching name as if the preset had been loaded.
        presets.clear(juce::dontSendNotification);
        presets.addItem("Night Bass", 1);
        presets.setSelectedId(1, juce::dontSendNotification);
        processor.setCurrentPresetName("Night Bass");
        (*editor.*A::cutoffSlider).setValue(9000.0, juce::sendNotificationSync);
        (*editor.*A::seq1StepSliders)[2].setValue(0.75, juce::sendNotificationSync);
        // Changes made through callbacks, so that reset has values to restore.
        clickButton((*editor.*A::seq1OctaveUpButtons)[2]);
        clickButton((*editor.*A::rhythmToSeq2Toggles)[6]);
        (*editor.*A::patchSourceBoxes)[0].setSelectedId(5, juce::sendNotificationSync);
        (*editor.*A::seq1LengthBox).setSelectedId(4, juce::sendNotificationSync);

        // Counts only what the reset sends.
        ParameterRecorder host(processor);
        // The controls are checked straight after the click, with no tick in between.
        clickButton(*editor.*A::resetAllButton);

        // The controls show the init patch at once, without waiting for a tick.
        EXPECT_DOUBLE_EQ((*editor.*A::cutoffSlider).getValue(), 602.0);
        EXPECT_DOUBLE_EQ((*editor.*A::vco2TuneSlider).getValue(), 0.0);
        // Compared with a tolerance rather than exactly.
        EXPECT_NEAR((*editor.*A::vco1LevelSlider).getValue(), 0.5, 1e-9);
        EXPECT_DOUBLE_EQ((*editor.*A::seq1StepSliders)[2].getValue(), 0.0);
        EXPECT_EQ((*editor.*A::seq1OctaveLabels)[2].getText(), "0");
        EXPECT_FALSE((*editor.*A::rhythmToSeq2Toggles)[6].getToggleState());
        EXPECT_FALSE((*editor.*A::rhythmToSeq1Toggles)[0].getToggleState());
        EXPECT_EQ((*editor.*A::patchSourceBoxes)[0].getSelectedId(), 1);
        EXPECT_EQ((*editor.*A::seq1LengthBox).getSelectedId(), 8);
        EXPECT_DOUBLE_EQ((*editor.*A::rhythmDivisionSliders)[7].getValue(), 11.0);
        // Both the toggle and the engine keep the sync state that was set before the reset.
        EXPECT_EQ((*editor.*A::dawSyncToggle).getToggleState(), dawSync);
        EXPECT_EQ(processor.getDawSync(), dawSync);

        // Id 0 means no item is selected, while the preset name stored in the processor stays.
        EXPECT_EQ(presets.getSelectedId(), 0);
        EXPECT_EQ(processor.getCurrentPresetName(), "Night Bass");

        // Every one of the 135 parameters went to the host in its own gesture.
        int gestures = 0;
        // Counts gesture starts only, one for each parameter the reset sends.
        for (const auto& event : host.events)
            gestures += event.kind == ParameterRecorder::Event::gestureStart ? 1 : 0;
        EXPECT_EQ(gestures, 135);
    }
}

// Each DAW sync click raises the processor's lock and clock reset flags, and copying the
// parameters back into the engine does not raise them again.
TEST_F(ControlCallbacks, DawSyncClickAsksTheAudioThreadOnceForLockAndClockResets)
{
    // The flags are cleared first, so only the clicks below can set them; .load() shows they are
    // atomics.
    processor.hostLockResetRequest = false;
    processor.clockResetRequest = false;
    // Two clicks, turning sync off and then on again, leave it on with both flags raised; nothing
    // in this test clears them.
    clickButton(*editor.*A::dawSyncToggle);
    clickButton(*editor.*A::dawSyncToggle);
    EXPECT_TRUE(processor.hostLockResetRequest.load());
    EXPECT_TRUE(processor.clockResetRequest.load());
    EXPECT_TRUE(processor.getDawSync());

    // The engine value was stored before the parameter: the parameter copy finds nothing new.
    processor.hostLockResetRequest = false;
    // Both flags are cleared again, so the check below sees only what the parameter copy does.
    processor.clockResetRequest = false;
    // The engine already holds the same value as the parameters, so the copy sees no change and
    // raises neither flag.
    processor.syncEngineFromParameters();
    EXPECT_FALSE(processor.hostLockResetRequest.load());
    EXPECT_FALSE(processor.clockResetRequest.load());
}
} // namespace
