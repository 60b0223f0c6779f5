#include "editor/ParameterControls.h"
#include "editor/PluginEditor.h"
#include "editor/ValueTexts.h"

#include <cmath>

// Every control the user can change pushes the change into the processor twice: the engine value
// through its clamping setter, so the sound follows at the next block, and the host parameter
// through setParameterById, inside a change gesture. The other direction, engine values back into
// the controls, is the refresh timer's job.

namespace
{
using Processor = QDVostrelAudioProcessor;
using FloatSetter = void (*)(Processor&, float);
using IntSetter = void (*)(Processor&, int);
using BoolSetter = void (*)(Processor&, bool);

using parameterControls::indexedId;
namespace ranges = ParameterTable::ranges;

// The tempo number lies in front of its invisible drag slider and takes the mouse there. The
// number keeps its own click behaviour (a click without a drag opens it for typing in manual
// mode); a vertical drag is handed on to the slider, so the tempo can be pulled up and down like a
// knob. Forwarding starts only once the pointer has really moved, so a click never nudges the
// tempo; the drag still counts from the press, so no pixels are lost.
class TempoNumberDragForwarder : public juce::MouseListener
{
public:
    TempoNumberDragForwarder(juce::Label& numberToWatch, QDVerticalDragSlider& sliderToDrive)
        : number(numberToWatch), slider(sliderToDrive)
    {
        number.addMouseListener(this, false);
    }

    ~TempoNumberDragForwarder() override { number.removeMouseListener(this); }

    void mouseDown(const juce::MouseEvent& e) override
    {
        // A double-click belongs to the number (it edits it), not to the slider's return to 120.
        if (e.getNumberOfClicks() == 1 && !number.isBeingEdited())
            slider.mouseDown(e.getEventRelativeTo(&slider));
    }

    void mouseDrag(const juce::MouseEvent& e) override
    {
        if (e.mouseWasDraggedSinceMouseDown())
            slider.mouseDrag(e.getEventRelativeTo(&slider));
    }

    void mouseUp(const juce::MouseEvent& e) override { slider.mouseUp(e.getEventRelativeTo(&slider)); }

private:
    juce::Label& number;
    QDVerticalDragSlider& slider;
};
} // namespace

void QDVostrelAudioProcessorEditor::connectControlCallbacks()
{
    // The three shapes of callback: a knob's value as a float, a combo box's item id turned into a
    // value, a button's toggle state (read after the click has toggled it, sent as 1 or 0).
    const auto connectKnob = [this](juce::Slider& knob, const juce::String& id, auto store)
    {
        knob.onValueChange = [this, &knob, id, store]
        {
            const auto value = (float)knob.getValue();
            store(processorRef, value);
            processorRef.setParameterById(id, value);
        };
    };
    // Divisions are whole numbers; a typed or dragged value between two rounds half away from zero.
    const auto connectDivisionKnob = [this](juce::Slider& knob, const juce::String& id, auto store)
    {
        knob.onValueChange = [this, &knob, id, store]
        {
            const auto division = (int)std::round(knob.getValue());
            store(processorRef, division);
            processorRef.setParameterById(id, (float)division);
        };
    };
    // idOffset 1 for the boxes whose items are the engine value + 1, 0 for the length boxes.
    const auto connectBox = [this](juce::ComboBox& box, const juce::String& id, auto store, int idOffset)
    {
        box.onChange = [this, &box, id, store, idOffset]
        {
            const int value = box.getSelectedId() - idOffset;
            store(processorRef, value);
            processorRef.setParameterById(id, (float)value);
        };
    };
    const auto connectToggle = [this](juce::Button& button, const juce::String& id, auto store)
    {
        button.onClick = [this, &button, id, store]
        {
            const bool on = button.getToggleState();
            store(processorRef, on);
            processorRef.setParameterById(id, on ? 1.0f : 0.0f);
        };
    };

    struct KnobCallback
    {
        juce::Slider* knob;
        const char* id;
        FloatSetter store;
    };
    const KnobCallback knobs[] = {
        {&vco1TuneSlider, "vco1_tune", [](Processor& p, float v) { p.setVcoTune(0, v); }},
        {&vco1LevelSlider, "vco1_main", [](Processor& p, float v) { p.setVcoMainLevel(0, v); }},
        {&vco1Sub1LevelSlider, "vco1_sub1_level", [](Processor& p, float v) { p.setVcoSubLevel(0, 0, v); }},
        {&vco1Sub2LevelSlider, "vco1_sub2_level", [](Processor& p, float v) { p.setVcoSubLevel(0, 1, v); }},
        {&vco2TuneSlider, "vco2_tune", [](Processor& p, float v) { p.setVcoTune(1, v); }},
        {&vco2LevelSlider, "vco2_main", [](Processor& p, float v) { p.setVcoMainLevel(1, v); }},
        {&vco2Sub1LevelSlider, "vco2_sub1_level", [](Processor& p, float v) { p.setVcoSubLevel(1, 0, v); }},
        {&vco2Sub2LevelSlider, "vco2_sub2_level", [](Processor& p, float v) { p.setVcoSubLevel(1, 1, v); }},
        {&cutoffSlider, "filter_cutoff", [](Processor& p, float v) { p.setFilterCutoff(v); }},
        {&resonanceSlider, "filter_resonance", [](Processor& p, float v) { p.setFilterResonance(v); }},
        {&driveSlider, "filter_drive", [](Processor& p, float v) { p.setFilterDrive(v); }},
        {&vcfEgAmountSlider, "vcf_eg_amount", [](Processor& p, float v) { p.setVcfEgAmount(v); }},
        {&vcfAttackSlider, "vcf_attack", [](Processor& p, float v) { p.setVcfAttack(v); }},
        {&vcfDecaySlider, "vcf_decay", [](Processor& p, float v) { p.setVcfDecay(v); }},
        {&vcaAttackSlider, "vca_attack", [](Processor& p, float v) { p.setVcaAttack(v); }},
        {&vcaDecaySlider, "vca_decay", [](Processor& p, float v) { p.setVcaDecay(v); }},
        {&masterVolumeSlider, "master_volume", [](Processor& p, float v) { p.setMasterVolume(v); }},
    };
    for (const auto& k : knobs)
        connectKnob(*k.knob, k.id, k.store);

    struct DivisionCallback
    {
        juce::Slider* knob;
        const char* id;
        IntSetter store;
    };
    const DivisionCallback divisionKnobs[] = {
        {&vco1Sub1DivSlider, "vco1_sub1_div", [](Processor& p, int v) { p.setVcoSubDivision(0, 0, v); }},
        {&vco1Sub2DivSlider, "vco1_sub2_div", [](Processor& p, int v) { p.setVcoSubDivision(0, 1, v); }},
        {&vco2Sub1DivSlider, "vco2_sub1_div", [](Processor& p, int v) { p.setVcoSubDivision(1, 0, v); }},
        {&vco2Sub2DivSlider, "vco2_sub2_div", [](Processor& p, int v) { p.setVcoSubDivision(1, 1, v); }},
    };
    for (const auto& k : divisionKnobs)
        connectDivisionKnob(*k.knob, k.id, k.store);

    struct BoxCallback
    {
        juce::ComboBox* box;
        const char* id;
        IntSetter store;
        int idOffset;
    };
    const BoxCallback boxes[] = {
        {&rootKeyBox, "scale_root", [](Processor& p, int v) { p.setScaleRoot(v); }, 1},
        {&scaleBox, "quantize_mode", [](Processor& p, int v) { p.setQuantizeMode(v); }, 1},
        {&vco1WaveBox, "vco1_wave", [](Processor& p, int v) { p.setVcoWave(0, v); }, 1},
        {&vco2WaveBox, "vco2_wave", [](Processor& p, int v) { p.setVcoWave(1, v); }, 1},
        {&seq1LengthBox, "seq1_length", [](Processor& p, int v) { p.setSeqLength(0, v); }, 0},
        {&seq2LengthBox, "seq2_length", [](Processor& p, int v) { p.setSeqLength(1, v); }, 0},
        {&seq1DirectionBox, "seq1_direction", [](Processor& p, int v) { p.setSeqDirection(0, v); }, 1},
        {&seq2DirectionBox, "seq2_direction", [](Processor& p, int v) { p.setSeqDirection(1, v); }, 1},
    };
    for (const auto& b : boxes)
        connectBox(*b.box, b.id, b.store, b.idOffset);

    struct ToggleCallback
    {
        juce::Button* button;
        const char* id;
        BoolSetter store;
    };
    const ToggleCallback toggles[] = {
        // setDawSync also asks the audio thread to drop the host lock and restart the clock. It runs
        // before the parameter is set, so the sync inside setParameterById finds nothing changed
        // and raises no second request.
        {&dawSyncToggle, "daw_sync", [](Processor& p, bool v) { p.setDawSync(v); }},
        {&playButton, "manual_play", [](Processor& p, bool v) { p.setManualPlay(v); }},
        {&seq1OscToggle, "seq1_assign_osc", [](Processor& p, bool v) { p.setSeqAssign(0, 0, v); }},
        {&seq1Sub1Toggle, "seq1_assign_sub1", [](Processor& p, bool v) { p.setSeqAssign(0, 1, v); }},
        {&seq1Sub2Toggle, "seq1_assign_sub2", [](Processor& p, bool v) { p.setSeqAssign(0, 2, v); }},
        {&seq2OscToggle, "seq2_assign_osc", [](Processor& p, bool v) { p.setSeqAssign(1, 0, v); }},
        {&seq2Sub1Toggle, "seq2_assign_sub1", [](Processor& p, bool v) { p.setSeqAssign(1, 1, v); }},
        {&seq2Sub2Toggle, "seq2_assign_sub2", [](Processor& p, bool v) { p.setSeqAssign(1, 2, v); }},
        {&vco2FollowsSeq1Toggle, "vco2_follows_seq1", [](Processor& p, bool v) { p.setVco2FollowsSeq1(v); }},
    };
    for (const auto& t : toggles)
        connectToggle(*t.button, t.id, t.store);

    // RHY CLOCK: items 1x, /2, /4, /8 are dividers 1, 2, 4, 8 and parameter indices 0 to 3; an id
    // outside (0 with nothing selected) counts as the nearest item.
    rhythmClockBox.onChange = [this]
    {
        const int choice = ranges::rhythmClock.clamp(rhythmClockBox.getSelectedId() - 1);
        processorRef.setRhythmClockDivider(ParameterTable::dividerOfChoice(choice));
        processorRef.setParameterById("rhythm_clock_div", (float)choice);
    };

    // SEQ OCT changes what a step value means in semitones: the step knobs keep their values and
    // show them in the new range; a value off the new semitone grid snaps at its next change.
    seqOctaveRangeBox.onChange = [this]
    {
        const int range = seqOctaveRangeBox.getSelectedId() - 1;
        processorRef.setSeqOctaveRange(range);
        processorRef.setParameterById("seq_octave_range", (float)range);
        for (auto& knob : seq1StepSliders)
            knob.updateText();
        for (auto& knob : seq2StepSliders)
            knob.updateText();
    };

    // Manual tempo: the invisible slider holds the value; the number shows it as a whole BPM.
    tempoDragSlider.onValueChange = [this]
    {
        const auto bpm = (float)tempoDragSlider.getValue();
        processorRef.setManualTempo(bpm);
        processorRef.setParameterById("manual_tempo", bpm);
        tempoValueLabel.setText(juce::String(juce::roundToInt(bpm)), juce::dontSendNotification);
    };
    // Typed text that holds no number reads as 0 and lands on the slowest tempo. The slider's
    // interval rounds the rest; its own callback runs only when the value really changes.
    tempoValueLabel.onTextChange = [this]
    {
        const double typed = tempoValueLabel.getText().getDoubleValue();
        const auto& tempo = ParameterTable::row("manual_tempo").range;
        tempoDragSlider.setValue(juce::jlimit(tempo.minimum, tempo.maximum, typed),
                                 juce::sendNotificationSync);
    };
    tempoUpButton.onClick = [this]
    { tempoDragSlider.setValue(tempoDragSlider.getValue() + 1.0, juce::sendNotificationSync); };
    tempoDownButton.onClick = [this]
    { tempoDragSlider.setValue(tempoDragSlider.getValue() - 1.0, juce::sendNotificationSync); };
    tempoNumberDragForwarder = std::make_unique<TempoNumberDragForwarder>(tempoValueLabel, tempoDragSlider);

    for (int seq = 0; seq < 2; ++seq)
    {
        auto& stepKnobs = seq == 0 ? seq1StepSliders : seq2StepSliders;
        auto& upButtons = seq == 0 ? seq1OctaveUpButtons : seq2OctaveUpButtons;
        auto& downButtons = seq == 0 ? seq1OctaveDownButtons : seq2OctaveDownButtons;
        auto& octaveLabels = seq == 0 ? seq1OctaveLabels : seq2OctaveLabels;
        const char* stem = seq == 0 ? "seq1_step" : "seq2_step";

        for (int step = 0; step < 8; ++step)
        {
            // Every stored step is a whole number of semitones of the current octave range: the
            // knob lands on the grid and shows it, without running this callback again.
            auto& knob = stepKnobs[(size_t)step];
            knob.onValueChange = [this, &knob, seq, step, id = indexedId(stem, step, "")]
            {
                const auto span = 12.0f * (float)valueTexts::stepOctaves(processorRef.getSeqOctaveRange());
                const auto turned = (float)knob.getValue();
                const auto semitones = juce::roundToInt(turned * span);
                const auto snapped = ranges::stepValue.clamp((float)semitones / span);
                if (std::abs(turned - snapped) > 1.0e-6f)
                    knob.setValue(snapped, juce::dontSendNotification);
                processorRef.setSeqStepValue(seq, step, snapped);
                processorRef.setParameterById(id, snapped);
            };

            // The arrows count from the engine's octave, not from the label, and stop at +/-2.
            auto& label = octaveLabels[(size_t)step];
            const auto connectArrow = [this, &label, seq, step, id = indexedId(stem, step, "_octave")](
                                          juce::Button& arrow, int direction)
            {
                arrow.onClick = [this, &label, seq, step, id, direction]
                {
                    const int octave =
                        ranges::stepOctave.clamp(processorRef.getSeqStepOctave(seq, step) + direction);
                    processorRef.setSeqStepOctave(seq, step, octave);
                    processorRef.setParameterById(id, (float)octave);
                    label.setText(formatStepOctave(octave), juce::dontSendNotification);
                };
            };
            connectArrow(upButtons[(size_t)step], 1);
            connectArrow(downButtons[(size_t)step], -1);
        }
    }

    for (int r = 0; r < 8; ++r)
    {
        const auto index = (size_t)r;
        connectDivisionKnob(rhythmDivisionSliders[index], indexedId("rhythm", r, "_division"),
                            [r](Processor& p, int v) { p.setRhythmDivision(r, v); });
        connectToggle(rhythmToSeq1Toggles[index], indexedId("rhythm", r, "_to_seq1"),
                      [r](Processor& p, bool v) { p.setRhythmToSeq(r, 0, v); });
        connectToggle(rhythmToSeq2Toggles[index], indexedId("rhythm", r, "_to_seq2"),
                      [r](Processor& p, bool v) { p.setRhythmToSeq(r, 1, v); });
        connectToggle(rhythmOctaveToggles[index], indexedId("rhythm", r, "_octave"),
                      [r](Processor& p, bool v) { p.setRhythmOctave(r, v); });
    }

    for (int route = 0; route < 8; ++route)
    {
        const auto index = (size_t)route;
        connectBox(
            patchSourceBoxes[index], indexedId("patch", route, "_source"),
            [route](Processor& p, int v) { p.setPatchSource(route, v); }, 1);
        connectBox(
            patchDestinationBoxes[index], indexedId("patch", route, "_destination"),
            [route](Processor& p, int v) { p.setPatchDestination(route, v); }, 1);
        connectKnob(patchAmountSliders[index], indexedId("patch", route, "_amount"),
                    [route](Processor& p, float v) { p.setPatchAmount(route, v); });
    }

    for (int lfo = 0; lfo < 2; ++lfo)
    {
        const auto index = (size_t)lfo;
        connectKnob(lfoRateSliders[index], indexedId("lfo", lfo, "_rate"),
                    [lfo](Processor& p, float v) { p.setLfoRate(lfo, v); });
        connectBox(
            lfoWaveBoxes[index], indexedId("lfo", lfo, "_wave"),
            [lfo](Processor& p, int v) { p.setLfoWave(lfo, v); }, 1);
        // The rate text names a division or gives Hz by the SYNC state, so it is rebuilt here.
        auto& rate = lfoRateSliders[index];
        auto& sync = lfoSyncToggles[index];
        sync.onClick = [this, &rate, &sync, lfo, id = indexedId("lfo", lfo, "_sync")]
        {
            const bool on = sync.getToggleState();
            processorRef.setLfoSync(lfo, on);
            processorRef.setParameterById(id, on ? 1.0f : 0.0f);
            rate.updateText();
        };
    }

    resetAllButton.onClick = [this]
    {
        processorRef.resetToInitPatch();
        refreshControlsFromProcessor();
        // The patch is no longer the preset's, but the processor keeps the preset's name.
        userPresetBox.setSelectedId(0, juce::dontSendNotification);
        contentComponent.repaint();
        repaint();
    };

    seq1InfoButton.onClick = [this] { showFineControlInfo(); };
    seq2InfoButton.onClick = [this] { showFineControlInfo(); };

    connectPresetBarCallbacks();
}

void QDVostrelAudioProcessorEditor::showFineControlInfo()
{
    showMessageBox(juce::MessageBoxIconType::InfoIcon, "SEQ Step Fine Control",
                   "At +/- 2 OCT and +/- 5 OCT, hold SHIFT while dragging a SEQ1/SEQ2 step knob for fine "
                   "control: the step moves in exact 1-semitone increments instead of jumping across the "
                   "wider range.");
}
