/*
 * Turns the two sequencers' current steps into oscillator pitch. selectSequencerSteps maps each
 * raw step index into its sequencer's length, reads the step values into the voice and derives
 * per-oscillator pitch offsets. It then records the chosen indices and calls
 * updateOscillatorPitch, which combines those offsets with tune, octave and modulation offsets and
 * sets each oscillator's frequency. The remaining methods pass current atomic settings (octave
 * range, clock divider, sample rate) to SequencerMath.
 */
#include "processor/PluginProcessor.h"
#include "processor/dsp/ScaleQuantizer.h"
#include "processor/dsp/SequencerMath.h"

void QDVostrelAudioProcessor::selectSequencerSteps(int seq1StepIndex, int seq2StepIndex)
{
    // The raw index is mapped through SequencerMath against the current length before it indexes
    // the step arrays.
    const int i1 = SequencerMath::selectedStepIndex(seq1StepIndex, seq1Length.load());
    const int i2 = SequencerMath::selectedStepIndex(seq2StepIndex, seq2Length.load());
    voice.currentStepValue[0] = seq1Step[i1].load();
    voice.currentStepValue[1] = seq2Step[i2].load();

    const auto offsets = SequencerMath::sequencerPitchOffsets(
        voice.currentStepValue[0], voice.currentStepValue[1], seq1AssignOsc.load(), seq2AssignOsc.load(),
        vco2FollowsSeq1.load(), seqOctaveRange.load());
    voice.seqPitchOffset[0] = offsets.vco1;
    voice.seqPitchOffset[1] = offsets.vco2;

    // The chosen indices are stored atomically, after the voice fields are set.
    currentSeqStep[0].store(i1);
    currentSeqStep[1].store(i2);
    // Needed because seqPitchOffset just changed; without it the oscillators keep the previous
    // step's frequency.
    updateOscillatorPitch();
}

int QDVostrelAudioProcessor::gateLengthSamples(double tempo, int division) const
{
    return SequencerMath::gateLengthSamples(tempo, division, sampleRate, rhythmClockDivider.load());
}

int QDVostrelAudioProcessor::modulatedDivision(int division, float modulation)
{
    return SequencerMath::modulatedDivision(division, modulation);
}

int QDVostrelAudioProcessor::sequencedSubDivision(int divider, float stepValue, bool assigned) const
{
    return SequencerMath::sequencedSubDivision(divider, stepValue, assigned, seqOctaveRange.load());
}

float QDVostrelAudioProcessor::stepValueToSemitones(float stepValue) const
{
    return SequencerMath::stepValueToSemitones(stepValue, seqOctaveRange.load());
}

void QDVostrelAudioProcessor::updateOscillatorPitch()
{
    // useReferenceMaths also chooses the frequency path below, so the note and frequency come from
    // the same maths.
    const int note = useReferenceMaths ? ScaleQuantizer::baseNote(voice.heldNote, voice.baseFrequency)
                                       : pitchMemo.baseNoteFor(voice.heldNote, voice.baseFrequency);
    const int root = scaleRoot.load();
    const int mode = quantizeMode.load();
    const float tunes[2] = {vco1Tune.load(), vco2Tune.load()};
    VcoCore* oscillators[2] = {&vco1, &vco2};
    for (int k = 0; k < 2; ++k)
    {
        // Slot k gathers oscillator k's tune, latched octave, sequencer and modulation offsets;
        // index 0 is vco1 and 1 is vco2, as in selectSequencerSteps.
        const ScaleQuantizer::PitchOffsets offsets{tunes[k], voice.latchedOctaveOffset[k],
                                                   voice.seqPitchOffset[k], voice.modPitchOffset[k]};
        oscillators[k]->setFrequency(
            useReferenceMaths
                ? ScaleQuantizer::oscillatorFrequency<ReferenceMaths>(voice.baseFrequency, note, root, mode,
                                                                      offsets)
                : pitchMemo.frequencyFor<FastMaths>(k, voice.baseFrequency, note, root, mode, offsets));
    }
}
