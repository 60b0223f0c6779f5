/*
 * Gives in-process tests a way into the editor's controls and a set of helpers that act as a user
 * or a host would. QDEditorTestAccess names each control as a pointer to member. knobsByParameter
 * and allComboBoxes turn those names into raw pointers that stay valid only while that editor
 * lives. clickButton, typeInto and typeIntoValueBox send input the way JUCE delivers it.
 * ParameterRecorder registers on each parameter when it is built and unregisters when it is
 * destroyed, so it must be destroyed before the processor it watches.
 */
#pragma once

#include "EditorTestSupport.h"
#include "editor/PluginEditor.h"

#include <map>
#include <memory>
#include <vector>

// The editor's controls, for tests that drive them in-process. Each entry is a pointer to the
// member: editor.*QDEditorTestAccess::cutoffSlider is the knob itself.
struct QDEditorTestAccess
{
    using Editor = QDVostrelAudioProcessorEditor;

    // Each constant takes the address of an editor member, so renaming or removing a member fails
    // to compile here, in one place, rather than in every test that uses it.
    static constexpr auto contentComponent = &Editor::contentComponent;
    static constexpr auto userPresetBox = &Editor::userPresetBox;
    static constexpr auto rootKeyBox = &Editor::rootKeyBox;
    static constexpr auto scaleBox = &Editor::scaleBox;
    static constexpr auto vco1WaveBox = &Editor::vco1WaveBox;
    static constexpr auto vco2WaveBox = &Editor::vco2WaveBox;
    static constexpr auto vco1TuneSlider = &Editor::vco1TuneSlider;
    static constexpr auto vco1LevelSlider = &Editor::vco1LevelSlider;
    static constexpr auto vco1Sub1DivSlider = &Editor::vco1Sub1DivSlider;
    static constexpr auto vco1Sub1LevelSlider = &Editor::vco1Sub1LevelSlider;
    static constexpr auto vco1Sub2DivSlider = &Editor::vco1Sub2DivSlider;
    static constexpr auto vco1Sub2LevelSlider = &Editor::vco1Sub2LevelSlider;
    static constexpr auto vco2TuneSlider = &Editor::vco2TuneSlider;
    static constexpr auto vco2LevelSlider = &Editor::vco2LevelSlider;
    static constexpr auto vco2Sub1DivSlider = &Editor::vco2Sub1DivSlider;
    static constexpr auto vco2Sub1LevelSlider = &Editor::vco2Sub1LevelSlider;
    static constexpr auto vco2Sub2DivSlider = &Editor::vco2Sub2DivSlider;
    static constexpr auto vco2Sub2LevelSlider = &Editor::vco2Sub2LevelSlider;
    static constexpr auto cutoffSlider = &Editor::cutoffSlider;
    static constexpr auto resonanceSlider = &Editor::resonanceSlider;
    static constexpr auto driveSlider = &Editor::driveSlider;
    static constexpr auto vcfEgAmountSlider = &Editor::vcfEgAmountSlider;
    static constexpr auto vcfAttackSlider = &Editor::vcfAttackSlider;
    static constexpr auto vcfDecaySlider = &Editor::vcfDecaySlider;
    static constexpr auto vcaAttackSlider = &Editor::vcaAttackSlider;
    static constexpr auto vcaDecaySlider = &Editor::vcaDecaySlider;
    static constexpr auto masterVolumeSlider = &Editor::masterVolumeSlider;
    static constexpr auto dawSyncToggle = &Editor::dawSyncToggle;
    static constexpr auto hostStatusLabel = &Editor::hostStatusLabel;
    static constexpr auto playButton = &Editor::playButton;
    static constexpr auto resetAllButton = &Editor::resetAllButton;
    static constexpr auto seq1InfoButton = &Editor::seq1InfoButton;
    static constexpr auto seq2InfoButton = &Editor::seq2InfoButton;
    static constexpr auto tempoDragSlider = &Editor::tempoDragSlider;
    static constexpr auto tempoUpButton = &Editor::tempoUpButton;
    static constexpr auto tempoDownButton = &Editor::tempoDownButton;
    static constexpr auto tempoValueLabel = &Editor::tempoValueLabel;
    static constexpr auto rhythmClockBox = &Editor::rhythmClockBox;
    static constexpr auto seqOctaveRangeBox = &Editor::seqOctaveRangeBox;
    static constexpr auto seq1OscToggle = &Editor::seq1OscToggle;
    static constexpr auto seq1Sub1Toggle = &Editor::seq1Sub1Toggle;
    static constexpr auto seq1Sub2Toggle = &Editor::seq1Sub2Toggle;
    static constexpr auto seq2OscToggle = &Editor::seq2OscToggle;
    static constexpr auto seq2Sub1Toggle = &Editor::seq2Sub1Toggle;
    static constexpr auto seq2Sub2Toggle = &Editor::seq2Sub2Toggle;
    static constexpr auto vco2FollowsSeq1Toggle = &Editor::vco2FollowsSeq1Toggle;
    // For array members the pointer names the whole array, so a test applies it first and then
    // indexes, as in (editor.*lfoRateSliders)[0].
    static constexpr auto lfoRateSliders = &Editor::lfoRateSliders;
    static constexpr auto lfoSyncToggles = &Editor::lfoSyncToggles;
    static constexpr auto lfoWaveBoxes = &Editor::lfoWaveBoxes;
    static constexpr auto lfoLeds = &Editor::lfoLeds;
    static constexpr auto seq1StepSliders = &Editor::seq1StepSliders;
    static constexpr auto seq2StepSliders = &Editor::seq2StepSliders;
    static constexpr auto seq1StepLabels = &Editor::seq1StepLabels;
    static constexpr auto seq2StepLabels = &Editor::seq2StepLabels;
    static constexpr auto seq1OctaveUpButtons = &Editor::seq1OctaveUpButtons;
    static constexpr auto seq1OctaveDownButtons = &Editor::seq1OctaveDownButtons;
    static constexpr auto seq1OctaveLabels = &Editor::seq1OctaveLabels;
    static constexpr auto seq2OctaveUpButtons = &Editor::seq2OctaveUpButtons;
    static constexpr auto seq2OctaveDownButtons = &Editor::seq2OctaveDownButtons;
    static constexpr auto seq2OctaveLabels = &Editor::seq2OctaveLabels;
    static constexpr auto seq1StepLeds = &Editor::seq1StepLeds;
    static constexpr auto seq2StepLeds = &Editor::seq2StepLeds;
    static constexpr auto seq1LengthBox = &Editor::seq1LengthBox;
    static constexpr auto seq2LengthBox = &Editor::seq2LengthBox;
    static constexpr auto seq1DirectionBox = &Editor::seq1DirectionBox;
    static constexpr auto seq2DirectionBox = &Editor::seq2DirectionBox;
    static constexpr auto rhythmDivisionSliders = &Editor::rhythmDivisionSliders;
    static constexpr auto rhythmLeds = &Editor::rhythmLeds;
    static constexpr auto rhythmToSeq1Toggles = &Editor::rhythmToSeq1Toggles;
    static constexpr auto rhythmToSeq2Toggles = &Editor::rhythmToSeq2Toggles;
    static constexpr auto rhythmOctaveToggles = &Editor::rhythmOctaveToggles;
    static constexpr auto patchSourceBoxes = &Editor::patchSourceBoxes;
    static constexpr auto patchDestinationBoxes = &Editor::patchDestinationBoxes;
    static constexpr auto patchAmountSliders = &Editor::patchAmountSliders;
    static constexpr auto seq1ActiveLabel = &Editor::seq1ActiveLabel;
    static constexpr auto seq2ActiveLabel = &Editor::seq2ActiveLabel;
    static constexpr auto tempoNumberDragForwarder = &Editor::tempoNumberDragForwarder;

    // Forwards to the editor's own check so that tests can ask whether a menu is open without
    // reaching into the editor themselves.
    static bool isAnyComboBoxMenuOpen(const Editor& editor) { return editor.isAnyComboBoxMenuOpen(); }

    // Every combo box of the window, in the order the refresh tests them.
    static std::vector<juce::ComboBox*> allComboBoxes(Editor& editor)
    {
        // Thirteen fixed boxes come first, in this order; tests that compare against this order
        // depend on it.
        std::vector<juce::ComboBox*> boxes{
            &editor.userPresetBox,     &editor.rootKeyBox,       &editor.scaleBox,
            &editor.vco1WaveBox,       &editor.vco2WaveBox,      &editor.rhythmClockBox,
            &editor.seqOctaveRangeBox, &editor.seq1LengthBox,    &editor.seq2LengthBox,
            &editor.seq1DirectionBox,  &editor.seq2DirectionBox, &editor.lfoWaveBoxes[0],
            &editor.lfoWaveBoxes[1]};
        // Routes 0 to 7 each append their source box and then their destination box, so the pairs
        // are interleaved and the vector ends with 13 + 16 = 29 entries.
        for (size_t route = 0; route < 8; ++route)
        {
            boxes.push_back(&editor.patchSourceBoxes[route]);
            boxes.push_back(&editor.patchDestinationBoxes[route]);
        }
        return boxes;
    }
};

// An open editor of the processor, with its timer stopped so that a test runs each tick itself.
inline std::unique_ptr<QDVostrelAudioProcessorEditor>
openEditorWithoutTimer(QDVostrelAudioProcessor& processor)
{
    // createEditor returns the base editor type. If it is not this editor class, the cast gives
    // null and the caller receives an empty pointer, so callers must check it before use.
    std::unique_ptr<QDVostrelAudioProcessorEditor> editor(
        dynamic_cast<QDVostrelAudioProcessorEditor*>(processor.createEditor()));
    if (editor != nullptr)
        editor->stopTimer();
    return editor;
}

// The knobs and sliders of the window by the parameter each one sets.
inline std::map<juce::String, juce::Slider*> knobsByParameter(QDVostrelAudioProcessorEditor& e)
{
    using A = QDEditorTestAccess;
    // Builds a parameter ID from its parts, for example numbered("rhythm", 3, "_division") gives
    // "rhythm3_division".
    const auto numbered = [](const char* stem, int number, const char* suffix = "")
    { return stem + juce::String(number) + suffix; };
    // The keys follow the parameter IDs, not the member names: "vco1_main" maps to the level
    // slider and "manual_tempo" maps to the tempo drag slider. These 22 fixed entries come before
    // the numbered ones.
    std::map<juce::String, juce::Slider*> knobs{
        {"vco1_tune", &(e.*A::vco1TuneSlider)},         {"vco1_main", &(e.*A::vco1LevelSlider)},
        {"vco1_sub1_div", &(e.*A::vco1Sub1DivSlider)},  {"vco1_sub1_level", &(e.*A::vco1Sub1LevelSlider)},
        {"vco1_sub2_div", &(e.*A::vco1Sub2DivSlider)},  {"vco1_sub2_level", &(e.*A::vco1Sub2LevelSlider)},
        {"vco2_tune", &(e.*A::vco2TuneSlider)},         {"vco2_main", &(e.*A::vco2LevelSlider)},
        {"vco2_sub1_div", &(e.*A::vco2Sub1DivSlider)},  {"vco2_sub1_level", &(e.*A::vco2Sub1LevelSlider)},
        {"vco2_sub2_div", &(e.*A::vco2Sub2DivSlider)},  {"vco2_sub2_level", &(e.*A::vco2Sub2LevelSlider)},
        {"filter_cutoff", &(e.*A::cutoffSlider)},       {"filter_resonance", &(e.*A::resonanceSlider)},
        {"filter_drive", &(e.*A::driveSlider)},         {"vcf_eg_amount", &(e.*A::vcfEgAmountSlider)},
        {"vcf_attack", &(e.*A::vcfAttackSlider)},       {"vcf_decay", &(e.*A::vcfDecaySlider)},
        {"vca_attack", &(e.*A::vcaAttackSlider)},       {"vca_decay", &(e.*A::vcaDecaySlider)},
        {"master_volume", &(e.*A::masterVolumeSlider)}, {"manual_tempo", &(e.*A::tempoDragSlider)},
    };
    // Number k maps to array index k - 1, so "seq1_step1" maps to seq1StepSliders[0]. The loop
    // adds 32 entries, and operator[] overwrites an existing key rather than adding a second one.
    for (int k = 1; k <= 8; ++k)
    {
        knobs[numbered("seq1_step", k)] = &(e.*A::seq1StepSliders)[size_t(k - 1)];
        knobs[numbered("seq2_step", k)] = &(e.*A::seq2StepSliders)[size_t(k - 1)];
        knobs[numbered("rhythm", k, "_division")] = &(e.*A::rhythmDivisionSliders)[size_t(k - 1)];
        knobs[numbered("patch", k, "_amount")] = &(e.*A::patchAmountSliders)[size_t(k - 1)];
    }
    // Adds "lfo1_rate" and "lfo2_rate", bringing the map to 56 entries when no key repeats.
    for (int n = 1; n <= 2; ++n)
        knobs[numbered("lfo", n, "_rate")] = &(e.*A::lfoRateSliders)[size_t(n - 1)];
    return knobs;
}

// A press and release over the button, as JUCE delivers them: its own click handling runs,
// toggling it first where a click toggles.
inline void clickButton(juce::Button& button)
{
    // The centre is in the button's own coordinates, and the press and release both use it.
    // Because the positions match, mouseEventAt marks the event as not dragged.
    const juce::Point<float> centre(button.getWidth() * 0.5f, button.getHeight() * 0.5f);
    // Calls through the Component reference still reach the Button's overrides by virtual
    // dispatch.
    juce::Component& component = button; // the button's handlers are protected, the component's public
    // The press must come before the release, because JUCE's Button tracks that it is held down
    // and by default triggers on the release.
    component.mouseDown(mouseEventAt(button, centre, centre));
    component.mouseUp(mouseEventAt(button, centre, centre));
}

// Types text into a label and presses Return.
inline void typeInto(juce::Label& label, const juce::String& text)
{
    // If the label cannot be edited, no text editor exists, the text is never set, and the label
    // keeps its old text.
    label.showEditor();
    if (auto* field = label.getCurrentTextEditor())
        field->setText(text, false);
    // Passing false keeps the typed contents and commits them, as pressing Return would.
    label.hideEditor(false);
}

// Returns the first Label child, which is where a JUCE slider shows its value. A slider without a
// text box has no such child: the test is marked failed and carries on, because ADD_FAILURE is not
// fatal, and the function returns null.
inline juce::Label* valueBoxOf(juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* box = dynamic_cast<juce::Label*>(child))
            return box;
    ADD_FAILURE() << "the slider has no value box";
    return nullptr;
}

// The text a slider's value box shows.
inline juce::String shownText(juce::Slider& slider)
{
    // A missing box has already recorded one failure. An empty string is returned so the caller's
    // comparison still runs.
    auto* box = valueBoxOf(slider);
    return box != nullptr ? box->getText() : juce::String();
}

// Types text into a slider's value box and presses Return.
inline void typeIntoValueBox(juce::Slider& slider, const juce::String& text)
{
    // When there is no box, nothing is typed; the failure was already reported.
    if (auto* box = valueBoxOf(slider))
        typeInto(*box, text);
}

// What the host sees of its parameters: every change gesture and value, in order.
class ParameterRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    // One notification as the listener received it, stored with the parameter's ID rather than its
    // index.
    struct Event
    {
        enum Kind
        {
            gestureStart,
            valueChange,
            gestureEnd
        };
        juce::String id;
        Kind kind;
        // Gesture events store 0 here.
        float value; // the parameter's own units, for value changes
    };

    // Only changes made after construction are recorded, because the listener is attached here.
    explicit ParameterRecorder(juce::AudioProcessor& processorToWatch) : processor(processorToWatch)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener(this);
    }

    // Detaching stops the parameters from calling into a destroyed listener. This needs the
    // processor to still be alive.
    ~ParameterRecorder() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener(this);
    }

    // Filled in arrival order. Tests may read it or clear it between steps.
    std::vector<Event> events;

private:
    // Parameters that are not ranged give null, and their notifications are dropped.
    static juce::RangedAudioParameter* ranged(juce::AudioProcessorParameter* parameter)
    {
        return dynamic_cast<juce::RangedAudioParameter*>(parameter);
    }

    // The index JUCE passes to a listener is the parameter's position in getParameters(), so this
    // looks it up there.
    juce::AudioProcessorParameter* parameterAt(int index) const { return processor.getParameters()[index]; }

    // JUCE reports values normalised to 0 to 1, and they are mapped back into the parameter's
    // range. For example, a linear range of 0 to 10 reporting 0.5 is recorded as 5.
    void parameterValueChanged(int index, float normalised) override
    {
        if (auto* parameter = ranged(parameterAt(index)))
            events.push_back(
                {parameter->getParameterID(), Event::valueChange, parameter->convertFrom0to1(normalised)});
    }

    // A true starting flag is recorded as gestureStart and false as gestureEnd.
    void parameterGestureChanged(int index, bool starting) override
    {
        if (auto* parameter = ranged(parameterAt(index)))
            events.push_back(
                {parameter->getParameterID(), starting ? Event::gestureStart : Event::gestureEnd, 0.0f});
    }

    // A reference, so the processor must outlive the recorder.
    juce::AudioProcessor& processor;
};

// The host-facing value of a parameter, in its own units.
inline float hostValueOf(juce::AudioProcessor& processor, const juce::String& id)
{
    // A linear search by ID. getValue is normalised, so it is converted back into the parameter's
    // own units.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            if (ranged->getParameterID() == id)
                return ranged->convertFrom0to1(ranged->getValue());
    // After this failure the returned 0 may look like a real value, so a test should check for the
    // failure rather than the number.
    ADD_FAILURE() << "no parameter " << id;
    return 0.0f;
}
