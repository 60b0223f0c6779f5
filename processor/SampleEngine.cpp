#include "processor/PluginProcessor.h"
#include "processor/dsp/DivisionRange.h"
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

// The fast form's filter runs one sample behind the rest: the previous sample's twelve parts
// (LadderFilter::runHostSamplePart) are spread through this sample's stages, so that the modulation
// and the oscillators run while the filter's chains of saturations wait. Where each part runs, in
// the order the stages reach them:
namespace FilterPart
{
constexpr int beforeClock = 0;       // renderSubBlockWith, before clockAndEvents
constexpr int afterClock = 1;        // renderSubBlockWith, after clockAndEvents
constexpr int afterLfos = 2;         // modulation, between the LFOs and the patch bay
constexpr int beforeDividers = 3;    // pitch, between the pitch offsets and the sub dividers
constexpr int beforeOscillators = 4; // renderSubBlockWith, after pitch
constexpr int vco1Begun = 5;         // oscillatorsAndMix, after VCO1's beginSample,
constexpr int vco1Shaped = 6;        // after its shapeSample,
constexpr int vco1Finished = 7;      // after its finishSample;
constexpr int vco2Begun = 8;         // after VCO2's beginSample,
constexpr int vco2Shaped = 9;        // after its shapeSample,
constexpr int vco2Finished = 10;     // after its finishSample
constexpr int beforeGlide = 11;      // filterAndOutput, before the filter's glide
static_assert(beforeGlide + 1 == LadderFilter::hostSampleParts, "every part runs once per sample");
} // namespace FilterPart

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
        snapshot.rhythmDivisions[size_t(r)] = DivisionRange::clamp(rhythmDivision[r].load());
        snapshot.toSeq1[size_t(r)] = rhythmToSeq1[r].load();
        snapshot.toSeq2[size_t(r)] = rhythmToSeq2[r].load();
        snapshot.octaveFlags[r] = rhythmOctave[r].load();
        snapshot.anyOctaveFlag = snapshot.anyOctaveFlag || snapshot.octaveFlags[r];
    }
}

// The sources as the voice stands: the envelopes, gates and LFOs as the last step left them, and each
// rhythm 1 while its gate is open. The one place the records of both evaluations are assembled.
ModulationSources QDVostrelAudioProcessor::modulationSources() const
{
    ModulationSources sources{};
    sources.seq1Cv = voice.currentStepValue[0];
    sources.seq2Cv = voice.currentStepValue[1];
    sources.vcfEg = float(vcfEnvelope.level);
    sources.vcaEg = float(vcaEnvelope.level);
    sources.velocity = voice.velocity;
    sources.keytrack = keytrackOf(voice.lastNote);
    sources.gate = voice.gate ? 1.0f : 0.0f;
    sources.lfo1 = lfoValue[0];
    sources.lfo2 = lfoValue[1];
    for (int r = 0; r < 8; ++r)
        sources.rhythmGate[r] = voice.rhythmGateCountdown[r] > 0 ? 1.0f : 0.0f;
    return sources;
}

template <typename Maths>
RhythmClock::Divisions
QDVostrelAudioProcessor::modulatedRhythmDivisions(const SubBlockSnapshot& snapshot) const
{
    RhythmClock::Divisions divisions = snapshot.rhythmDivisions;
    // With no route to a division, every offset is 0 and the divisions stay as set.
    if (!snapshot.anyDivisionRoute)
        return divisions;

    // The envelopes and gates as the previous sample left them; the LFOs do not reach a division.
    ModulationSources sources = modulationSources();
    sources.lfo1 = 0.0f;
    sources.lfo2 = 0.0f;

    if constexpr (Maths::isFast)
    {
        // Only the routes to a division: the offsets of every other destination are not used here.
        const ModulationOffsets offsets = PatchBay::evaluate(sources, snapshot.divisionRoutes);
        for (int k = 0; k < snapshot.divisionRoutes.count; ++k)
        {
            // Only a routed division can move; one with several routes is worked out again, alike.
            const int slot = snapshot.divisionRoutes.slot[k];
            const int r = slot - ModulationOffsets::slotOf(Destination::rhythm1Div);
            divisions[size_t(r)] = SequencerMath::modulatedDivision<Maths>(
                snapshot.rhythmDivisions[size_t(r)], offsets.values[slot]);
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

// The stages are written apart to be read apart; each is inlined into the per-sample loop, which
// keeps the filter's parts interleaved with the work around them.
#if defined(__GNUC__)
#define TALVORN_STAGE inline __attribute__((always_inline))
#else
#define TALVORN_STAGE inline
#endif

// What one call of renderSubBlockWith holds fixed, and what its samples carry from one to the next.
struct QDVostrelAudioProcessor::SubBlockRun
{
    juce::AudioBuffer<float>* buffer = nullptr;
    juce::MidiBuffer* midiOut = nullptr;
    int numChannels = 0;
    SubBlockSnapshot snapshot;
    juce::SmoothedValue<float>* levelRamps[6]{};
    float envelopeTimes[4]{};
    float normaliser = 1.0f;
    bool freeRun = false;
    double freeTempo = 120.0;
    float vcfEgAmount = 0.0f;
    float resonance = 0.0f;
    float drive = 1.0f;
    bool assignOsc[2]{};
    bool follows = false;
    bool storedEnvelopeTimeOffsets = false;

    // The fast form's memos: the last LFO rate of each LFO and the knob, sync and tempo it was worked
    // out for; the last sequenced divider of each sub and the step value and range it came from (the
    // knob's divider is fixed for the sub-block).
    double knownLfoRate[2] = {0.0, 0.0};
    float knownLfoKnob[2] = {-1.0f, -1.0f};
    bool knownLfoSync[2] = {false, false};
    double knownLfoTempo[2] = {0.0, 0.0};
    struct KnownSubDivider
    {
        float stepValue = std::numeric_limits<float>::quiet_NaN();
        int range = -1;
        int divider = 1;
    };
    KnownSubDivider knownSubDivider[2][2];

    // The fast form's filter runs one sample behind the rest (see filterAndOutput): the sample it
    // holds and the gains that wait with it.
    bool filterInFlight = false;
    int inFlightIndex = 0;
    float inFlightGains[4]{};
};

// The patch bay's offsets of one sample and what follows from them before the oscillators.
struct QDVostrelAudioProcessor::SampleModulation
{
    const ModulationOffsets* offsets = nullptr;
    bool offsetsMove = true; // false where the fast form skipped the evaluation: every offset is 0
    float stepValue[2]{};    // the step values after step modulation
    double vcfLevel = 0.0;
    float vcaLevel = 0.0f;
};

// The saturated mix that goes into the filter, and the amplifier's gains after it.
struct QDVostrelAudioProcessor::VoiceMix
{
    float x = 0.0f;
    float vcaLevel = 0.0f;
    float masterFactor = 1.0f;
};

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

    SubBlockRun run;
    run.buffer = &buffer;
    run.midiOut = &midiOut;
    SubBlockSnapshot& snapshot = run.snapshot;
    snapshot.subDivider[0][0] = DivisionRange::clamp(vco1Sub1Div.load());
    snapshot.subDivider[0][1] = DivisionRange::clamp(vco1Sub2Div.load());
    snapshot.subDivider[1][0] = DivisionRange::clamp(vco2Sub1Div.load());
    snapshot.subDivider[1][1] = DivisionRange::clamp(vco2Sub2Div.load());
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
    {
        run.levelRamps[k] = levelRamps[k];
        levelRamps[k]->setTargetValue(levelValues[k]->load());
    }
    smoothedMaster.setTargetValue(masterVolume.load());

    filter.setTargets(filterCutoff.load(), filterResonance.load(), filterDrive.load());
    run.envelopeTimes[0] = vcfAttack.load();
    run.envelopeTimes[1] = vcfDecay.load();
    run.envelopeTimes[2] = vcaAttack.load();
    run.envelopeTimes[3] = vcaDecay.load();
    applyEnvelopeTimes(run.envelopeTimes);

    // A render plays its patch from its first sample: until then the level ramps and the filter's
    // smoothed values take their targets at once, whatever the host did before. prepareToPlay has
    // silenced the voice and the filter, so there is nothing for a glide to be smooth against.
    if (!renderedSincePrepare)
    {
        for (auto* ramp : levelRamps)
            ramp->setCurrentAndTargetValue(ramp->getTargetValue());
        smoothedMaster.setCurrentAndTargetValue(smoothedMaster.getTargetValue());
        filter.jumpToTargets();
        renderedSincePrepare = true;
    }

    run.normaliser = 1.0f / std::tanh(mixDrive);
    takeSnapshot(snapshot);

    const bool sync = dawSync.load();
    if (clockResetRequest.exchange(false))
    {
        clock.reset();
        releaseSequencerGate();
        voice.resetClock();
        if (sync && blockPpqValid && blockPlaying)
            clock.syncToPpq(blockStartPpq + start * ppqPerSample, modulatedRhythmDivisions<Maths>(snapshot),
                            snapshot.toSeq1, snapshot.toSeq2);
        selectSequencerSteps(clock.seq1StepIndex, clock.seq2StepIndex);
    }

    run.freeRun = sync ? blockPlaying : manualPlay.load();
    run.freeTempo = sync ? blockTempo : double(manualTempo.load());
    run.vcfEgAmount = vcfEgAmount.load();
    run.resonance = filterResonance.load();
    run.drive = filterDrive.load();
    run.assignOsc[0] = seq1AssignOsc.load();
    run.assignOsc[1] = seq2AssignOsc.load();
    run.follows = vco2FollowsSeq1.load();
    run.numChannels = buffer.getNumChannels();

    for (const float offset : voice.envelopeTimeOffset)
        run.storedEnvelopeTimeOffsets = run.storedEnvelopeTimeOffsets || offset != 0.0f;

    // Without an event route every edge flag would be cleared on every sample.
    if (Maths::isFast && !snapshot.anyEventRoute)
        std::fill(std::begin(voice.patchEventHigh), std::end(voice.patchEventHigh), false);

    run.inFlightIndex = start;

    // The fast form's filter parts run between and within the stages, as FilterPart lists them.
    for (int i = start; i < start + num; ++i)
    {
        runFilterPart<Maths>(run, FilterPart::beforeClock);
        const ClockTick tick = clockAndEvents<Maths>(run, i);
        runFilterPart<Maths>(run, FilterPart::afterClock);
        ModulationOffsets evaluated;
        const SampleModulation m = modulation<Maths>(run, i, tick, evaluated);
        int subDividers[2][2];
        pitch<Maths>(run, m, subDividers);
        runFilterPart<Maths>(run, FilterPart::beforeOscillators);
        const VoiceMix mix = oscillatorsAndMix<Maths>(run, m, subDividers);
        filterAndOutput<Maths>(run, i, m, mix);
    }
    if constexpr (Maths::isFast)
    {
        for (int part = 0; part < LadderFilter::hostSampleParts; ++part)
            runFilterPart<Maths>(run, part);
        finishFilteredSample<Maths>(run);
    }

    lfoDisplayValue[0].store(lfoValue[0]);
    lfoDisplayValue[1].store(lfoValue[1]);
}

template <typename Maths>
TALVORN_STAGE void QDVostrelAudioProcessor::runFilterPart(SubBlockRun& run, int part)
{
    if constexpr (Maths::isFast)
        if (run.filterInFlight)
            filter.runHostSamplePart<Maths>(part);
}

template <typename Maths>
TALVORN_STAGE void QDVostrelAudioProcessor::finishFilteredSample(SubBlockRun& run)
{
    const double y = filter.finishHostSample<Maths>();
    const float* g = run.inFlightGains;
    const float out = float(y) * g[0] * g[1] * outputGain * g[2] * g[3];
    for (int c = 0; c < run.numChannels; ++c)
        run.buffer->setSample(c, run.inFlightIndex, out);
}

// Clock and events: the sequencer notes' note-offs, the rhythm clock and both sequencers, the rhythm
// pulses and gates, the OCT latch, the sequencer gate and the sequencer notes.
template <typename Maths>
TALVORN_STAGE ClockTick QDVostrelAudioProcessor::clockAndEvents(SubBlockRun& run, int i)
{
    const SubBlockSnapshot& snapshot = run.snapshot;
    sendSequencerNoteOffs(i, *run.midiOut);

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
        tick =
            clock.advanceFreeRunning(run.freeRun, run.freeTempo, divisions, snapshot.toSeq1, snapshot.toSeq2);
    }

    // Rhythm pulses; a sequencer's notes take the smallest division among its fired rhythms.
    bool seqTriggered[2] = {false, false};
    int pulseDivision[2] = {16, 16};
    for (int r = 0; r < 8; ++r)
    {
        if (!tick.rhythmFired[size_t(r)])
            continue;
        rhythmPulseCount[r].fetch_add(1);
        voice.rhythmGateCountdown[r] = gateLengthSamples(blockTempo, divisions[size_t(r)]);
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
            sendSequencerNoteOn(0, i, gateLengthSamples(blockTempo, g1), *run.midiOut);
        if (tick.seq2Advanced)
            sendSequencerNoteOn(1, i, gateLengthSamples(blockTempo, g2), *run.midiOut);
    }

    if (voice.seqGateCountdown > 0 && --voice.seqGateCountdown == 0)
    {
        voice.seqGate = false;
        voice.gate = voice.keyGate;
    }
    return tick;
}

// Modulation: both envelopes and LFOs, the sources, the patch bay's events and offsets, the step
// modulation and the envelope times of the next sample.
template <typename Maths>
TALVORN_STAGE QDVostrelAudioProcessor::SampleModulation
QDVostrelAudioProcessor::modulation(SubBlockRun& run, int i, const ClockTick& tick,
                                    ModulationOffsets& evaluated)
{
    const SubBlockSnapshot& snapshot = run.snapshot;
    SampleModulation m;
    vcfEnvelope.processSample<Maths>();
    vcaEnvelope.processSample<Maths>();
    m.vcfLevel = vcfEnvelope.level;
    m.vcaLevel = float(vcaEnvelope.level);

    for (int l = 0; l < 2; ++l)
    {
        double rate = 0.0;
        if constexpr (Maths::isFast)
        {
            const float knob = Lfo::modulatedRateKnob(lfoRate[l].load(), lfoRateModulation[l]);
            const bool synced = lfoSync[l].load();
            if (knob != run.knownLfoKnob[l] || synced != run.knownLfoSync[l] ||
                blockTempo != run.knownLfoTempo[l])
            {
                run.knownLfoKnob[l] = knob;
                run.knownLfoSync[l] = synced;
                run.knownLfoTempo[l] = blockTempo;
                run.knownLfoRate[l] = lfoRateHz(l, blockTempo, lfoRateModulation[l]);
            }
            rate = run.knownLfoRate[l];
        }
        else
        {
            rate = lfoRateHz(l, blockTempo, lfoRateModulation[l]);
        }
        Lfo::advanceLfo<Maths>(lfoPhase[l], lfoValue[l], lfoWave[l].load(), rate, sampleRate);
    }
    runFilterPart<Maths>(run, FilterPart::afterLfos);

    // Building the record for this sample counts every open rhythm gate down by one.
    ModulationSources sources = modulationSources();
    for (int r = 0; r < 8; ++r)
        if (voice.rhythmGateCountdown[r] >= 1)
            --voice.rhythmGateCountdown[r];

    PatchEvents events;
    if (!Maths::isFast || snapshot.anyEventRoute)
        events = PatchBay::detectEvents(sources, snapshot.routeSource, snapshot.routeDestination,
                                        snapshot.routeAmount, voice.patchEventHigh);
    if (events.reset)
    {
        // RESET: both sequencers back to their start; that sample's SEQ CLOCK events are dropped.
        clock.restartSequencers();
        selectSequencerSteps(clock.seq1StepIndex, clock.seq2StepIndex);
        sources.seq1Cv = voice.currentStepValue[0];
        sources.seq2Cv = voice.currentStepValue[1];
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
            sources.seq1Cv = voice.currentStepValue[0];
            sources.seq2Cv = voice.currentStepValue[1];
            startSequencerGate(blockTempo, 1);
            triggerEnvelopes();
            const int length = gateLengthSamples(blockTempo, 1);
            if (clock1)
                sendSequencerNoteOn(0, i, length, *run.midiOut);
            if (clock2)
                sendSequencerNoteOn(1, i, length, *run.midiOut);
        }
    }
    if (events.trigger)
        triggerEnvelopes();

    // Without a route that can move an offset every offset is 0, and so are the step and pitch
    // modulation: the fast form then skips the evaluation and what only follows from it.
    const bool offsetsMove = !Maths::isFast || snapshot.continuousRoutes.count > 0;
    m.offsetsMove = offsetsMove;
    static const ModulationOffsets noOffsets{};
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
    m.offsets = &o;
    lfoRateModulation[0] = o.get(Destination::lfo1Rate);
    lfoRateModulation[1] = o.get(Destination::lfo1Rate + 1);

    // Step modulation moves the step value the pitch and the sequenced dividers use.
    m.stepValue[0] = voice.currentStepValue[0];
    m.stepValue[1] = voice.currentStepValue[1];
    if (offsetsMove)
    {
        m.stepValue[0] =
            PatchBay::modulatedStepValue(voice.currentStepValue[0], o, 0, currentSeqStep[0].load());
        m.stepValue[1] =
            PatchBay::modulatedStepValue(voice.currentStepValue[1], o, 1, currentSeqStep[1].load());
    }

    // The times take effect from the next sample. Without a route the offsets are 0 and the
    // knob times stand: the fast form sets them again only once stored offsets were cleared.
    if (!Maths::isFast || snapshot.anyEnvelopeTimeRoute)
    {
        for (int k = 0; k < 4; ++k)
            voice.envelopeTimeOffset[k] = o.get(Destination::vcfAttack + k);
        applyEnvelopeTimes(run.envelopeTimes);
    }
    else if (run.storedEnvelopeTimeOffsets)
    {
        std::fill(std::begin(voice.envelopeTimeOffset), std::end(voice.envelopeTimeOffset), 0.0f);
        applyEnvelopeTimes(run.envelopeTimes);
        run.storedEnvelopeTimeOffsets = false;
    }
    return m;
}

// Pitch: the oscillators' pitch offsets from the patch bay and the step modulation, and the four sub
// dividers after the sequencers and the divider routes.
template <typename Maths>
TALVORN_STAGE void QDVostrelAudioProcessor::pitch(SubBlockRun& run, const SampleModulation& m,
                                                  int (&subDividers)[2][2])
{
    const SubBlockSnapshot& snapshot = run.snapshot;
    const ModulationOffsets& o = *m.offsets;

    SequencerMath::SequencerPitchOffsets offsets;
    if (m.offsetsMove)
        offsets = PatchBay::modulatedPitchOffsets(o, voice.currentStepValue[0], voice.currentStepValue[1],
                                                  m.stepValue[0], m.stepValue[1], run.assignOsc[0],
                                                  run.assignOsc[1], run.follows, seqOctaveRange.load());
    const float p1 = offsets.vco1;
    const float p2 = offsets.vco2;
    if (std::abs(p1 - voice.modPitchOffset[0]) > 1e-5f || std::abs(p2 - voice.modPitchOffset[1]) > 1e-5f)
    {
        voice.modPitchOffset[0] = p1;
        voice.modPitchOffset[1] = p2;
        updateOscillatorPitch();
    }

    runFilterPart<Maths>(run, FilterPart::beforeDividers);
    for (int v = 0; v < 2; ++v)
        for (int sub = 0; sub < 2; ++sub)
        {
            int d = snapshot.subDivider[v][sub];
            if (snapshot.subAssigned[v][sub])
            {
                const int range = seqOctaveRange.load();
                if constexpr (Maths::isFast)
                {
                    // The step value moves only with the sequencer and its routes: the power of
                    // two is worked out again only then.
                    SubBlockRun::KnownSubDivider& known = run.knownSubDivider[v][sub];
                    if (!(m.stepValue[v] == known.stepValue) || range != known.range)
                        known = {m.stepValue[v], range,
                                 SequencerMath::sequencedSubDivision<Maths>(d, m.stepValue[v], true, range)};
                    d = known.divider;
                }
                else
                {
                    d = SequencerMath::sequencedSubDivision<Maths>(d, m.stepValue[v], true, range);
                }
            }
            const float offset = o.get(Destination::vco1Sub1Div + v * 2 + sub);
            subDividers[v][sub] =
                Maths::isFast && offset == 0.0f ? d : SequencerMath::modulatedDivision<Maths>(d, offset);
        }
}

// Oscillators, mix and amplifier: both oscillators, their six levels, the saturated mix, and the
// amplifier's gains, which the fast form holds until its filter has caught up.
template <typename Maths>
TALVORN_STAGE QDVostrelAudioProcessor::VoiceMix
QDVostrelAudioProcessor::oscillatorsAndMix(SubBlockRun& run, const SampleModulation& m,
                                           const int (&subDividers)[2][2])
{
    const SubBlockSnapshot& snapshot = run.snapshot;
    const ModulationOffsets& o = *m.offsets;
    const double pwm1 = o.get(Destination::vco1Pwm);
    const double pwm2 = o.get(Destination::vco2Pwm);
    VcoOutput out1;
    VcoOutput out2;
    if constexpr (Maths::isFast)
    {
        VcoCore::SampleInFlight sample1 = vco1.beginSample<Maths>(subDividers[0][0], subDividers[0][1]);
        runFilterPart<Maths>(run, FilterPart::vco1Begun);
        vco1.shapeSample<Maths>(sample1, pwm1, snapshot.pwmRouted[0]);
        runFilterPart<Maths>(run, FilterPart::vco1Shaped);
        out1 = vco1.finishSample<Maths>(sample1);
        runFilterPart<Maths>(run, FilterPart::vco1Finished);

        VcoCore::SampleInFlight sample2 = vco2.beginSample<Maths>(subDividers[1][0], subDividers[1][1]);
        runFilterPart<Maths>(run, FilterPart::vco2Begun);
        vco2.shapeSample<Maths>(sample2, pwm2, snapshot.pwmRouted[1]);
        runFilterPart<Maths>(run, FilterPart::vco2Shaped);
        out2 = vco2.finishSample<Maths>(sample2);
        runFilterPart<Maths>(run, FilterPart::vco2Finished);
    }
    else
    {
        out1 = vco1.processSample<Maths>(subDividers[0][0], subDividers[0][1], pwm1, snapshot.pwmRouted[0]);
        out2 = vco2.processSample<Maths>(subDividers[1][0], subDividers[1][1], pwm2, snapshot.pwmRouted[1]);
    }

    float level[6];
    for (int k = 0; k < 6; ++k)
        level[k] = PatchBay::modulatedLevel(run.levelRamps[k]->getNextValue(),
                                            o.get(Destination::vco1MainLevel + k));

    const float s = ((level[3] * out2.main + level[4] * out2.sub1) + level[5] * out2.sub2) +
                    ((out1.main * level[0] + level[1] * out1.sub1) + level[2] * out1.sub2);
    const float saturated =
        Maths::isFast ? float(Maths::tanh(double(s * mixDrive))) : std::tanh(s * mixDrive);

    VoiceMix mix;
    mix.x = saturated * run.normaliser;
    mix.vcaLevel = m.vcaLevel;
    mix.masterFactor = PatchBay::masterVolumeFactor(o.get(Destination::masterVolume));
    return mix;
}

// Filter and output: the filter's modulated targets and glide, the four-times filter, and the
// amplified sample on every channel. The fast form runs the filter one sample behind the rest: this
// sample's filter is begun here and finished by the next sample's stages (or at the end of the
// sub-block), its gains waiting with it. The reference form filters each sample in place.
template <typename Maths>
TALVORN_STAGE void QDVostrelAudioProcessor::filterAndOutput(SubBlockRun& run, int i,
                                                            const SampleModulation& m, const VoiceMix& mix)
{
    const ModulationOffsets& o = *m.offsets;
    filter.setModulation(PatchBay::filterCutoffModulation(o.get(Destination::filterCutoff),
                                                          o.get(Destination::vcfEgAmount), run.vcfEgAmount,
                                                          m.vcfLevel),
                         PatchBay::modulatedResonance(run.resonance, o.get(Destination::filterResonance)),
                         PatchBay::modulatedDrive(run.drive, o.get(Destination::filterDrive)));

    runFilterPart<Maths>(run, FilterPart::beforeGlide);
    filter.smoothTowardTargets();

    if constexpr (Maths::isFast)
    {
        if (run.filterInFlight)
            finishFilteredSample<Maths>(run);
        filter.beginHostSample<Maths>(mix.x);
        run.filterInFlight = true;
        run.inFlightIndex = i;
        run.inFlightGains[0] = mix.vcaLevel;
        run.inFlightGains[1] = smoothedVelocity.getNextValue();
        run.inFlightGains[2] = smoothedMaster.getNextValue();
        run.inFlightGains[3] = mix.masterFactor;
    }
    else
    {
        const double y = filter.processHostSample<Maths>(mix.x);
        const float out = float(y) * mix.vcaLevel * smoothedVelocity.getNextValue() * outputGain *
                          smoothedMaster.getNextValue() * mix.masterFactor;
        for (int c = 0; c < run.numChannels; ++c)
            run.buffer->setSample(c, i, out);
    }
}

void QDVostrelAudioProcessor::applyEnvelopeTimes(const float knobTimes[4])
{
    const auto time = [&](int k, float minimum)
    { return PatchBay::modulatedEnvelopeTime(knobTimes[k], voice.envelopeTimeOffset[k], minimum); };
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
        if (std::abs(l1 - voice.latchedOctaveOffset[0]) > 1e-6f ||
            std::abs(l2 - voice.latchedOctaveOffset[1]) > 1e-6f)
        {
            voice.latchedOctaveOffset[0] = l1;
            voice.latchedOctaveOffset[1] = l2;
            updateOscillatorPitch();
        }
    }
    else if (!snapshot.anyOctaveFlag && (std::abs(voice.latchedOctaveOffset[0]) > 1e-6f ||
                                         std::abs(voice.latchedOctaveOffset[1]) > 1e-6f))
    {
        voice.latchedOctaveOffset[0] = voice.latchedOctaveOffset[1] = 0.0f;
        updateOscillatorPitch();
    }
}

void QDVostrelAudioProcessor::sendSequencerNoteOffs(int position, juce::MidiBuffer& midiOut)
{
    for (int v = 0; v < 2; ++v)
    {
        if (voice.midiOutNote[v] >= 0 && voice.midiOutCountdown[v] > 0 && --voice.midiOutCountdown[v] == 0)
        {
            midiOut.addEvent(juce::MidiMessage::noteOff(v + 1, voice.midiOutNote[v], juce::uint8(0)),
                             position);
            voice.midiOutNote[v] = -1;
        }
    }
}

void QDVostrelAudioProcessor::sendSequencerNoteOn(int sequencer, int position, int length,
                                                  juce::MidiBuffer& midiOut)
{
    const int v = juce::jlimit(0, 1, sequencer);
    if (voice.midiOutNote[v] >= 0)
        midiOut.addEvent(juce::MidiMessage::noteOff(v + 1, voice.midiOutNote[v], juce::uint8(0)), position);
    const int note = sequencerMidiNote(v);
    const int noteVelocity = juce::jlimit(
        1, 127,
        SequencerMath::roundToIntTiesToEven(clampOrFallback(voice.velocity, 0.0f, 1.0f, 1.0f) * 127.0f));
    midiOut.addEvent(juce::MidiMessage::noteOn(v + 1, note, juce::uint8(noteVelocity)), position);
    voice.midiOutNote[v] = note;
    voice.midiOutCountdown[v] = juce::jmax(1, length);
}

int QDVostrelAudioProcessor::sequencerMidiNote(int sequencer) const
{
    const int base = juce::jlimit(0, 127, voice.lastNote);
    const float tune = sequencer == 0 ? vco1Tune.load() : vco2Tune.load();
    const float offset = ((float(juce::jlimit(0, 11, scaleRoot.load())) + tune) +
                          stepValueToSemitones(voice.currentStepValue[sequencer])) +
                         voice.latchedOctaveOffset[sequencer];
    const double ratio = ScaleQuantizer::frequencyRatio(base, offset, scaleRoot.load(), quantizeMode.load());
    const double note = 12.0 * std::log2(juce::jmax(ratio, 1e-9)) + base;
    return juce::jlimit(0, 127, SequencerMath::roundToIntTiesToEven(note));
}
