/*
 * Tests the editor's periodic refresh by calling its timer callback by hand on an editor opened
 * without a running timer, so each test decides exactly when a refresh happens. The fixture owns
 * the test folders, the processor and the editor. Its automate helper writes a parameter the way a
 * host would and then syncs the engine, and tick runs one refresh. The tests check when automated
 * values reach the controls and that the refresh never reports back to the host. They also cover
 * how an open combo menu delays copying values, how long rhythm pulses keep their LEDs lit, the
 * transport display with and without DAW sync, step dimming past the sequence length, and how the
 * combo boxes map odd values to items.
 */
#include "EditorControlAccess.h"

#include <cmath>
#include <functional>

namespace
{
using A = QDEditorTestAccess;
using Editor = QDVostrelAudioProcessorEditor;
using Processor = QDVostrelAudioProcessor;

class RefreshTimer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Opening the editor without its timer keeps refreshes under test control, and the
        // assertion stops a test before it dereferences a null editor.
        editor = openEditorWithoutTimer(processor);
        ASSERT_NE(editor, nullptr);
    }

    // A host writing automation: the parameter is set, then the next block copies it into the
    // engine values, as the first thing processBlock does.
    void automate(const juce::String& id, float value)
    {
        // Searches the parameters in order and stops at the first one whose ID matches; if none
        // matches, ADD_FAILURE records a non-fatal failure and the test carries on.
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
                if (ranged->getParameterID() == id)
                {
                    // setValue takes the normalised 0..1 form, so the real-world value is
                    // converted first; converting back can round a wide range slightly, which is
                    // why the checks use a tolerance.
                    ranged->setValue(ranged->convertTo0to1(value));
                    processor.syncEngineFromParameters();
                    return;
                }
        ADD_FAILURE() << "no parameter " << id;
    }

    // Runs exactly one refresh, synchronously, on the test thread.
    void tick() { editor->timerCallback(); }

    // Members are destroyed in reverse order, so the editor goes before the processor it was
    // opened on, and the folders outlive both.
    ScopedTestFolders folders;
    Processor processor;
    std::unique_ptr<Editor> editor;
};

// Turns a button's toggle state into 1.0 or 0.0, so that toggles fit the same double-returning
// reader as sliders and combo boxes.
double toggleOf(const juce::Button& button)
{
    return button.getToggleState() ? 1.0 : 0.0;
}

TEST_F(RefreshTimer, AutomationShowsOnItsControlAtTheNextTickWithoutReachingTheHost)
{
    struct Case
    {
        const char* id;
        float value;
        std::function<double(Editor&)> shown;
        double expected;
    };
    // Combo boxes show the parameter's value plus one as their item ID (quantize_mode 4 gives 5,
    // patch3_destination 20 gives 21), except seq2_length, where 5 shows as 5; the step and slot
    // arrays are zero-based, so step4 reads index 3.
    const Case cases[] = {
        {"filter_cutoff", 1234.0f, [](Editor& e) { return (e.*A::cutoffSlider).getValue(); }, 1234.0},
        {"vco2_sub1_div", 7.0f, [](Editor& e) { return (e.*A::vco2Sub1DivSlider).getValue(); }, 7.0},
        {"vca_decay", 2.5f, [](Editor& e) { return (e.*A::vcaDecaySlider).getValue(); }, 2.5},
        {"quantize_mode", 4.0f, [](Editor& e) { return (e.*A::scaleBox).getSelectedId(); }, 5.0},
        {"vco1_wave", 0.0f, [](Editor& e) { return (e.*A::vco1WaveBox).getSelectedId(); }, 1.0},
        {"rhythm_clock_div", 3.0f, [](Editor& e) { return (e.*A::rhythmClockBox).getSelectedId(); }, 4.0},
        {"seq2_length", 5.0f, [](Editor& e) { return (e.*A::seq2LengthBox).getSelectedId(); }, 5.0},
        {"seq1_direction", 3.0f, [](Editor& e) { return (e.*A::seq1DirectionBox).getSelectedId(); }, 4.0},
        {"seq1_assign_sub2", 1.0f, [](Editor& e) { return toggleOf(e.*A::seq1Sub2Toggle); }, 1.0},
        {"seq1_step4", 0.25f, [](Editor& e) { return (e.*A::seq1StepSliders)[3].getValue(); }, 0.25},
        {"seq2_step6_octave", -2.0f,
         [](Editor& e) { return (e.*A::seq2OctaveLabels)[5].getText().getIntValue(); }, -2.0},
        {"rhythm4_division", 16.0f, [](Editor& e) { return (e.*A::rhythmDivisionSliders)[3].getValue(); },
         16.0},
        {"rhythm5_octave", 1.0f, [](Editor& e) { return toggleOf((e.*A::rhythmOctaveToggles)[4]); }, 1.0},
        {"patch3_destination", 20.0f,
         [](Editor& e) { return (e.*A::patchDestinationBoxes)[2].getSelectedId(); }, 21.0},
        {"patch8_amount", -0.75f, [](Editor& e) { return (e.*A::patchAmountSliders)[7].getValue(); }, -0.75},
        {"lfo1_sync", 1.0f, [](Editor& e) { return toggleOf((e.*A::lfoSyncToggles)[0]); }, 1.0},
        {"lfo2_wave", 1.0f, [](Editor& e) { return (e.*A::lfoWaveBoxes)[1].getSelectedId(); }, 2.0},
    };

    tick(); // the first tick lines everything up
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        const double before = c.shown(*editor);
        automate(c.id, c.value);
        // Automation alone must not reach the editor; only a tick copies it into the controls.
        EXPECT_DOUBLE_EQ(c.shown(*editor), before) << "nothing moves before the tick";

        // The recorder is created after automate, so host.events holds only what the tick itself
        // sends.
        ParameterRecorder host(processor);
        tick();
        // The parameter holds a normalised float, so a wide range comes back a little rounded.
        EXPECT_NEAR(c.shown(*editor), c.expected, 1e-6 * juce::jmax(1.0, std::abs(c.expected)));
        EXPECT_TRUE(host.events.empty()) << "the refresh sets controls without notification";
    }
}

TEST_F(RefreshTimer, AnOpenComboMenuHoldsTheCopyForTwoMoreTicksWhileTheDisplayKeepsUpdating)
{
    // Unary * binds tighter than .*, so this reads the member through the pointer-to-member on the
    // dereferenced editor.
    auto& cutoff = *editor.*A::cutoffSlider;
    auto& seq1Active = *editor.*A::seq1ActiveLabel;
    auto& seq2Leds = *editor.*A::seq2StepLeds;
    auto& status = *editor.*A::hostStatusLabel;
    tick();

    const auto boxes = A::allComboBoxes(*editor);
    // The count makes sure the loop covers every combo box in the editor.
    ASSERT_EQ(boxes.size(), 29u);
    int step = 0;
    float automated = 500.0f;
    for (size_t b = 0; b < boxes.size(); ++b)
    {
        SCOPED_TRACE("combo box " + juce::String((int)b));
        auto& box = *boxes[b];
        const double shownBefore = cutoff.getValue();

        // The press that opens the menu.
        const juce::Point<float> centre(box.getWidth() * 0.5f, box.getHeight() * 0.5f);
        // A press at the centre of the box opens its popup menu.
        box.mouseDown(mouseEventAt(box, centre, centre));
        ASSERT_TRUE(A::isAnyComboBoxMenuOpen(*editor));

        // Each box gets a new cutoff (600, 700, ...), so the final check cannot pass on the value
        // left over from the box before.
        automated += 100.0f;
        automate("filter_cutoff", automated);

        // Ticks with the menu open, then two after it closed, hold the knob; step texts, step LEDs
        // and the host status go on.
        const bool menuOpenAt[] = {true, true, false, false};
        // The knob must hold through two ticks with the menu open and two more after it closed.
        for (const bool open : menuOpenAt)
        {
            if (!open && box.isPopupActive())
                box.hidePopup();
            // Stepping by 3 modulo 8 visits 3, 6, 1, 4, 7, 2, 5, 0, and SEQ 2 gets 7 minus that,
            // so every tick changes both step displays.
            step = (step + 3) % 8;
            processor.currentSeqStep[0] = step;
            processor.currentSeqStep[1] = 7 - step;
            // Flipping the play state each tick makes the status label change on every tick, so a
            // stale label would fail.
            processor.hostPlaying = !processor.hostPlaying.load();
            tick();

            EXPECT_DOUBLE_EQ(cutoff.getValue(), shownBefore);
            // The label counts from one: step 3 shows "SEQ 1 ACTIVE: 4".
            EXPECT_EQ(seq1Active.getText(), "SEQ 1 ACTIVE: " + juce::String(step + 1));
            for (int led = 0; led < 8; ++led)
                EXPECT_EQ(seq2Leds[(size_t)led].isOn, led == 7 - step);
            EXPECT_TRUE(status.getText().startsWith(processor.hostPlaying ? "HOST: PLAY " : "HOST: STOP "));
        }

        // The third tick after the last one that saw the menu open copies again.
        tick();
        // This is the fifth tick after the press, and the first that may copy the automated
        // cutoff.
        EXPECT_NEAR(cutoff.getValue(), automated, 1e-3);
    }
}

TEST_F(RefreshTimer, ARhythmPulseLightsItsLedForThreeTicks)
{
    // Per tick: the pulses counted since the tick before, and whether the LED then shows lit.
    struct Case
    {
        const char* what;
        const char* pulses;
        const char* lit;
    };
    // Each character is one tick. Pulses three ticks apart give six lit ticks in a row, because
    // the second pulse starts a new three-tick window just as the first ends; four apart leaves
    // one dark tick between them.
    const Case cases[] = {
        {"one pulse", "1.......", "###....."},
        {"several between two ticks", "5.......", "###....."},
        {"pulses three ticks apart", "1..1....", "######.."},
        {"pulses four ticks apart", "1...1...", "###.###."},
        {"a pulse on every tick", "11111...", "#######."},
    };
    auto& leds = *editor.*A::rhythmLeds;
    // Only rhythm 5 is pulsed, so every other LED must stay dark on every tick.
    const int rhythm = 5;
    // The cases run on one editor, one after another; each ends with dark ticks, so the next case
    // starts from an unlit LED.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (int t = 0; c.pulses[t] != 0; ++t)
        {
            // The counter only ever grows, and a digit adds that many pulses; five pulses between
            // two ticks light the LED no longer than one does.
            processor.rhythmPulseCount[rhythm] += c.pulses[t] == '.' ? 0 : c.pulses[t] - '0';
            tick();
            for (int led = 0; led < 8; ++led)
                EXPECT_EQ(leds[(size_t)led].isOn, led == rhythm && c.lit[t] == '#') << "tick " << t;
        }
    }
}

TEST_F(RefreshTimer, PulsesFromBeforeTheWindowOpenedLightNothing)
{
    // The counts are changed while no editor exists, so the new editor's first tick must take them
    // as its starting point, even a negative one, rather than as fresh pulses.
    editor.reset();
    processor.rhythmPulseCount[2] = 41;
    processor.rhythmPulseCount[7] = -3;
    editor = openEditorWithoutTimer(processor);
    tick();
    for (const auto& led : *editor.*A::rhythmLeds)
        EXPECT_FALSE(led.isOn);
    // One pulse added after the editor opened must light LED 7.
    processor.rhythmPulseCount[7] += 1;
    tick();
    EXPECT_TRUE((*editor.*A::rhythmLeds)[7].isOn);
}

TEST_F(RefreshTimer, LedsLitAndDarkInASnapshot)
{
    editor->setSize(1540, 1206); // the design size: one window pixel per design pixel
    processor.currentSeqStep[0] = 2;
    processor.currentSeqStep[1] = 6;
    processor.lfoDisplayValue[0] = 0.4f;
    processor.lfoDisplayValue[1] = 0.0f; // exactly 0 is dark
    // The counter is raised by one, so one pulse arrives before the tick.
    processor.rhythmPulseCount[3] += 1;
    tick();

    struct Expected
    {
        const char* what;
        QDStatusLed* led;
        bool lit;
    };
    std::vector<Expected> leds;
    for (size_t i = 0; i < 8; ++i)
    {
        leds.push_back({"SEQ1 step", &(*editor.*A::seq1StepLeds)[i], i == 2});
        leds.push_back({"SEQ2 step", &(*editor.*A::seq2StepLeds)[i], i == 6});
        leds.push_back({"rhythm", &(*editor.*A::rhythmLeds)[i], i == 3});
    }
    leds.push_back({"LFO 1", &(*editor.*A::lfoLeds)[0], true});
    leds.push_back({"LFO 2", &(*editor.*A::lfoLeds)[1], false});

    // Rendering at scale 1.0 makes a snapshot pixel match an editor coordinate, so an LED's centre
    // can be sampled directly.
    const auto picture = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    saveSnapshot(picture, "refresh-timer-leds.png");
    for (size_t i = 0; i < leds.size(); ++i)
    {
        const auto& e = leds[i];
        // i / 3 + 1 gives the one-based step number for the three entries pushed per step.
        SCOPED_TRACE(juce::String(e.what) + " " + juce::String((int)(i / 3 + 1)));
        EXPECT_EQ(e.led->isOn, e.lit);

        // Converts the LED's bounds into editor coordinates, so its centre can be read from the
        // snapshot.
        const auto area = editor->getLocalArea(e.led, e.led->getLocalBounds());
        ASSERT_FALSE(area.isEmpty()) << "the LED is laid out";
        const auto centre = picture.getPixelAt(area.getCentreX(), area.getCentreY());
        if (e.lit)
            EXPECT_GT(centre.getGreen(), 0x90) << centre.toDisplayString(true); // the accent core
        else
            EXPECT_COLOUR_NEAR(centre, juce::Colour(0xff0d1d22), 12); // the dark body
    }
}

TEST_F(RefreshTimer, TransportFollowsTheHostWithDawSyncAndTheManualControlsWithout)
{
    auto& status = *editor.*A::hostStatusLabel;
    auto& number = *editor.*A::tempoValueLabel;
    auto& play = *editor.*A::playButton;
    juce::Component* const manualControls[] = {&play, &(*editor.*A::tempoDragSlider),
                                               &(*editor.*A::tempoUpButton), &(*editor.*A::tempoDownButton)};
    // The manual play and tempo differ from the host values, so the checks show which source is
    // displayed.
    processor.setManualPlay(true);
    processor.setManualTempo(133.0f);

    processor.hostTempo = 98.5f;
    processor.hostPlaying = false;
    tick();
    EXPECT_EQ(status.getText(), "HOST: STOP 98.5 BPM");
    EXPECT_EQ(number.getText(), "98"); // halves go to the even neighbour
    EXPECT_FALSE(play.getToggleState()) << "PLAY shows the host, not the manual switch";
    for (auto* control : manualControls)
        EXPECT_FALSE(control->isEnabled());
    EXPECT_FALSE(number.isEditableOnSingleClick() || number.isEditableOnDoubleClick());
    // DAW sync is on here, which is why the host drives the display.
    EXPECT_TRUE((*editor.*A::dawSyncToggle).getToggleState());

    processor.hostTempo = 140.0f;
    processor.hostPlaying = true;
    tick();
    EXPECT_EQ(status.getText(), "HOST: PLAY 140.0 BPM");
    EXPECT_EQ(number.getText(), "140");
    EXPECT_TRUE(play.getToggleState());

    // DAW sync turned off by automation: the toggle follows and the manual controls open.
    automate("daw_sync", 0.0f);
    // The manual values are set again after sync goes off, and the display must now follow them:
    // 98.5 shows as "98".
    processor.setManualPlay(true);
    processor.setManualTempo(98.5f); // as a loaded state may hold it
    tick();
    EXPECT_FALSE((*editor.*A::dawSyncToggle).getToggleState());
    EXPECT_EQ(status.getText(), "HOST: MANUAL");
    EXPECT_EQ(number.getText(), "98");
    EXPECT_TRUE(play.getToggleState());
    for (auto* control : manualControls)
        EXPECT_TRUE(control->isEnabled());
    EXPECT_TRUE(number.isEditableOnSingleClick() && number.isEditableOnDoubleClick());

    // What the user is typing stays while the tempo moves underneath.
    number.showEditor();
    ASSERT_NE(number.getCurrentTextEditor(), nullptr);
    // Passing false sets the text without sending a change message, as if the user had typed it.
    number.getCurrentTextEditor()->setText("17", false);
    // The tick after this must leave both the typed text and the label untouched while the editor
    // is open.
    automate("manual_tempo", 150.0f);
    tick();
    ASSERT_TRUE(number.isBeingEdited());
    EXPECT_EQ(number.getCurrentTextEditor()->getText(), "17");
    EXPECT_EQ(number.getText(), "98");
    // Passing true discards the typed "17", so the next tick may show the automated 150.
    number.hideEditor(true);
    tick();
    EXPECT_EQ(number.getText(), "150");
}

TEST_F(RefreshTimer, StepsPastTheLengthAreDimmedAndTheirArrowsShutButTheirKnobsStillTurn)
{
    // A length of 5 leaves steps 0 to 4 in use and dims steps 5 to 7.
    automate("seq1_length", 5.0f);
    tick();
    for (size_t step = 0; step < 8; ++step)
    {
        SCOPED_TRACE("step " + juce::String((int)step + 1));
        const bool inUse = step < 5;
        juce::Component* const seq1Column[] = {
            &(*editor.*A::seq1StepSliders)[step], &(*editor.*A::seq1StepLabels)[step],
            &(*editor.*A::seq1OctaveUpButtons)[step], &(*editor.*A::seq1OctaveLabels)[step],
            &(*editor.*A::seq1OctaveDownButtons)[step]};
        for (auto* control : seq1Column)
            EXPECT_NEAR(control->getAlpha(), inUse ? 1.0f : 0.3f, 1.0f / 255.0f); // kept as a byte
        EXPECT_EQ((*editor.*A::seq1OctaveUpButtons)[step].isEnabled(), inUse);
        EXPECT_EQ((*editor.*A::seq1OctaveDownButtons)[step].isEnabled(), inUse);
        EXPECT_TRUE((*editor.*A::seq1StepSliders)[step].isEnabled());
        // The dimming reaches only the SEQ 1 knobs, labels and arrows; the LEDs and SEQ 2 keep
        // full alpha.
        EXPECT_FLOAT_EQ((*editor.*A::seq1StepLeds)[step].getAlpha(), 1.0f);
        EXPECT_FLOAT_EQ((*editor.*A::seq2StepSliders)[step].getAlpha(), 1.0f);
        EXPECT_TRUE((*editor.*A::seq2OctaveUpButtons)[step].isEnabled());
    }

    (*editor.*A::seq1StepSliders)[6].setValue(-0.5, juce::sendNotificationSync);
    // A knob past the length still writes its value to the processor.
    EXPECT_FLOAT_EQ(processor.getSeqStepValue(0, 6), -0.5f);
    // Clicking a disabled arrow must leave the octave at 0.
    clickButton((*editor.*A::seq1OctaveUpButtons)[6]);
    EXPECT_EQ(processor.getSeqStepOctave(0, 6), 0) << "a shut arrow does nothing";
}

TEST_F(RefreshTimer, StepTextsFollowAnOctaveRangeChangedByAutomation)
{
    auto& knob = (*editor.*A::seq1StepSliders)[1]; // 0.25 at power-on
    tick();
    // At power-on 0.25 shows as "+3 st"; after the range change the same value shows as "+15 st",
    // so only the text is redrawn.
    EXPECT_EQ(shownText(knob), "+3 st");
    automate("seq_octave_range", 2.0f);
    tick();
    EXPECT_DOUBLE_EQ(knob.getValue(), 0.25);
    EXPECT_EQ(shownText(knob), "+15 st");
}

TEST_F(RefreshTimer, RhythmClockBoxShowsTheNearestItemForAnyDivider)
{
    const struct
    {
        // A divider of 0 or 1 maps to item 1, 2 or 3 to item 2, 4 or 5 to item 3, and 8 or 9 to
        // item 4.
        int divider, id;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 3}, {8, 4}, {9, 4}};
    for (const auto& c : cases)
    {
        processor.rhythmClockDivider = c.divider; // not through the setter, which would snap it
        tick();
        EXPECT_EQ((*editor.*A::rhythmClockBox).getSelectedId(), c.id) << "divider " << c.divider;
    }
}
} // namespace
