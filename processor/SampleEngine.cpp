#include "processor/PluginProcessor.h"
#include "processor/dsp/Lfo.h"
#include "processor/dsp/PatchBay.h"
#include "processor/dsp/ScaleQuantizer.h"
#include "processor/dsp/SequencerMath.h"

namespace
{
namespace Destination = PatchDestination;

// The mix goes through tanhf(1.18 x mix), normalised so a full-scale mix comes out at full scale.
constexpr float mixDrive = 1.18f;
// The amplifier's fixed gain after the filter, envelope, velocity and master.
constexpr float outputGain = 0.44f;

float keytrackOf(int note)
{
    return clampOrFallback((note - 60) / 24.0f, -1.0f, 1.0f, 0.0f);
}
} // namespace

void QDVostrelAudioProcessor::takeSnapshot(SubBlockSnapshot& snapshot) const
{
    snapshot.anyDivisionRoute = false;
    for (int k = 0; k < 8; ++k)
    {
        snapshot.routeSource[k] = patchSource[k].load();
        snapshot.routeDestination[k] = patchDestination[k].load();
        snapshot.routeAmount[k] = patchAmount[k].load();
        if (snapshot.routeDestination[k] >= Destination::rhythm1Div &&
            snapshot.routeDestination[k] < Destination::rhythm1Div + 8)
            snapshot.anyDivisionRoute = true;
    }
    snapshot.continuousRoutes =
        PatchBay::activeRoutes(snapshot.routeSource, snapshot.routeDestination, snapshot.routeAmount);
    snapshot.divisionRoutes =
        PatchBay::activeRoutes(snapshot.routeSource, snapshot.routeDestination, snapshot.routeAmount,
                               Destination::rhythm1Div, Destination::rhythm1Div + 7);
    snapshot.anyEventRoute = false;
    snapshot.anyEnvelopeTimeRoute = false;
    for (int k = 0; k < 8; ++k)
    {
        const int destination = snapshot.routeDestination[k];
        if (snapshot.routeSource[k] != PatchSource::off && destination >= Destination::trigger &&
            destination <= Destination::reset)
            snapshot.anyEventRoute = true;
        if (destination >= Destination::vcfAttack && destination <= Destination::vcaDecay)
            snapshot.anyEnvelopeTimeRoute = true;
    }
    snapshot.pwmRouted[0] =
        PatchBay::isPwmRouted(snapshot.routeSource, snapshot.routeDestination, Destination::vco1Pwm);
    snapshot.pwmRouted[1] =
        PatchBay::isPwmRouted(snapshot.routeSource, snapshot.routeDestination, Destination::vco2Pwm);
    snapshot.anyOctaveFlag = false;
    for (int r = 0; r < 8; ++r)
    {
        snapshot.rhythmDivisions[size_t(r)] = rhythmDivision[r].load();
        snapshot.toSeq1[size_t(r)] = rhythmToSeq1[r].load();
        snapshot.toSeq2[size_t(r)] = rhythmToSeq2[r].load();
        snapshot.octaveFlags[r] = rhythmOctave[r].load();
        snapshot.anyOctaveFlag = snapshot.anyOctaveFlag || snapshot.octaveFlags[r];
    }
}

template <typename Maths>
RhythmClock::Divisions
QDVostrelAudioProcessor::modulatedRhythmDivisions(const SubBlockSnapshot& snapshot) const
{
    RhythmClock::Divisions divisions;
    for (int r = 0; r < 8; ++r)
        divisions[size_t(r)] = juce::jlimit(1, 16, snapshot.rhythmDivisions[size_t(r)]);
    // With no route to a division, every offset is 0 and the divisions stay as set.
    if (!snapshot.anyDivisionRoute)
        return divisions;

    // The envelopes and gates as the previous sample left them.
    ModulationSources sources{};
    sources.seq1Cv = currentStepValue[0];
    sources.seq2Cv = currentStepValue[1];
    sources.vcfEg = float(vcfEnvelope.level);
    sources.vcaEg = float(vcaEnvelope.level);
    sources.velocity = velocity;
    sources.keytrack = keytrackOf(lastNote);
    sources.gate = gate ? 1.0f : 0.0f;
    for (int r = 0; r < 8; ++r)
        sources.rhythmGate[r] = rhythmGateCountdown[r] > 0 ? 1.0f : 0.0f;

    if constexpr (Maths::isFast)
    {
        // Only the routes to a division: the offsets of every other destination are not used here.
        sources.lfo1 = 0.0f;
        sources.lfo2 = 0.0f;
        const ModulationOffsets offsets = PatchBay::evaluate(sources, snapshot.divisionRoutes);
        for (int k = 0; k < snapshot.divisionRoutes.count; ++k)
        {
            // Only a routed division can move; one with several routes is worked out again, alike.
            const int slot = snapshot.divisionRoutes.slot[k];
            const int r = slot - ModulationOffsets::slotOf(Destination::rhythm1Div);
            divisions[size_t(r)] = SequencerMath::modulatedDivision<Maths>(
                juce::jlimit(1, 16, snapshot.rhythmDivisions[size_t(r)]), offsets.values[slot]);
        }
        return divisions;
    }
    return PatchBay::modulatedRhythmDivisions(sources, snapshot.routeSource, snapshot.routeDestination,
                                              snapshot.routeAmount, divisions);
}

void QDVostrelAudioProcessor::renderSubBlock(juce::AudioBuffer<float>& buffer, int start, int num,
                                             juce::MidiBuffer& midiOut)
{
    if (useReferenceMaths)
        renderSubBlockWith<ReferenceMaths>(buffer, start, num, midiOut);
    else if (useWideInstructions && processorHasWideInstructions)
        renderSubBlockWide(buffer, start, num, midiOut);
    else
        renderSubBlockWith<FastMaths>(buffer, start, num, midiOut);
}

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
bool QDVostrelAudioProcessor::hasWideInstructions() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

// The fast form once more, for processors with AVX2 and FMA: three-operand instructions and fused
// multiply-adds shorten the filter's chain of saturations. Everything it calls is inlined into it, so
// no function compiled for those processors is shared with code that runs on any x86-64.
__attribute__((target("avx2,fma"), flatten)) void
QDVostrelAudioProcessor::renderSubBlockWide(juce::AudioBuffer<float>& buffer, int start, int num,
                                            juce::MidiBuffer& midiOut)
{
    renderSubBlockWith<FastMaths>(buffer, start, num, midiOut);
}
#else
bool QDVostrelAudioProcessor::hasWideInstructions() noexcept
{
    return false;
}

void QDVostrelAudioProcessor::renderSubBlockWide(juce::AudioBuffer<float>& buffer, int start, int num,
                                                 juce::MidiBuffer& midiOut)
{
    renderSubBlockWith<FastMaths>(buffer, start, num, midiOut);
}
#endif

// The reference form follows the formulas step by step. The fast form (Maths::isFast) runs the same
// steps with the approximations of FastMaths and skips what cannot change the result: the patch bay
// of routes that add nothing, events and envelope-time modulation without a route, the rate power of
// an LFO whose knob has not moved.
template <typename Maths>
void QDVostrelAudioProcessor::renderSubBlockWith(juce::AudioBuffer<float>& buffer, int start, int num,
                                                 juce::MidiBuffer& midiOut)
{
    if (num < 1)
        return;

    vco1.setWaveform(juce::jlimit(0, 2, vco1Wave.load()));
    vco2.setWaveform(juce::jlimit(0, 2, vco2Wave.load()));

    SubBlockSnapshot snapshot;
    snapshot.subDivider[0][0] = vco1Sub1Div.load();
    snapshot.subDivider[0][1] = vco1Sub2Div.load();
    snapshot.subDivider[1][0] = vco2Sub1Div.load();
    snapshot.subDivider[1][1] = vco2Sub2Div.load();
    snapshot.subAssigned[0][0] = seq1AssignSub1.load();
    snapshot.subAssigned[0][1] = seq1AssignSub2.load();
    snapshot.subAssigned[1][0] = seq2AssignSub1.load();
    snapshot.subAssigned[1][1] = seq2AssignSub2.load();

    selectSequencerSteps(currentSeqStep[0].load(), currentSeqStep[1].load());

    juce::SmoothedValue<float>* const levelRamps[6] = {&smoothedVco1Main, &smoothedVco1Sub1,
                                                       &smoothedVco1Sub2, &smoothedVco2Main,
                                                       &smoothedVco2Sub1, &smoothedVco2Sub2};
    const std::atomic<float>* const levelValues[6] = {&vco1Main, &vco1Sub1Level, &vco1Sub2Level,
                                                      &vco2Main, &vco2Sub1Level, &vco2Sub2Level};
    for (int k = 0; k < 6; ++k)
        levelRamps[k]->setTargetValue(levelValues[k]->load());
    smoothedMaster.setTargetValue(masterVolume.load());

    filter.setTargets(filterCutoff.load(), filterResonance.load(), filterDrive.load());
    const float envelopeTimes[4] = {vcfAttack.load(), vcfDecay.load(), vcaAttack.load(), vcaDecay.load()};
    applyEnvelopeTimes(envelopeTimes);

    const float normaliser = 1.0f / std::tanh(mixDrive);
    takeSnapshot(snapshot);

    const bool sync = dawSync.load();
    if (clockResetRequest.exchange(false))
    {
        clock.reset();
        releaseSequencerGate();
        std::fill(std::begin(rhythmGateCountdown), std::end(rhythmGateCountdown), 0);
        std::fill(std::begin(patchEventHigh), std::end(patchEventHigh), false);
        std::fill(std::begin(latchedOctaveOffset), std::end(latchedOctaveOffset), 0.0f);
        if (sync && blockPpqValid && blockPlaying)
            clock.syncToPpq(blockStartPpq + start * ppqPerSample, modulatedRhythmDivisions<Maths>(snapshot),
                            snapshot.toSeq1, snapshot.toSeq2);
        selectSequencerSteps(clock.seq1StepIndex, clock.seq2StepIndex);
    }

    const bool freeRun = sync ? blockPlaying : manualPlay.load();
    const double freeTempo = sync ? blockTempo : double(manualTempo.load());
    const float vcfEgAmountValue = vcfEgAmount.load();
    const float resonanceValue = filterResonance.load();
    const float driveValue = filterDrive.load();
    const bool assignOsc[2] = {seq1AssignOsc.load(), seq2AssignOsc.load()};
    const bool follows = vco2FollowsSeq1.load();
    const int numChannels = buffer.getNumChannels();

    bool storedEnvelopeTimeOffsets = false;
    for (const float offset : envelopeTimeOffset)
        storedEnvelopeTimeOffsets = storedEnvelopeTimeOffsets || offset != 0.0f;

    // Without an event route every edge flag would be cleared on every sample.
    if (Maths::isFast && !snapshot.anyEventRoute)
        std::fill(std::begin(patchEventHigh), std::end(patchEventHigh), false);

    // The last LFO rate of each LFO and the knob, sync and tempo it was worked out for.
    double knownLfoRate[2] = {0.0, 0.0};
    float knownLfoKnob[2] = {-1.0f, -1.0f};
    bool knownLfoSync[2] = {false, false};
    double knownLfoTempo[2] = {0.0, 0.0};

    // The last sequenced divider of each sub and the step value and range it came from; the knob's
    // divider is fixed for the sub-block.
    struct KnownSubDivider
    {
        float stepValue = std::numeric_limits<float>::quiet_NaN();
        int range = -1;
        int divider = 1;
    };
    KnownSubDivider knownSubDivider[2][2];

    // The fast form runs the filter one sample behind the rest: the twelve parts of the previous
    // sample's filter are spread through this sample's work, so that the modulation and the
    // oscillators run while the filter's chains of saturations wait. Its gains wait with it, and the
    // last sample's filter is finished before the sub-block ends. The reference form filters each
    // sample in place.
    bool filterInFlight = false;
    int inFlightIndex = start;
    float inFlightGains[4] = {};
    const auto runFilterPart = [&](int part)
    {
        if constexpr (Maths::isFast)
            if (filterInFlight)
                filter.runHostSamplePart<Maths>(part);
    };
    const auto writeFilteredSample = [&]
    {
        const double y = filter.finishHostSample<Maths>();
        const float out =
            float(y) * inFlightGains[0] * inFlightGains[1] * outputGain * inFlightGains[2] * inFlightGains[3];
        for (int c = 0; c < numChannels; ++c)
            buffer.setSample(c, inFlightIndex, out);
    };

    for (int i = start; i < start + num; ++i)
    {
        runFilterPart(0);

        sendSequencerNoteOffs(i, midiOut);

        const auto divisions = modulatedRhythmDivisions<Maths>(snapshot);

        ClockTick tick{};
        tick.seq1StepIndex = clock.seq1StepIndex;
        tick.seq2StepIndex = clock.seq2StepIndex;
        if (blockPpqValid)
        {
            if (blockPlaying)
                tick = clock.advanceToPpq(blockStartPpq + i * ppqPerSample, divisions, snapshot.toSeq1,
                                          snapshot.toSeq2);
        }
        else
        {
            tick = clock.advanceFreeRunning(freeRun, freeTempo, divisions, snapshot.toSeq1, snapshot.toSeq2);
        }

        // Rhythm pulses; a sequencer's notes take the smallest division among its fired rhythms.
        bool seqTriggered[2] = {false, false};
        int pulseDivision[2] = {16, 16};
        for (int r = 0; r < 8; ++r)
        {
            if (!tick.rhythmFired[size_t(r)])
                continue;
            rhythmPulseCount[r].fetch_add(1);
            rhythmGateCountdown[r] = gateLengthSamples(blockTempo, divisions[size_t(r)]);
            const bool routed[2] = {snapshot.toSeq1[size_t(r)], snapshot.toSeq2[size_t(r)]};
            for (int s = 0; s < 2; ++s)
                if (routed[s])
                {
                    seqTriggered[s] = true;
                    pulseDivision[s] = juce::jmin(pulseDivision[s], divisions[size_t(r)]);
                }
        }

        if (tick.seq1Advanced || tick.seq2Advanced)
            selectSequencerSteps(tick.seq1StepIndex, tick.seq2StepIndex);

        latchStepOctaves(snapshot, tick);

        if (tick.anyAdvanced)
        {
            const int g1 = seqTriggered[0] ? pulseDivision[0] : 1;
            const int g2 = seqTriggered[1] ? pulseDivision[1] : 1;
            int g = 16;
            if (tick.seq1Advanced)
                g = juce::jmin(g, g1);
            if (tick.seq2Advanced)
                g = juce::jmin(g, g2);
            startSequencerGate(blockTempo, g);
            triggerEnvelopes();
            if (tick.seq1Advanced)
                sendSequencerNoteOn(0, i, gateLengthSamples(blockTempo, g1), midiOut);
            if (tick.seq2Advanced)
                sendSequencerNoteOn(1, i, gateLengthSamples(blockTempo, g2), midiOut);
        }

        if (seqGateCountdown > 0 && --seqGateCountdown == 0)
        {
            seqGate = false;
            gate = keyGate;
        }

        runFilterPart(1);
        vcfEnvelope.processSample<Maths>();
        vcaEnvelope.processSample<Maths>();
        const double vcfLevel = vcfEnvelope.level;
        const float vcaLevel = float(vcaEnvelope.level);

        for (int l = 0; l < 2; ++l)
        {
            double rate = 0.0;
            if constexpr (Maths::isFast)
            {
                const float knob = Lfo::modulatedRateKnob(lfoRate[l].load(), lfoRateModulation[l]);
                const bool synced = lfoSync[l].load();
                if (knob != knownLfoKnob[l] || synced != knownLfoSync[l] || blockTempo != knownLfoTempo[l])
                {
                    knownLfoKnob[l] = knob;
                    knownLfoSync[l] = synced;
                    knownLfoTempo[l] = blockTempo;
                    knownLfoRate[l] = lfoRateHz(l, blockTempo, lfoRateModulation[l]);
                }
                rate = knownLfoRate[l];
            }
            else
            {
                rate = lfoRateHz(l, blockTempo, lfoRateModulation[l]);
            }
            Lfo::advanceLfo<Maths>(lfoPhase[l], lfoValue[l], lfoWave[l].load(), rate, sampleRate);
        }
        runFilterPart(2);

        ModulationSources sources{};
        sources.seq1Cv = currentStepValue[0];
        sources.seq2Cv = currentStepValue[1];
        sources.vcfEg = float(vcfLevel);
        sources.vcaEg = vcaLevel;
        sources.velocity = velocity;
        sources.keytrack = keytrackOf(lastNote);
        sources.gate = gate ? 1.0f : 0.0f;
        sources.lfo1 = lfoValue[0];
        sources.lfo2 = lfoValue[1];
        for (int r = 0; r < 8; ++r)
        {
            sources.rhythmGate[r] = rhythmGateCountdown[r] >= 1 ? 1.0f : 0.0f;
            if (rhythmGateCountdown[r] >= 1)
                --rhythmGateCountdown[r];
        }

        PatchEvents events;
        if (!Maths::isFast || snapshot.anyEventRoute)
            events = PatchBay::detectEvents(sources, snapshot.routeSource, snapshot.routeDestination,
                                            snapshot.routeAmount, patchEventHigh);
        if (events.reset)
        {
            // RESET: both sequencers back to their start; that sample's SEQ CLOCK events are dropped.
            clock.seq1Counter = clock.seq2Counter = 0;
            clock.seq1Started = clock.seq2Started = false;
            clock.seq1StepIndex = RhythmClock::counterToStep(clock.seq1Direction, 0, clock.seq1Length, 0);
            clock.seq2StepIndex = RhythmClock::counterToStep(clock.seq2Direction, 0, clock.seq2Length, 1);
            selectSequencerSteps(clock.seq1StepIndex, clock.seq2StepIndex);
            sources.seq1Cv = currentStepValue[0];
            sources.seq2Cv = currentStepValue[1];
        }
        else
        {
            const bool clock1 = events.seq1Clock && !tick.seq1Advanced;
            const bool clock2 = events.seq2Clock && !tick.seq2Advanced;
            if (clock1 || clock2)
            {
                ClockTick eventTick{};
                clock.clockSequencers(clock1, clock2, eventTick);
                selectSequencerSteps(clock.seq1StepIndex, clock.seq2StepIndex);
                sources.seq1Cv = currentStepValue[0];
                sources.seq2Cv = currentStepValue[1];
                startSequencerGate(blockTempo, 1);
                triggerEnvelopes();
                const int length = gateLengthSamples(blockTempo, 1);
                if (clock1)
                    sendSequencerNoteOn(0, i, length, midiOut);
                if (clock2)
                    sendSequencerNoteOn(1, i, length, midiOut);
            }
        }
        if (events.trigger)
            triggerEnvelopes();

        // Without a route that can move an offset every offset is 0, and so are the step and pitch
        // modulation: the fast form then skips the evaluation and what only follows from it.
        const bool offsetsMove = !Maths::isFast || snapshot.continuousRoutes.count > 0;
        static const ModulationOffsets noOffsets{};
        ModulationOffsets evaluated;
        if constexpr (Maths::isFast)
        {
            if (offsetsMove)
                evaluated = PatchBay::evaluate(sources, snapshot.continuousRoutes);
        }
        else
        {
            evaluated = PatchBay::evaluate(sources, snapshot.routeSource, snapshot.routeDestination,
                                           snapshot.routeAmount);
        }
        const ModulationOffsets& o = offsetsMove ? evaluated : noOffsets;
        lfoRateModulation[0] = o.get(Destination::lfo1Rate);
        lfoRateModulation[1] = o.get(Destination::lfo1Rate + 1);

        // Step modulation moves the step value the pitch and the sequenced dividers use.
        float w[2] = {currentStepValue[0], currentStepValue[1]};
        if (offsetsMove)
        {
            w[0] = PatchBay::modulatedStepValue(currentStepValue[0], o, 0, currentSeqStep[0].load());
            w[1] = PatchBay::modulatedStepValue(currentStepValue[1], o, 1, currentSeqStep[1].load());
        }

        // The times take effect from the next sample. Without a route the offsets are 0 and the
        // knob times stand: the fast form sets them again only once stored offsets were cleared.
        if (!Maths::isFast || snapshot.anyEnvelopeTimeRoute)
        {
            for (int k = 0; k < 4; ++k)
                envelopeTimeOffset[k] = o.get(Destination::vcfAttack + k);
            applyEnvelopeTimes(envelopeTimes);
        }
        else if (storedEnvelopeTimeOffsets)
        {
            std::fill(std::begin(envelopeTimeOffset), std::end(envelopeTimeOffset), 0.0f);
            applyEnvelopeTimes(envelopeTimes);
            storedEnvelopeTimeOffsets = false;
        }

        SequencerMath::SequencerPitchOffsets pitch;
        if (offsetsMove)
            pitch =
                PatchBay::modulatedPitchOffsets(o, currentStepValue[0], currentStepValue[1], w[0], w[1],
                                                assignOsc[0], assignOsc[1], follows, seqOctaveRange.load());
        const float p1 = pitch.vco1;
        const float p2 = pitch.vco2;
        if (std::abs(p1 - modPitchOffset[0]) > 1e-5f || std::abs(p2 - modPitchOffset[1]) > 1e-5f)
        {
            modPitchOffset[0] = p1;
            modPitchOffset[1] = p2;
            updateOscillatorPitch();
        }

        runFilterPart(3);
        int subDividers[2][2];
        for (int v = 0; v < 2; ++v)
            for (int sub = 0; sub < 2; ++sub)
            {
                int d = juce::jlimit(1, 16, snapshot.subDivider[v][sub]);
                if (snapshot.subAssigned[v][sub])
                {
                    const int range = seqOctaveRange.load();
                    if constexpr (Maths::isFast)
                    {
                        // The step value moves only with the sequencer and its routes: the power of
                        // two is worked out again only then.
                        KnownSubDivider& known = knownSubDivider[v][sub];
                        if (!(w[v] == known.stepValue) || range != known.range)
                            known = {w[v], range,
                                     SequencerMath::sequencedSubDivision<Maths>(d, w[v], true, range)};
                        d = known.divider;
                    }
                    else
                    {
                        d = SequencerMath::sequencedSubDivision<Maths>(d, w[v], true, range);
                    }
                }
                const float offset = o.get(Destination::vco1Sub1Div + v * 2 + sub);
                subDividers[v][sub] =
                    Maths::isFast && offset == 0.0f ? d : SequencerMath::modulatedDivision<Maths>(d, offset);
            }

        filter.cutoffModOctaves = PatchBay::filterCutoffModulation(
            o.get(Destination::filterCutoff), o.get(Destination::vcfEgAmount), vcfEgAmountValue, vcfLevel);
        filter.resonanceTarget =
            PatchBay::modulatedResonance(resonanceValue, o.get(Destination::filterResonance));
        filter.driveTarget = PatchBay::modulatedDrive(driveValue, o.get(Destination::filterDrive));

        runFilterPart(4);
        const auto out1 =
            vco1.processSample<Maths>(subDividers[0][0], subDividers[0][1], o.get(Destination::vco1Pwm),
                                      snapshot.pwmRouted[0], [&](int point) { runFilterPart(5 + point); });
        runFilterPart(7);
        const auto out2 =
            vco2.processSample<Maths>(subDividers[1][0], subDividers[1][1], o.get(Destination::vco2Pwm),
                                      snapshot.pwmRouted[1], [&](int point) { runFilterPart(8 + point); });
        runFilterPart(10);

        float level[6];
        for (int k = 0; k < 6; ++k)
            level[k] = PatchBay::modulatedLevel(levelRamps[k]->getNextValue(),
                                                o.get(Destination::vco1MainLevel + k));

        runFilterPart(11);
        filter.smoothTowardTargets();

        const float s = ((level[3] * out2.main + level[4] * out2.sub1) + level[5] * out2.sub2) +
                        ((out1.main * level[0] + level[1] * out1.sub1) + level[2] * out1.sub2);
        const float saturated =
            Maths::isFast ? float(Maths::tanh(double(s * mixDrive))) : std::tanh(s * mixDrive);
        const float x = saturated * normaliser;

        const float master = PatchBay::masterVolumeFactor(o.get(Destination::masterVolume));
        if constexpr (Maths::isFast)
        {
            if (filterInFlight)
                writeFilteredSample();
            filter.beginHostSample<Maths>(x);
            filterInFlight = true;
            inFlightIndex = i;
            inFlightGains[0] = vcaLevel;
            inFlightGains[1] = smoothedVelocity.getNextValue();
            inFlightGains[2] = smoothedMaster.getNextValue();
            inFlightGains[3] = master;
        }
        else
        {
            const double y = filter.processHostSample<Maths>(x);
            const float out = float(y) * vcaLevel * smoothedVelocity.getNextValue() * outputGain *
                              smoothedMaster.getNextValue() * master;
            for (int c = 0; c < numChannels; ++c)
                buffer.setSample(c, i, out);
        }
    }
    if constexpr (Maths::isFast)
    {
        for (int part = 0; part < LadderFilter::hostSampleParts; ++part)
            runFilterPart(part);
        writeFilteredSample();
    }

    lfoDisplayValue[0].store(lfoValue[0]);
    lfoDisplayValue[1].store(lfoValue[1]);
}

void QDVostrelAudioProcessor::applyEnvelopeTimes(const float knobTimes[4])
{
    const auto time = [&](int k, float minimum)
    { return PatchBay::modulatedEnvelopeTime(knobTimes[k], envelopeTimeOffset[k], minimum); };
    vcfEnvelope.setTimes(time(0, PatchBay::minimumAttackTime), time(1, PatchBay::minimumDecayTime));
    vcaEnvelope.setTimes(time(2, PatchBay::minimumAttackTime), time(3, PatchBay::minimumDecayTime));
}

void QDVostrelAudioProcessor::latchStepOctaves(const SubBlockSnapshot& snapshot, const ClockTick& tick)
{
    bool octaveRhythmFired = false;
    for (int r = 0; r < 8; ++r)
        octaveRhythmFired = octaveRhythmFired || (snapshot.octaveFlags[r] && tick.rhythmFired[size_t(r)]);

    if (octaveRhythmFired)
    {
        const float l1 = float(seq1StepOctave[juce::jlimit(0, 7, currentSeqStep[0].load())].load() * 12);
        const float l2 = float(seq2StepOctave[juce::jlimit(0, 7, currentSeqStep[1].load())].load() * 12);
        if (std::abs(l1 - latchedOctaveOffset[0]) > 1e-6f || std::abs(l2 - latchedOctaveOffset[1]) > 1e-6f)
        {
            latchedOctaveOffset[0] = l1;
            latchedOctaveOffset[1] = l2;
            updateOscillatorPitch();
        }
    }
    else if (!snapshot.anyOctaveFlag &&
             (std::abs(latchedOctaveOffset[0]) > 1e-6f || std::abs(latchedOctaveOffset[1]) > 1e-6f))
    {
        latchedOctaveOffset[0] = latchedOctaveOffset[1] = 0.0f;
        updateOscillatorPitch();
    }
}

void QDVostrelAudioProcessor::sendSequencerNoteOffs(int position, juce::MidiBuffer& midiOut)
{
    for (int v = 0; v < 2; ++v)
    {
        if (midiOutNote[v] >= 0 && midiOutCountdown[v] > 0 && --midiOutCountdown[v] == 0)
        {
            midiOut.addEvent(juce::MidiMessage::noteOff(v + 1, midiOutNote[v], juce::uint8(0)), position);
            midiOutNote[v] = -1;
        }
    }
}

void QDVostrelAudioProcessor::sendSequencerNoteOn(int voice, int position, int length,
                                                  juce::MidiBuffer& midiOut)
{
    voice = juce::jlimit(0, 1, voice);
    if (midiOutNote[voice] >= 0)
        midiOut.addEvent(juce::MidiMessage::noteOff(voice + 1, midiOutNote[voice], juce::uint8(0)), position);
    const int note = sequencerMidiNote(voice);
    const int noteVelocity = juce::jlimit(
        1, 127, SequencerMath::roundToIntTiesToEven(clampOrFallback(velocity, 0.0f, 1.0f, 1.0f) * 127.0f));
    midiOut.addEvent(juce::MidiMessage::noteOn(voice + 1, note, juce::uint8(noteVelocity)), position);
    midiOutNote[voice] = note;
    midiOutCountdown[voice] = juce::jmax(1, length);
}

int QDVostrelAudioProcessor::sequencerMidiNote(int voice) const
{
    const int base = juce::jlimit(0, 127, lastNote);
    const float tune = voice == 0 ? vco1Tune.load() : vco2Tune.load();
    const float offset = ((float(juce::jlimit(0, 11, scaleRoot.load())) + tune) +
                          stepValueToSemitones(currentStepValue[voice])) +
                         latchedOctaveOffset[voice];
    const double ratio = ScaleQuantizer::frequencyRatio(base, offset, scaleRoot.load(), quantizeMode.load());
    const double note = 12.0 * std::log2(juce::jmax(ratio, 1e-9)) + base;
    return juce::jlimit(0, 127, SequencerMath::roundToIntTiesToEven(note));
}
