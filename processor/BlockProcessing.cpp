/*
 * Runs the processor's audio path. prepareToPlay clears the voice and transport state and primes
 * the filter, envelopes, clock and level ramps from the current engine values. Each processBlock
 * copies parameters into the engine, applies pending reset requests and clock settings, and reads
 * the host transport. It then renders the buffer in sub-blocks split at each incoming MIDI event,
 * so notes land on their own sample. The sequencer MIDI collected while rendering replaces the
 * incoming MIDI at the end.
 */
#include "processor/PluginProcessor.h"

namespace
{
// prepareToPlay reserves 256 × 8 = 2048 bytes of sequencer output MIDI from this.
constexpr int reservedSequencerEvents = 256;
} // namespace

void QDVostrelAudioProcessor::prepareToPlay(double hostRate, int)
{
    voice.prepare();
    blockPpqValid = false;
    blockPlaying = false;

    // Floored at 1 Hz so the filter, envelopes, clock and readHostTransport's ppq-per-sample
    // division never work from a zero or negative rate.
    sampleRate = juce::jmax(hostRate, 1.0);

    vco1.prepare(hostRate);
    vco2.prepare(hostRate);

    // The smoothed filter values and the level ramps take the new targets at the first rendered
    // sample, whatever the host sets before it.
    filter.prepare(sampleRate);
    filter.setTargets(filterCutoff.load(), filterResonance.load(), filterDrive.load());

    vcfEnvelope.prepare(sampleRate);
    vcaEnvelope.prepare(sampleRate);
    vcfEnvelope.setTimes(vcfAttack.load(), vcfDecay.load());
    vcaEnvelope.setTimes(vcaAttack.load(), vcaDecay.load());

    clock.prepare(sampleRate);
    applyClockSettings();

    updateOscillatorPitch();

    // The ramps count in steps of the host rate as given.
    smoothedVelocity.reset(hostRate, 0.005);
    smoothedVelocity.setCurrentAndTargetValue(1.0f);
    // Each level ramp is paired with the engine value it follows. It is then given a 20 ms ramp
    // and set straight to that value, so the first block starts at the current level without a
    // glide.
    const std::pair<juce::SmoothedValue<float>*, const std::atomic<float>*> levelRamps[] = {
        {&smoothedVco1Main, &vco1Main},      {&smoothedVco1Sub1, &vco1Sub1Level},
        {&smoothedVco1Sub2, &vco1Sub2Level}, {&smoothedVco2Main, &vco2Main},
        {&smoothedVco2Sub1, &vco2Sub1Level}, {&smoothedVco2Sub2, &vco2Sub2Level},
        {&smoothedMaster, &masterVolume}};
    for (auto [ramp, value] : levelRamps)
    {
        ramp->reset(hostRate, 0.02);
        ramp->setCurrentAndTargetValue(value->load());
    }

    sequencerMidiOut.ensureSize(reservedSequencerEvents * 8);
    renderedSincePrepare = false;
}

// The divider, lengths and directions the engine values ask for; a new divider drops the lock to
// the host grid so the clock rebuilds its counts.
void QDVostrelAudioProcessor::applyClockSettings()
{
    clock.setClockDivider(snapClockDivider(rhythmClockDivider.load()));
    clock.setSequencerLengths(seq1Length.load(), seq2Length.load());
    clock.setSequencerDirections(seq1Direction.load(), seq2Direction.load());
}

void QDVostrelAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();

    // Parameters reach the engine first, so the resets, clock settings and transport reading below
    // all see this block's values.
    syncEngineFromParameters();

    // exchange reads and clears the request in one step, so each request is acted on once.
    if (hostLockResetRequest.exchange(false))
        voice.dropHostLock();

    selectSequencerSteps(currentSeqStep[0].load(), currentSeqStep[1].load());

    applyClockSettings();

    applyPendingVoiceReset();
    if (resetAllRequest.exchange(false))
        applyResetAllTail();

    buffer.clear();
    readHostTransport(n);

    sequencerMidiOut.clear();
    // Renders from the previous event up to each event's position, then applies the event.
    // Positions are clamped to 0..n. Example: with events at 100 and 300 in a 512-sample block, it
    // renders 0–100 and 100–300 in the loop, and 300–512 after it.
    int last = 0;
    for (const auto metadata : midiMessages)
    {
        const int pos = juce::jlimit(0, n, metadata.samplePosition);
        renderSubBlock(buffer, last, pos - last, sequencerMidiOut);
        // Only note and controller messages matter; a long sysex is never copied.
        const auto status = metadata.numBytes > 0 ? (metadata.data[0] & 0xf0) : 0;
        if (status == 0x80 || status == 0x90 || status == 0xb0)
            handleMidiMessage(juce::MidiMessage(metadata.data, metadata.numBytes, metadata.samplePosition));
        last = pos;
    }
    renderSubBlock(buffer, last, n - last, sequencerMidiOut);

    // Incoming MIDI is not passed on: only the sequencer's events within 0..n go out, at their own
    // positions.
    midiMessages.clear();
    midiMessages.addEvents(sequencerMidiOut, 0, n, 0);
}

// Restarts the clock at its first steps, closes both envelopes, returns velocity to full and
// recomputes pitch, then raises clockResetRequest.
void QDVostrelAudioProcessor::applyPendingVoiceReset()
{
    if (!voiceResetRequest.exchange(false))
        return;

    voice.resetVoice();

    clock.reset();
    selectSequencerSteps(clock.seq1StepIndex, clock.seq2StepIndex);

    vcfEnvelope.reset();
    vcaEnvelope.reset();
    smoothedVelocity.setCurrentAndTargetValue(1.0f);

    updateOscillatorPitch();
    clockResetRequest.store(true);
}

// A key held through RESET ALL stays held but falls silent; the next note plays the new patch.
void QDVostrelAudioProcessor::applyResetAllTail()
{
    voice.resetAllTail();
    vcfEnvelope.reset();
    vcaEnvelope.reset();
    releaseSequencerGate();
}

void QDVostrelAudioProcessor::readHostTransport(int numSamples)
{
    // Defaults for a block without a usable transport: manual tempo, stopped, no position. Each
    // early return below leaves them in place.
    blockPpqValid = false;
    blockPlaying = false;
    blockStartPpq = 0.0;
    ppqPerSample = 0.0;
    blockTempo = manualTempo.load();
    hostPlaying.store(false);

    if (!dawSync.load())
        return;
    auto* playHead = getPlayHead();
    if (playHead == nullptr)
        return;
    const auto position = playHead->getPosition();
    if (!position.hasValue())
        return;

    // A non-finite tempo or position counts as none given: the clock turns positions into tick counts.
    const bool playing = position->getIsPlaying();
    const auto hostBpm = position->getBpm();
    double bpm = hostBpm.hasValue() && std::isfinite(*hostBpm) ? *hostBpm : double(manualTempo.load());
    // Host and manual tempo alike are clamped to TempoRange, which also bounds ppqPerSample.
    bpm = juce::jlimit(TempoRange::minimum, TempoRange::maximum, bpm);

    hostTempo.store(float(bpm));
    hostPlaying.store(playing);
    blockTempo = bpm;
    blockPlaying = playing;

    const auto ppq = position->getPpqPosition();
    if (!ppq.hasValue() || !std::isfinite(*ppq))
        return;

    blockPpqValid = true;
    blockStartPpq = *ppq;
    // Example: at 120 BPM and 48000 Hz, 120 / 60 / 48000 ≈ 0.0000417 quarter notes per sample.
    ppqPerSample = bpm / 60.0 / sampleRate;

    // Stopped with a known position: if the sequencers were locked to the host, they go back to
    // their start. The lock is then dropped so the next play resyncs.
    if (!playing)
    {
        if (voice.hostLocked)
            resetSequencersToStart();
        voice.dropHostLock();
        return;
    }

    // A jump is a start more than 0.01 quarter note away from where the last block predicted; a
    // negative prediction means none yet. Example: a 512-sample block starting at 4.0 at the rate
    // above predicts about 4.0213, so a start of 8.0 counts as a jump.
    const bool jumped = voice.expectedNextPpq >= 0.0 && std::abs(*ppq - voice.expectedNextPpq) > 0.01;
    // On first lock or after a jump, the clock is rebuilt from this position with the current
    // divisions and routings of all 8 rhythms. The sequencer gate closes so no step holds over the
    // jump.
    if (!voice.hostLocked || jumped)
    {
        RhythmClock::Divisions divisions;
        RhythmClock::Routing toSeq1, toSeq2;
        for (int r = 0; r < 8; ++r)
        {
            divisions[size_t(r)] = rhythmDivision[r].load();
            toSeq1[size_t(r)] = rhythmToSeq1[r].load();
            toSeq2[size_t(r)] = rhythmToSeq2[r].load();
        }
        clock.syncToPpq(*ppq, divisions, toSeq1, toSeq2);
        selectSequencerSteps(clock.seq1StepIndex, clock.seq2StepIndex);
        releaseSequencerGate();
    }
    voice.hostLocked = true;
    // The next block's expected start, checked on the next call to detect a jump.
    voice.expectedNextPpq = *ppq + numSamples * ppqPerSample;
}

void QDVostrelAudioProcessor::handleMidiMessage(const juce::MidiMessage& message)
{
    const auto* raw = message.getRawData();
    if (message.getRawDataSize() < 3)
        return;
    const int status = raw[0] & 0xf0;
    const int number = raw[1];
    const int value = raw[2];

    // Only a note-on with nonzero velocity starts a note. The newest note takes over the single
    // voice, replacing heldNote.
    if (status == 0x90 && value != 0)
    {
        voice.heldNote = number;
        voice.lastNote = number;
        const float v = message.getFloatVelocity();
        voice.velocity = clampOrFallback(v, 0.0f, 1.0f, 1.0f);
        // Equal temperament from note 69 at 440 Hz: note 60 gives 440 × 2^(-9/12) ≈ 261.6 Hz.
        voice.baseFrequency = 440.0 * std::pow(2.0, (number - 69) / 12.0);
        updateOscillatorPitch();
        smoothedVelocity.setTargetValue(v * 0.9f);
        voice.keyGate = true;
        vcfEnvelope.startAttack(true);
        vcaEnvelope.startAttack(true);
        updateGate();
        return;
    }

    // Velocity-0 note-ons count as note-offs. A note-off releases only the held note, so letting
    // go of an older overlapped key keeps the newer one sounding. CC 120 and 123 release whatever
    // is held.
    const bool noteOff = status == 0x80 || (status == 0x90 && value == 0);
    const bool allOff = status == 0xb0 && (number == 120 || number == 123);
    if ((noteOff && number == voice.heldNote) || allOff)
    {
        voice.keyGate = false;
        vcfEnvelope.release();
        vcaEnvelope.release();
        updateGate();
        voice.heldNote = -1;
    }
}

void QDVostrelAudioProcessor::resetSequencersToStart()
{
    clock.reset();
    voice.clearRhythmGates();
    selectSequencerSteps(clock.seq1StepIndex, clock.seq2StepIndex);
    releaseSequencerGate();
}

void QDVostrelAudioProcessor::releaseSequencerGate()
{
    voice.releaseSequencerGate();
}

void QDVostrelAudioProcessor::startSequencerGate(double tempo, int division)
{
    // A new step never shortens a gate that is still open.
    voice.seqGateCountdown = juce::jmax(voice.seqGateCountdown, gateLengthSamples(tempo, division));
    if (!voice.seqGate)
    {
        voice.seqGate = true;
        voice.gate = true;
    }
}

void QDVostrelAudioProcessor::triggerEnvelopes()
{
    vcfEnvelope.startAttack(voice.keyGate);
    vcaEnvelope.startAttack(voice.keyGate);
}
