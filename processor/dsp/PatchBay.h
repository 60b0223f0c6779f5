#pragma once

// The eight-route modulation matrix. Each route scales one of 17 sources by a bipolar amount and
// adds it to one of 51 continuous destinations, or fires one of four events when the product rises
// through 0.5. The matrix is stateless apart from one edge flag per route, which the processor
// owns and passes in; the helpers at the end turn offsets into the values the voice uses.

#include "processor/dsp/AdEnvelope.h"
#include "processor/dsp/SequencerMath.h"

#include <array>
#include <cmath>
#include <cstdint>

// Source choice indexes of a route.
namespace PatchSource
{
enum : std::int32_t
{
    off = 0,
    seq1Cv = 1,
    seq2Cv = 2,
    vcfEg = 3,
    rhythm1 = 4, // rhythms 1..4 are 4..7
    vcaEg = 8,
    velocity = 9,
    keytrack = 10,
    gate = 11,
    rhythm5 = 12, // rhythms 5..8 are 12..15
    lfo1 = 16,
    lfo2 = 17,
    last = lfo2
};
} // namespace PatchSource

// Destination choice indexes of a route.
namespace PatchDestination
{
enum : std::int32_t
{
    off = 0,
    vco1Pitch = 1,
    vco2Pitch = 2,
    vco1Sub1Div = 3, // then VCO1 SUB2, VCO2 SUB1, VCO2 SUB2
    filterCutoff = 7,
    filterResonance = 8,
    filterDrive = 9,
    vcfEgAmount = 10,
    masterVolume = 11,
    vco1MainLevel = 12, // then VCO1 SUB1, VCO1 SUB2, VCO2 main, VCO2 SUB1, VCO2 SUB2
    vco1Pwm = 18,
    vco2Pwm = 19,
    trigger = 20, // the four events
    seq1Clock = 21,
    seq2Clock = 22,
    reset = 23,
    seq1Step = 24,
    seq2Step = 25,
    seq1Step1 = 26, // SEQ1 STEP 1..8
    seq2Step1 = 34, // SEQ2 STEP 1..8
    vcfAttack = 42,
    vcfDecay = 43,
    vcaAttack = 44,
    vcaDecay = 45,
    rhythm1Div = 46, // RHYTHM 1..8 DIV
    lfo1Rate = 54,
    lfo2Rate = 55,
    last = lfo2Rate
};
} // namespace PatchDestination

// The source values of one sample, built by the sample engine.
struct ModulationSources
{
    float seq1Cv = 0.0f;   // current step value, -1..1
    float seq2Cv = 0.0f;   // current step value, -1..1
    float vcfEg = 0.0f;    // envelope level, 0..1
    float vcaEg = 0.0f;    // envelope level, 0..1
    float velocity = 0.0f; // last note-on, 0..1
    float keytrack = 0.0f; // (note - 60) / 24, -1..1
    float gate = 0.0f;     // 1 while a key or the sequencer holds the gate
    float lfo1 = 0.0f;     // -1..1
    float lfo2 = 0.0f;     // -1..1
    float rhythmGate[8]{}; // 1 while that rhythm's gate is open

    // Indexes below the range read 0, above it the last source.
    float getValue(std::int32_t index) const noexcept
    {
        if (index < 1)
            return 0.0f;
        if (index > PatchSource::last)
            index = PatchSource::last;

        switch (index)
        {
        case PatchSource::seq1Cv:
            return clampOrFallback(seq1Cv, -1.0f, 1.0f, 0.0f);
        case PatchSource::seq2Cv:
            return clampOrFallback(seq2Cv, -1.0f, 1.0f, 0.0f);
        case PatchSource::vcfEg:
            return clampOrFallback(vcfEg, 0.0f, 1.0f, 0.0f);
        case PatchSource::vcaEg:
            return clampOrFallback(vcaEg, 0.0f, 1.0f, 0.0f);
        case PatchSource::velocity:
            return clampOrFallback(velocity, 0.0f, 1.0f, 0.0f);
        case PatchSource::keytrack:
            return clampOrFallback(keytrack, -1.0f, 1.0f, 0.0f);
        case PatchSource::gate:
            return clampOrFallback(gate, 0.0f, 1.0f, 0.0f);
        case PatchSource::lfo1:
            return clampOrFallback(lfo1, -1.0f, 1.0f, 0.0f);
        case PatchSource::lfo2:
            return clampOrFallback(lfo2, -1.0f, 1.0f, 0.0f);
        default:
            break;
        }
        if (index < PatchSource::vcaEg)
            return rhythmGate[index - PatchSource::rhythm1];
        return rhythmGate[4 + index - PatchSource::rhythm5];
    }
};

// One offset per continuous destination, in destination order (1..19, then 24..55).
struct ModulationOffsets
{
    static constexpr int count = 51;
    float values[count]{};

    // Slot of a continuous destination, or -1 for Off, the events and indexes outside 1..55.
    static constexpr int slotOf(std::int32_t destination) noexcept
    {
        if (destination < PatchDestination::vco1Pitch || destination > PatchDestination::last)
            return -1;
        if (destination < PatchDestination::trigger)
            return destination - PatchDestination::vco1Pitch;
        if (destination <= PatchDestination::reset)
            return -1;
        return destination - PatchDestination::seq1Step +
               (PatchDestination::trigger - PatchDestination::vco1Pitch);
    }

    // Off and the events take nothing; an index above the range adds to the last destination.
    void add(std::int32_t destination, float value) noexcept
    {
        const int slot = slotOf(destination > PatchDestination::last ? PatchDestination::last : destination);
        if (slot >= 0)
            values[slot] += value;
    }

    // 0 for Off, the events and indexes outside the range.
    float get(std::int32_t destination) const noexcept
    {
        const int slot = slotOf(destination);
        return slot >= 0 ? values[slot] : 0.0f;
    }
};

// The four events of one sample.
struct PatchEvents
{
    bool trigger = false;
    bool seq1Clock = false;
    bool seq2Clock = false;
    bool reset = false;
};

struct PatchBay
{
    static constexpr int routeCount = 8;
    static constexpr float eventThreshold = 0.5f;
    // The envelope's time ranges in single precision, as the time routes work.
    static constexpr float minimumAttackTime = static_cast<float>(AdEnvelope::minimumAttackTime);
    static constexpr float minimumDecayTime = static_cast<float>(AdEnvelope::minimumDecayTime);
    static constexpr float maximumEnvelopeTime = static_cast<float>(AdEnvelope::maximumTime);

    using RouteSources = std::int32_t[routeCount];
    using RouteDestinations = std::int32_t[routeCount];
    using RouteAmounts = float[routeCount];

    static float clampedAmount(float amount) noexcept { return clampOrFallback(amount, -1.0f, 1.0f, 0.0f); }

    // Routes to one destination sum first and the sum is clamped, so two full routes give the same
    // offset as one.
    static ModulationOffsets evaluate(const ModulationSources& sources, const RouteSources& routeSources,
                                      const RouteDestinations& routeDestinations,
                                      const RouteAmounts& routeAmounts) noexcept
    {
        ModulationOffsets offsets;
        for (int k = 0; k < routeCount; ++k)
            offsets.add(routeDestinations[k],
                        sources.getValue(routeSources[k]) * clampedAmount(routeAmounts[k]));
        for (float& value : offsets.values)
            value = clampOrFallback(value, -1.0f, 1.0f, 0.0f);
        return offsets;
    }

    // The routes that can move an offset: a source other than Off and a continuous destination within
    // [firstDestination, lastDestination], in route order, with their amounts already clamped. Every
    // other route adds exactly nothing, so evaluating only these gives the offsets of evaluate.
    struct ActiveRoutes
    {
        int count = 0;
        std::int32_t source[routeCount]{};
        int slot[routeCount]{};
        float amount[routeCount]{};
    };

    static ActiveRoutes activeRoutes(const RouteSources& routeSources,
                                     const RouteDestinations& routeDestinations,
                                     const RouteAmounts& routeAmounts,
                                     std::int32_t firstDestination = PatchDestination::vco1Pitch,
                                     std::int32_t lastDestination = PatchDestination::last) noexcept
    {
        ActiveRoutes routes;
        for (int k = 0; k < routeCount; ++k)
        {
            const std::int32_t destination =
                routeDestinations[k] > PatchDestination::last ? PatchDestination::last : routeDestinations[k];
            const int slot = ModulationOffsets::slotOf(destination);
            if (routeSources[k] < 1 || slot < 0 || destination < firstDestination ||
                destination > lastDestination)
                continue;
            routes.source[routes.count] = routeSources[k];
            routes.slot[routes.count] = slot;
            routes.amount[routes.count] = clampedAmount(routeAmounts[k]);
            ++routes.count;
        }
        return routes;
    }

    static ModulationOffsets evaluate(const ModulationSources& sources, const ActiveRoutes& routes) noexcept
    {
        ModulationOffsets offsets;
        for (int k = 0; k < routes.count; ++k)
            offsets.values[routes.slot[k]] += sources.getValue(routes.source[k]) * routes.amount[k];
        for (int k = 0; k < routes.count; ++k)
        {
            float& value = offsets.values[routes.slot[k]];
            value = clampOrFallback(value, -1.0f, 1.0f, 0.0f);
        }
        return offsets;
    }

    // Events fire when source x amount rises to 0.5 or above; the route's edge flag then stays set
    // until the product falls below 0.5 again. Routes that are not event routes, or have no source,
    // clear their flag. RESET wins over the sequencer clocks of the same sample, so a sequencer
    // that is sent back to its start does not also step away from it.
    static PatchEvents detectEvents(const ModulationSources& sources, const RouteSources& routeSources,
                                    const RouteDestinations& routeDestinations,
                                    const RouteAmounts& routeAmounts,
                                    bool (&patchEventHigh)[routeCount]) noexcept
    {
        PatchEvents events;
        for (int k = 0; k < routeCount; ++k)
        {
            const std::int32_t destination = routeDestinations[k];
            if (destination < PatchDestination::trigger || destination > PatchDestination::reset ||
                routeSources[k] == PatchSource::off)
            {
                patchEventHigh[k] = false;
                continue;
            }

            const float product = sources.getValue(routeSources[k]) * clampedAmount(routeAmounts[k]);
            const bool high = product >= eventThreshold;
            if (high && !patchEventHigh[k])
            {
                if (destination == PatchDestination::trigger)
                    events.trigger = true;
                else if (destination == PatchDestination::seq1Clock)
                    events.seq1Clock = true;
                else if (destination == PatchDestination::seq2Clock)
                    events.seq2Clock = true;
                else
                    events.reset = true;
            }
            patchEventHigh[k] = high;
        }
        if (events.reset)
            events.seq1Clock = events.seq2Clock = false;
        return events;
    }

    // An oscillator is PWM-routed when a route with a source reaches its PWM destination, whatever
    // the amount: the pulse width then follows the route instead of the sub saw.
    static bool isPwmRouted(const RouteSources& routeSources, const RouteDestinations& routeDestinations,
                            std::int32_t pwmDestination) noexcept
    {
        for (int k = 0; k < routeCount; ++k)
            if (routeSources[k] != PatchSource::off && routeDestinations[k] == pwmDestination)
                return true;
        return false;
    }

    // Envelope time under modulation, moving logarithmically from the knob's time: +1 reaches 10 s,
    // -1 the stage's minimum, so equal steps of offset sound like equal steps of time.
    static float modulatedEnvelopeTime(float baseTime, float modulation, float minimum) noexcept
    {
        const float low = clampOrFallback(minimum, 1e-6f, maximumEnvelopeTime, minimumAttackTime);
        const float base = clampOrFallback(baseTime, low, maximumEnvelopeTime, low);
        const float amount = clampOrFallback(modulation, -1.0f, 1.0f, 0.0f);
        // Unmodulated, the knob's time itself: exp(ln b) in single precision is not always b.
        if (amount == 0.0f)
            return base;
        const float limit = amount >= 0.0f ? maximumEnvelopeTime : low;
        const float logBase = std::log(base);
        return std::exp((std::log(limit) - logBase) * std::fabs(amount) + logBase);
    }

    // The eight rhythm divisions under the RHYTHM DIV routes. The LFOs read 0 here, so only the
    // slower-moving sources (steps, envelopes, gates, velocity, keytrack) change a division.
    static std::array<int, routeCount>
    modulatedRhythmDivisions(ModulationSources sources, const RouteSources& routeSources,
                             const RouteDestinations& routeDestinations, const RouteAmounts& routeAmounts,
                             const std::array<int, routeCount>& divisions) noexcept
    {
        sources.lfo1 = 0.0f;
        sources.lfo2 = 0.0f;
        const ModulationOffsets offsets = evaluate(sources, routeSources, routeDestinations, routeAmounts);
        std::array<int, routeCount> modulated{};
        for (int r = 0; r < routeCount; ++r)
            modulated[static_cast<std::size_t>(r)] = SequencerMath::modulatedDivision(
                divisions[static_cast<std::size_t>(r)], offsets.get(PatchDestination::rhythm1Div + r));
        return modulated;
    }

    // The step value the pitch and the sequenced dividers use: the current step moved by the
    // sequencer's STEP route and by the route of the step it is on (step index 0..7).
    static float modulatedStepValue(float stepValue, const ModulationOffsets& offsets, int sequencer,
                                    int stepIndex) noexcept
    {
        const bool second = sequencer == 1;
        const int step = stepIndex < 0 ? 0 : (stepIndex > 7 ? 7 : stepIndex);
        const float whole = offsets.get(second ? PatchDestination::seq2Step : PatchDestination::seq1Step);
        const float single =
            offsets.get((second ? PatchDestination::seq2Step1 : PatchDestination::seq1Step1) + step);
        return clampOrFallback(stepValue + whole + single, -1.0f, 1.0f, 0.0f);
    }

    // Semitone offsets of both oscillators: the pitch routes (a full offset is an octave) plus the
    // semitones by which the step modulation moved each assigned step.
    static SequencerMath::SequencerPitchOffsets
    modulatedPitchOffsets(const ModulationOffsets& offsets, float seq1StepValue, float seq2StepValue,
                          float seq1Modulated, float seq2Modulated, bool seq1AssignOsc, bool seq2AssignOsc,
                          bool vco2FollowsSeq1, int seqOctaveRange) noexcept
    {
        const auto moved = SequencerMath::sequencerPitchOffsets(
            seq1Modulated, seq2Modulated, seq1AssignOsc, seq2AssignOsc, vco2FollowsSeq1, seqOctaveRange);
        const auto unmoved = SequencerMath::sequencerPitchOffsets(
            seq1StepValue, seq2StepValue, seq1AssignOsc, seq2AssignOsc, vco2FollowsSeq1, seqOctaveRange);
        SequencerMath::SequencerPitchOffsets result;
        result.vco1 = offsets.get(PatchDestination::vco1Pitch) * 12.0f + (moved.vco1 - unmoved.vco1);
        result.vco2 = offsets.get(PatchDestination::vco2Pitch) * 12.0f + (moved.vco2 - unmoved.vco2);
        return result;
    }

    // Cutoff offset in octaves: five octaves per full route plus the filter envelope, whose depth
    // (knob plus route) reaches eight octaves. A depth of zero drops the envelope term entirely.
    static double filterCutoffModulation(float cutoffOffset, float egAmountOffset, float vcfEgAmount,
                                         double vcfEgLevel) noexcept
    {
        const float depth = clampOrFallback(vcfEgAmount + egAmountOffset, -1.0f, 1.0f, 0.0f);
        const double egTerm = std::fabs(depth) < 1e-6f ? 0.0 : vcfEgLevel * static_cast<double>(depth) * 8.0;
        const double octaves = static_cast<double>(cutoffOffset * 5.0f) + egTerm;
        return octaves < -6.0 ? -6.0 : (octaves > 6.0 ? 6.0 : octaves);
    }

    static float modulatedResonance(float resonance, float offset) noexcept
    {
        return clampOrFallback(resonance + offset * 0.85f, 0.0f, 1.0f, 0.0f);
    }

    static float modulatedDrive(float drive, float offset) noexcept
    {
        return clampOrFallback(drive + offset * 2.5f, 0.5f, 4.0f, 0.5f);
    }

    // Output factor on top of the master ramp: +1 doubles the output, -1 silences it.
    static float masterVolumeFactor(float offset) noexcept
    {
        return clampOrFallback(1.0f + offset, 0.0f, 2.0f, 1.0f);
    }

    static float modulatedLevel(float rampLevel, float offset) noexcept
    {
        return clampOrFallback(rampLevel + offset, 0.0f, 1.0f, 0.0f);
    }
};
