#include "editor/PluginEditor.h"
#include "editor/ValueTexts.h"

// The editor never listens to parameters. Every 50 ms it reads the processor's engine values and
// published activity and brings the window up to date, always without notification, so nothing it
// sets runs a control callback or reaches the host.

namespace
{
// Repaints an LED only when it changes, so a quiet tick draws nothing.
void showLed(QDStatusLed& led, bool on)
{
    if (led.isOn == on)
        return;
    led.isOn = on;
    led.repaint();
}

void setEditableOnClicks(juce::Label& label, bool editable)
{
    if (label.isEditableOnSingleClick() != editable || label.isEditableOnDoubleClick() != editable)
        label.setEditable(editable, editable);
}

juce::String wholeBpm(float bpm)
{
    return juce::String(juce::roundToInt(bpm));
}
} // namespace

void QDVostrelAudioProcessorEditor::timerCallback()
{
    // An open menu would be closed under the user's pointer by a change of its box, so the copy
    // into the controls waits while one is open and for two ticks after.
    if (isAnyComboBoxMenuOpen())
        refreshHoldOffTicks = 2;
    else if (refreshHoldOffTicks <= 0)
        refreshControlsFromProcessor();
    else
        --refreshHoldOffTicks;

    // Everything below is display only and runs on every tick.
    seq1ActiveLabel.setText("SEQ 1 ACTIVE: " + juce::String(processorRef.getCurrentSeqStep(0) + 1),
                            juce::dontSendNotification);
    seq2ActiveLabel.setText("SEQ 2 ACTIVE: " + juce::String(processorRef.getCurrentSeqStep(1) + 1),
                            juce::dontSendNotification);

    const int seq1Step = processorRef.getCurrentSeqStep(0);
    const int seq2Step = processorRef.getCurrentSeqStep(1);
    for (int i = 0; i < 8; ++i)
    {
        showLed(seq1StepLeds[(size_t)i], i == seq1Step);
        showLed(seq2StepLeds[(size_t)i], i == seq2Step);
    }

    // With DAW sync the host runs the transport: the manual controls are shut and show the host.
    const bool dawSync = processorRef.getDawSync();
    dawSyncToggle.setToggleState(dawSync, juce::dontSendNotification);
    juce::Component* const manualTransport[] = {&playButton, &tempoDragSlider, &tempoUpButton,
                                                &tempoDownButton};
    for (auto* control : manualTransport)
        control->setEnabled(!dawSync);
    setEditableOnClicks(tempoValueLabel, !dawSync);
    if (dawSync)
    {
        const bool playing = processorRef.isHostPlaying();
        const float tempo = processorRef.getHostTempo();
        playButton.setToggleState(playing, juce::dontSendNotification);
        tempoDragSlider.setValue(tempo, juce::dontSendNotification);
        if (!tempoValueLabel.isBeingEdited())
            tempoValueLabel.setText(wholeBpm(tempo), juce::dontSendNotification);
        hostStatusLabel.setText(juce::String(playing ? "HOST: PLAY " : "HOST: STOP ") +
                                    juce::String(tempo, 1) + " BPM",
                                juce::dontSendNotification);
    }
    else
    {
        playButton.setToggleState(processorRef.getManualPlay(), juce::dontSendNotification);
        hostStatusLabel.setText("HOST: MANUAL", juce::dontSendNotification);
    }

    // A pulse lights its rhythm's LED on the tick that notices it and the two after; pulses
    // between two ticks count as one, and a steady stream keeps the LED lit.
    for (int r = 0; r < 8; ++r)
    {
        const auto index = (size_t)r;
        const int count = processorRef.getRhythmPulseCount(r);
        if (count != lastRhythmPulseCounts[index])
        {
            lastRhythmPulseCounts[index] = count;
            rhythmLedHoldTicks[index] = 3;
        }
        showLed(rhythmLeds[index], rhythmLedHoldTicks[index] > 0);
        if (rhythmLedHoldTicks[index] > 0)
            --rhythmLedHoldTicks[index];
    }

    for (int lfo = 0; lfo < 2; ++lfo)
        showLed(lfoLeds[(size_t)lfo], processorRef.getLfoDisplayValue(lfo) > 0.0f);
}

bool QDVostrelAudioProcessorEditor::isAnyComboBoxMenuOpen() const
{
    const juce::ComboBox* const boxes[] = {
        &userPresetBox,    &rootKeyBox,        &scaleBox,       &vco1WaveBox,   &vco2WaveBox,
        &rhythmClockBox,   &seqOctaveRangeBox, &seq1LengthBox,  &seq2LengthBox, &seq1DirectionBox,
        &seq2DirectionBox, &lfoWaveBoxes[0],   &lfoWaveBoxes[1]};
    for (const auto* box : boxes)
        if (box->isPopupActive())
            return true;
    for (size_t route = 0; route < 8; ++route)
        if (patchSourceBoxes[route].isPopupActive() || patchDestinationBoxes[route].isPopupActive())
            return true;
    return false;
}

void QDVostrelAudioProcessorEditor::refreshControlsFromProcessor()
{
    constexpr auto quietly = juce::dontSendNotification;
    auto& p = processorRef;

    rootKeyBox.setSelectedId(p.getScaleRoot() + 1, quietly);
    scaleBox.setSelectedId(p.getQuantizeMode() + 1, quietly);

    for (int vco = 0; vco < 2; ++vco)
    {
        const bool first = vco == 0;
        (first ? vco1WaveBox : vco2WaveBox).setSelectedId(p.getVcoWave(vco) + 1, quietly);
        (first ? vco1TuneSlider : vco2TuneSlider).setValue(p.getVcoTune(vco), quietly);
        (first ? vco1LevelSlider : vco2LevelSlider).setValue(p.getVcoMainLevel(vco), quietly);
        (first ? vco1Sub1DivSlider : vco2Sub1DivSlider).setValue(p.getVcoSubDivision(vco, 0), quietly);
        (first ? vco1Sub1LevelSlider : vco2Sub1LevelSlider).setValue(p.getVcoSubLevel(vco, 0), quietly);
        (first ? vco1Sub2DivSlider : vco2Sub2DivSlider).setValue(p.getVcoSubDivision(vco, 1), quietly);
        (first ? vco1Sub2LevelSlider : vco2Sub2LevelSlider).setValue(p.getVcoSubLevel(vco, 1), quietly);
    }

    cutoffSlider.setValue(p.getFilterCutoff(), quietly);
    resonanceSlider.setValue(p.getFilterResonance(), quietly);
    driveSlider.setValue(p.getFilterDrive(), quietly);
    vcfEgAmountSlider.setValue(p.getVcfEgAmount(), quietly);
    vcfAttackSlider.setValue(p.getVcfAttack(), quietly);
    vcfDecaySlider.setValue(p.getVcfDecay(), quietly);
    vcaAttackSlider.setValue(p.getVcaAttack(), quietly);
    vcaDecaySlider.setValue(p.getVcaDecay(), quietly);
    masterVolumeSlider.setValue(p.getMasterVolume(), quietly);

    dawSyncToggle.setToggleState(p.getDawSync(), quietly);
    playButton.setToggleState(p.getManualPlay(), quietly);
    // With DAW sync the tempo display belongs to the host (the tick shows it).
    if (!p.getDawSync())
    {
        tempoDragSlider.setValue(p.getManualTempo(), quietly);
        if (!tempoValueLabel.isBeingEdited())
            tempoValueLabel.setText(wholeBpm(p.getManualTempo()), quietly);
    }

    rhythmClockBox.setSelectedId(valueTexts::rhythmClockIdFromDivider(p.getRhythmClockDivider()), quietly);
    seqOctaveRangeBox.setSelectedId(p.getSeqOctaveRange() + 1, quietly);

    juce::Button* const assignToggles[] = {&seq1OscToggle, &seq1Sub1Toggle, &seq1Sub2Toggle,
                                           &seq2OscToggle, &seq2Sub1Toggle, &seq2Sub2Toggle};
    for (int i = 0; i < 6; ++i)
        assignToggles[i]->setToggleState(p.getSeqAssign(i / 3, i % 3), quietly);
    vco2FollowsSeq1Toggle.setToggleState(p.getVco2FollowsSeq1(), quietly);

    for (int lfo = 0; lfo < 2; ++lfo)
    {
        const auto index = (size_t)lfo;
        lfoRateSliders[index].setValue(p.getLfoRate(lfo), quietly);
        lfoSyncToggles[index].setToggleState(p.getLfoSync(lfo), quietly);
        lfoWaveBoxes[index].setSelectedId(p.getLfoWave(lfo) + 1, quietly);
        // The text follows the SYNC state as well as the value.
        lfoRateSliders[index].updateText();
    }

    seq1LengthBox.setSelectedId(p.getSeqLength(0), quietly);
    seq2LengthBox.setSelectedId(p.getSeqLength(1), quietly);
    seq1DirectionBox.setSelectedId(p.getSeqDirection(0) + 1, quietly);
    seq2DirectionBox.setSelectedId(p.getSeqDirection(1) + 1, quietly);

    // Steps past a sequencer's length are dimmed but their knobs still turn; only their octave
    // arrows are shut.
    const int lengths[] = {p.getSeqLength(0), p.getSeqLength(1)};
    for (int step = 0; step < 8; ++step)
    {
        const auto index = (size_t)step;
        seq1StepSliders[index].setValue(p.getSeqStepValue(0, step), quietly);
        seq2StepSliders[index].setValue(p.getSeqStepValue(1, step), quietly);
        seq1OctaveLabels[index].setText(formatStepOctave(p.getSeqStepOctave(0, step)), quietly);
        seq2OctaveLabels[index].setText(formatStepOctave(p.getSeqStepOctave(1, step)), quietly);

        for (int seq = 0; seq < 2; ++seq)
        {
            const bool first = seq == 0;
            auto& up = (first ? seq1OctaveUpButtons : seq2OctaveUpButtons)[index];
            auto& down = (first ? seq1OctaveDownButtons : seq2OctaveDownButtons)[index];
            juce::Component* const column[] = {&(first ? seq1StepSliders : seq2StepSliders)[index],
                                               &(first ? seq1StepLabels : seq2StepLabels)[index], &up,
                                               &(first ? seq1OctaveLabels : seq2OctaveLabels)[index], &down};
            const bool inUse = step < lengths[seq];
            for (auto* control : column)
                control->setAlpha(inUse ? 1.0f : 0.3f);
            up.setEnabled(inUse);
            down.setEnabled(inUse);
        }

        // The step texts depend on the octave range, which may have changed under the same values.
        seq1StepSliders[index].updateText();
        seq2StepSliders[index].updateText();
    }

    for (int r = 0; r < 8; ++r)
    {
        const auto index = (size_t)r;
        rhythmDivisionSliders[index].setValue(p.getRhythmDivision(r), quietly);
        rhythmToSeq1Toggles[index].setToggleState(p.getRhythmToSeq(r, 0), quietly);
        rhythmToSeq2Toggles[index].setToggleState(p.getRhythmToSeq(r, 1), quietly);
        rhythmOctaveToggles[index].setToggleState(p.getRhythmOctave(r), quietly);
    }

    for (int route = 0; route < 8; ++route)
    {
        const auto index = (size_t)route;
        patchSourceBoxes[index].setSelectedId(p.getPatchSource(route) + 1, quietly);
        patchDestinationBoxes[index].setSelectedId(p.getPatchDestination(route) + 1, quietly);
        patchAmountSliders[index].setValue(p.getPatchAmount(route), quietly);
    }
}
