/*
 * Tests for the patch bay's modulation matrix. They check how sources are read and clamped by
 * choice index, how up to eight routes sum into offsets for each destination, and how the four
 * event destinations fire on rising edges. They also cover the helpers that apply offsets to
 * envelope times, sub dividers, volume, filter cutoff, step values, pitch and rhythm divisions.
 * The local Routes type packs a short route list into the three parallel eight-entry arrays that
 * the PatchBay functions take. The bool array passed to detectEvents holds each route's edge state
 * between calls, so a test keeps one array across all of its samples.
 */
#include "processor/dsp/PatchBay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

// The source and destination choice indexes of a route.
namespace Src
{
// Rhythms 1..4 sit at indexes 4..7 and rhythms 5..8 at 12..15, between the envelope and LFO
// sources, so the tests write most rhythm sources as bare numbers.
constexpr std::int32_t off = 0, seq1Cv = 1, seq2Cv = 2, vcfEg = 3, rhythm1 = 4, vcaEg = 8, velocity = 9,
                       keytrack = 10, gate = 11, rhythm5 = 12, lfo1 = 16, lfo2 = 17;
} // namespace Src
namespace Dst
{
// Destinations 20..23 are the four events. Each sequencer's eight steps follow seq1Step1 (26..33)
// and seq2Step1 (34..41), and the eight RHYTHM DIV destinations are rhythm1Div..rhythm1Div + 7
// (46..53).
constexpr std::int32_t off = 0, vco1Pitch = 1, vco2Pitch = 2, vco1Sub1Div = 3, filterCutoff = 7,
                       masterVolume = 11, vco1Pwm = 18, vco2Pwm = 19, trigger = 20, seq1Clock = 21,
                       seq2Clock = 22, reset = 23, seq1Step = 24, seq2Step = 25, seq1Step1 = 26,
                       seq2Step1 = 34, vcfDecay = 43, vcaAttack = 44, rhythm1Div = 46, lfo1Rate = 54,
                       lfo2Rate = 55, last = 55;
} // namespace Dst

struct Route
{
    std::int32_t source = Src::off;
    std::int32_t destination = Dst::off;
    float amount = 0.0f;
};

// The eight route arrays the processor snapshots, filled from a short list of routes.
struct Routes
{
    std::int32_t sources[8]{};
    std::int32_t destinations[8]{};
    float amounts[8]{};

    // The list must hold at most eight routes. Entries it does not fill stay source Off,
    // destination Off, amount 0, and the evaluate cases expect those to add nothing.
    Routes(std::initializer_list<Route> routes)
    {
        int k = 0;
        for (const Route& route : routes)
        {
            sources[k] = route.source;
            destinations[k] = route.destination;
            amounts[k] = route.amount;
            ++k;
        }
    }

    ModulationOffsets evaluate(const ModulationSources& sources) const
    {
        // this->sources names the member array, since the parameter of the same name hides it.
        return PatchBay::evaluate(sources, this->sources, destinations, amounts);
    }
};

// Every source with its own value, some of them outside the range they are read in.
ModulationSources distinctSources()
{
    // Each source gets a different value so that reading the wrong index shows up as a wrong
    // offset. The expected reads clamp seq2Cv to -1..1 and vcfEg and vcaEg to 0..1.
    ModulationSources s;
    s.seq1Cv = 0.25f;
    s.seq2Cv = -3.0f; // reads -1
    s.vcfEg = 1.7f;   // reads 1
    s.vcaEg = -0.2f;  // reads 0
    s.velocity = 0.75f;
    s.keytrack = -0.5f;
    s.gate = 1.0f;
    s.lfo1 = 0.125f;
    s.lfo2 = -0.375f;
    s.rhythmGate[0] = 1.0f;
    s.rhythmGate[3] = 1.0f;
    s.rhythmGate[7] = 1.0f;
    return s;
}

// Writes one source field by its choice index, so event sequences can drive any source.
void setSource(ModulationSources& s, std::int32_t index, float value)
{
    switch (index)
    {
    case Src::seq1Cv:
        s.seq1Cv = value;
        break;
    case Src::seq2Cv:
        s.seq2Cv = value;
        break;
    case Src::vcfEg:
        s.vcfEg = value;
        break;
    case Src::vcaEg:
        s.vcaEg = value;
        break;
    case Src::velocity:
        s.velocity = value;
        break;
    case Src::keytrack:
        s.keytrack = value;
        break;
    case Src::gate:
        s.gate = value;
        break;
    case Src::lfo1:
        s.lfo1 = value;
        break;
    case Src::lfo2:
        s.lfo2 = value;
        break;
    default:
        // This maps the rhythm indexes onto the gate array: 4..7 become 0..3, and 12..15 become 4
        // + index - 12, so 15 becomes 7. Any other index reaching this branch has no matching
        // gate.
        s.rhythmGate[index < Src::vcaEg ? index - Src::rhythm1 : 4 + index - Src::rhythm5] = value;
        break;
    }
}

} // namespace

// Negative indexes and Off read 0, and any index above lfo2 reads lfo2, as 18 and 1000 show. Index
// 12 reads rhythmGate[4], which is 0, and 15 reads rhythmGate[7], which is 1.
TEST(PatchBay, SourcesReadWithTheirClamps)
{
    const ModulationSources s = distinctSources();
    const struct
    {
        std::int32_t index;
        float expected;
    } cases[] = {
        {-4, 0.0f},
        {Src::off, 0.0f},
        {Src::seq1Cv, 0.25f},
        {Src::seq2Cv, -1.0f},
        {Src::vcfEg, 1.0f},
        {4, 1.0f},
        {5, 0.0f},
        {6, 0.0f},
        {7, 1.0f},
        {Src::vcaEg, 0.0f},
        {9, 0.75f},
        {Src::keytrack, -0.5f},
        {Src::gate, 1.0f},
        {12, 0.0f},
        {15, 1.0f},
        {16, 0.125f},
        {Src::lfo2, -0.375f},
        {18, -0.375f},
        {1000, -0.375f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(s.getValue(c.index), c.expected) << "source " << c.index;
}

// Only continuous destinations get a slot, and the slots are packed in destination order. The 56
// destinations 0..55, less Off and the four events, leave 51 slots, 0..50. Indexes out of range
// give -1.
TEST(PatchBay, OffsetsLieInDestinationOrderWithoutTheEvents)
{
    std::vector<int> slots;
    for (std::int32_t d = Dst::off; d <= Dst::last; ++d)
    {
        const int slot = ModulationOffsets::slotOf(d);
        const bool continuous = d != Dst::off && (d < Dst::trigger || d > Dst::reset);
        EXPECT_EQ(slot >= 0, continuous) << "destination " << d;
        if (continuous)
            slots.push_back(slot);
    }
    ASSERT_EQ(slots.size(), 51u);
    for (size_t n = 0; n < slots.size(); ++n)
        EXPECT_EQ(slots[n], static_cast<int>(n));
    EXPECT_EQ(ModulationOffsets::slotOf(-1), -1);
    EXPECT_EQ(ModulationOffsets::slotOf(Dst::last + 1), -1);
}

// Sources and routes in, offsets out; every destination not listed must stay at 0.
TEST(PatchBay, EvaluateRoutesToOffsets)
{
    struct Expected
    {
        std::int32_t destination;
        float offset;
    };
    // Worked cases: velocity 0.75 x 0.5 = 0.375. Volume 0.8 + 0.8 - 0.9 = 0.7 shows the sum is
    // taken before the clamp, since clamping each step would give 0.1. An amount of 3 clamps to 1,
    // so 0.75. Source 40 reads as lfo2 (-0.375), and destination 99 acts as lfo2Rate.
    const struct
    {
        const char* what;
        Routes routes;
        std::vector<Expected> expected;
    } cases[] = {
        {"no routes", {}, {}},
        {"one route scales its source",
         {{Src::velocity, Dst::filterCutoff, 0.5f}},
         {{Dst::filterCutoff, 0.375f}}},
        {"two full routes clamp to one octave, not two",
         {{Src::gate, Dst::vco1Pitch, 1.0f}, {Src::gate, Dst::vco1Pitch, 1.0f}},
         {{Dst::vco1Pitch, 1.0f}}},
        {"routes sum before the clamp",
         {{Src::gate, Dst::masterVolume, 0.8f},
          {Src::gate, Dst::masterVolume, 0.8f},
          {Src::gate, Dst::masterVolume, -0.9f}},
         {{Dst::masterVolume, 0.7f}}},
        {"the amount clamps to +/-1 before it scales",
         {{Src::velocity, Dst::vco2Pwm, 3.0f}, {Src::velocity, Dst::lfo1Rate, -5.0f}},
         {{Dst::vco2Pwm, 0.75f}, {Dst::lfo1Rate, -0.75f}}},
        {"sources read clamped",
         {{Src::seq2Cv, Dst::seq1Step, 0.5f},
          {Src::vcfEg, Dst::vcfDecay, 0.5f},
          {Src::vcaEg, Dst::vcaAttack, 1.0f}},
         {{Dst::seq1Step, -0.5f}, {Dst::vcfDecay, 0.5f}}},
        {"rhythm sources 1..4 and 5..8",
         {{4, Dst::rhythm1Div, 1.0f},
          {7, Dst::rhythm1Div + 1, 0.5f},
          {15, Dst::rhythm1Div + 7, -1.0f},
          {12, Dst::rhythm1Div + 4, 1.0f}},
         {{Dst::rhythm1Div, 1.0f}, {Dst::rhythm1Div + 1, 0.5f}, {Dst::rhythm1Div + 7, -1.0f}}},
        {"source Off, destination Off and the events add nothing",
         {{Src::off, Dst::filterCutoff, 1.0f},
          {Src::gate, Dst::off, 1.0f},
          {Src::gate, Dst::trigger, 1.0f},
          {Src::gate, Dst::seq1Clock, 1.0f},
          {Src::gate, Dst::seq2Clock, 1.0f},
          {Src::gate, Dst::reset, 1.0f},
          {Src::gate, -7, 1.0f},
          {-2, Dst::vco2Pitch, 1.0f}},
         {}},
        {"indexes above the range act as the last entry",
         {{40, Dst::vco1Sub1Div, 1.0f}, {Src::keytrack, 99, 1.0f}},
         {{Dst::vco1Sub1Div, -0.375f}, {Dst::lfo2Rate, -0.5f}}},
        {"step routes of both sequencers",
         {{Src::seq1Cv, Dst::seq1Step1 + 2, 1.0f},
          {Src::lfo1, Dst::seq2Step1 + 7, -1.0f},
          {Src::keytrack, Dst::seq2Step, 1.0f}},
         {{Dst::seq1Step1 + 2, 0.25f}, {Dst::seq2Step1 + 7, -0.125f}, {Dst::seq2Step, -0.5f}}},
    };

    const ModulationSources sources = distinctSources();
    for (const auto& c : cases)
    {
        const ModulationOffsets offsets = c.routes.evaluate(sources);
        // Every destination is checked, Off and the events included, and get must read 0 for any
        // destination no route reaches.
        for (std::int32_t d = Dst::off; d <= Dst::last; ++d)
        {
            float expected = 0.0f;
            for (const Expected& e : c.expected)
                if (e.destination == d)
                    expected = e.offset;
            EXPECT_NEAR(offsets.get(d), expected, 1e-6f) << c.what << ", destination " << d;
        }

        // Evaluating only the routes that can move an offset gives the same record, bit for bit, and
        // so does the division-only set for the eight RHYTHM DIV offsets.
        const auto active = PatchBay::evaluate(
            sources, PatchBay::activeRoutes(c.routes.sources, c.routes.destinations, c.routes.amounts));
        for (int slot = 0; slot < ModulationOffsets::count; ++slot)
            EXPECT_EQ(active.values[slot], offsets.values[slot]) << c.what << ", slot " << slot;
        // The last two arguments keep only routes whose destination lies in rhythm1Div..rhythm1Div
        // + 7, so only those eight offsets are compared.
        const auto divisions = PatchBay::evaluate(
            sources, PatchBay::activeRoutes(c.routes.sources, c.routes.destinations, c.routes.amounts,
                                            Dst::rhythm1Div, Dst::rhythm1Div + 7));
        for (std::int32_t d = Dst::rhythm1Div; d < Dst::rhythm1Div + 8; ++d)
            EXPECT_EQ(divisions.get(d), offsets.get(d)) << c.what << ", destination " << d;
    }
}

// One route driven through a sequence of samples; 'x' marks a sample whose event fires.
TEST(PatchBay, EventsFireOnRisingEdgesThroughOneHalf)
{
    // An event fires when source x amount rises to 0.5 or above. For rhythm at amount 0.4, 1 x 0.4
    // stays below. The held level fires at 0.6, stays high through 0.55, drops at 0.4 and fires
    // again at 0.5. With amount -1, lfo1 at -0.6 gives 0.6 and fires.
    const struct
    {
        const char* what;
        Route route;
        std::vector<float> sourceValues;
        const char* fires;
    } cases[] = {
        {"rhythm, full amount: once per pulse",
         {4, Dst::seq1Clock, 1.0f},
         {0, 1, 1, 1, 0, 1, 0, 1},
         ".x...x.x"},
        {"rhythm, amount 0.4: never", {4, Dst::seq1Clock, 0.4f}, {0, 1, 1, 0, 1}, "....."},
        {"rhythm, amount -1: never", {4, Dst::seq1Clock, -1.0f}, {0, 1, 1, 0, 1}, "....."},
        {"the threshold itself counts as high", {Src::gate, Dst::trigger, 0.5f}, {1, 1, 0, 1}, "x..x"},
        {"a held level fires once",
         {Src::vcfEg, Dst::reset, 1.0f},
         {0.2f, 0.6f, 0.9f, 0.7f, 0.55f, 0.4f, 0.5f},
         ".x....x"},
        {"a negative amount fires on a negative bipolar source",
         {Src::lfo1, Dst::seq2Clock, -1.0f},
         {0.0f, -0.3f, -0.6f, -0.9f, -0.4f, -0.7f, 0.8f},
         "..x..x."},
        {"source Off never fires", {Src::off, Dst::trigger, 1.0f}, {1, 1, 1}, "..."},
    };

    for (const auto& c : cases)
    {
        // A fresh flag array per case starts every edge low, so a source already at 1 on the first
        // sample fires there.
        const Routes routes{c.route};
        bool high[8]{};
        std::string fired;
        for (float value : c.sourceValues)
        {
            ModulationSources sources;
            // Off has no source field, and setSource's default branch would turn index 0 into a
            // negative gate index.
            if (c.route.source != Src::off)
                setSource(sources, c.route.source, value);
            const PatchEvents events =
                PatchBay::detectEvents(sources, routes.sources, routes.destinations, routes.amounts, high);
            const bool mine = c.route.destination == Dst::trigger     ? events.trigger
                              : c.route.destination == Dst::seq1Clock ? events.seq1Clock
                              : c.route.destination == Dst::seq2Clock ? events.seq2Clock
                                                                      : events.reset;
            // The bools add as 0 or 1. With a single route, subtracting this route's own flag must
            // leave no other event firing.
            const int others = events.trigger + events.seq1Clock + events.seq2Clock + events.reset - mine;
            EXPECT_EQ(others, 0) << c.what;
            fired += mine ? 'x' : '.';
        }
        EXPECT_EQ(fired, c.fires) << c.what;
    }
}

// On the first sample the gate rises on all four gate routes. RESET then suppresses both sequencer
// clocks, but TRIGGER still fires. high[0] and high[2] are the flags of routes 0 and 2, the
// cancelled SEQ1 and SEQ2 clock routes.
TEST(PatchBay, ResetCancelsTheSequencerClocksOfItsSample)
{
    const Routes routes{{Src::gate, Dst::seq1Clock, 1.0f},
                        {Src::gate, Dst::reset, 1.0f},
                        {Src::gate, Dst::seq2Clock, 1.0f},
                        {Src::gate, Dst::trigger, 1.0f},
                        {4, Dst::seq1Clock, 1.0f}};
    bool high[8]{};
    ModulationSources sources;
    sources.gate = 1.0f;

    PatchEvents events =
        PatchBay::detectEvents(sources, routes.sources, routes.destinations, routes.amounts, high);
    EXPECT_TRUE(events.reset);
    EXPECT_TRUE(events.trigger);
    EXPECT_FALSE(events.seq1Clock);
    EXPECT_FALSE(events.seq2Clock);
    // The cancelled clock routes still saw their edge: holding the gate does not fire them later.
    EXPECT_TRUE(high[0]);
    EXPECT_TRUE(high[2]);

    // Next sample a rhythm clocks SEQ1 with no RESET edge: it goes through.
    sources.rhythmGate[0] = 1.0f;
    events = PatchBay::detectEvents(sources, routes.sources, routes.destinations, routes.amounts, high);
    EXPECT_FALSE(events.reset);
    EXPECT_FALSE(events.trigger);
    EXPECT_TRUE(events.seq1Clock);
    EXPECT_FALSE(events.seq2Clock);
}

// A route that stops being an event route forgets its edge, so making it one again with the
// source already high fires at once.
TEST(PatchBay, NonEventRoutesClearTheirEdgeFlags)
{
    // Every flag starts set. The test expects the filter route, the Off-source trigger route and
    // the six unused entries all to clear theirs.
    bool high[8] = {true, true, true, true, true, true, true, true};
    ModulationSources sources;
    sources.gate = 1.0f;
    const Routes other{{Src::gate, Dst::filterCutoff, 1.0f}, {Src::off, Dst::trigger, 1.0f}};
    const PatchEvents none =
        PatchBay::detectEvents(sources, other.sources, other.destinations, other.amounts, high);
    EXPECT_FALSE(none.trigger || none.seq1Clock || none.seq2Clock || none.reset);
    for (bool flag : high)
        EXPECT_FALSE(flag);

    const Routes event{{Src::gate, Dst::trigger, 1.0f}};
    EXPECT_TRUE(
        PatchBay::detectEvents(sources, event.sources, event.destinations, event.amounts, high).trigger);
}

TEST(PatchBay, PwmRoutedWhateverTheAmount)
{
    // Only sources and destinations are passed, so an amount of 0 still counts as routed, while
    // source Off does not.
    const Routes routes{{Src::gate, Dst::vco1Pwm, 0.0f}, {Src::off, Dst::vco2Pwm, 1.0f}};
    EXPECT_TRUE(PatchBay::isPwmRouted(routes.sources, routes.destinations, Dst::vco1Pwm));
    EXPECT_FALSE(PatchBay::isPwmRouted(routes.sources, routes.destinations, Dst::vco2Pwm));
}

// time = exp((ln L - ln b) |m| + ln b): the offset moves the time along a log scale towards 10 s or
// the stage's minimum.
TEST(PatchBay, ModulatedEnvelopeTime)
{
    // Worked case: a 0.1 s base with offset 0.25 towards 10 s gives 0.1 x 100^0.25, about 0.316 s.
    // Negative offsets move towards the stage minimum instead, so -1 lands exactly on attack or
    // decay.
    const float attack = 0.001f;
    const float decay = 0.005f;
    const struct
    {
        float base, modulation, minimum, expected;
    } cases[] = {
        {1.0f, 0.0f, attack, 1.0f},
        {1.0f, 1.0f, attack, 10.0f},
        {0.02f, 1.0f, attack, 10.0f},
        {1.0f, -1.0f, attack, attack},
        {1.0f, -1.0f, decay, decay},
        {1.0f, -0.5f, attack, std::sqrt(1.0f * attack)}, // geometric midpoint, about 0.0316 s
        {0.1f, 0.5f, decay, std::sqrt(0.1f * 10.0f)},
        {0.1f, 0.25f, decay, 0.1f * std::pow(100.0f, 0.25f)},
        {0.3f, 4.0f, decay, 10.0f},  // offset clamped to +1
        {25.0f, 0.0f, decay, 10.0f}, // base clamped to 10 s
        {0.0f, 0.0f, decay, decay},  // base clamped to the minimum
        {0.0f, 0.0f, attack, attack},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(PatchBay::modulatedEnvelopeTime(c.base, c.modulation, c.minimum), c.expected,
                    c.expected * 1e-5f)
            << c.base << " s, offset " << c.modulation;

    // Unmodulated, every knob time comes back exactly, also where exp(ln b) in single precision is
    // not b: a sub-block's first sample and every other one then run with one time.
    int notRoundTripping = 0;
    // The base steps up by 1.37% at a time from 1 ms to 10 s. Both +0 and -0 must return the base
    // exactly. The count proves that at least one base does not survive exp(log) in float, so
    // computing through the log at zero offset would fail this test.
    for (float base = attack; base < 10.0f; base *= 1.0137f)
    {
        notRoundTripping += std::exp(std::log(base)) != base;
        EXPECT_EQ(PatchBay::modulatedEnvelopeTime(base, 0.0f, attack), base) << base << " s";
        EXPECT_EQ(PatchBay::modulatedEnvelopeTime(base, -0.0f, attack), base) << base << " s";
    }
    EXPECT_GT(notRoundTripping, 0);
}

TEST(PatchBay, OffsetsAppliedToTheVoice)
{
    ModulationSources sources;
    sources.gate = 1.0f;

    // Sub divider under a route: a positive offset lowers the divider (raises the sub).
    const struct
    {
        int divider;
        float amount;
        int expected;
    } dividers[] = {{2, 0.5f, 1}, {2, -0.5f, 10}, {16, 1.0f, 1}, {1, -1.0f, 16}, {8, 0.1f, 6}};
    for (const auto& c : dividers)
    {
        const auto o = Routes{{Src::gate, Dst::vco1Sub1Div, c.amount}}.evaluate(sources);
        EXPECT_EQ(SequencerMath::modulatedDivision(c.divider, o.get(Dst::vco1Sub1Div)), c.expected)
            << c.divider << " offset " << c.amount;
    }

    // At these three points the factor is 1 + offset, covering 0..2.
    EXPECT_FLOAT_EQ(PatchBay::masterVolumeFactor(1.0f), 2.0f);
    EXPECT_FLOAT_EQ(PatchBay::masterVolumeFactor(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(PatchBay::masterVolumeFactor(0.0f), 1.0f);

    // Resonance and level stay within 0..1 however far the offset pushes them. 0.75 + 0.5 gives 1
    // and 0.25 - 0.5 gives 0.
    EXPECT_FLOAT_EQ(PatchBay::modulatedResonance(0.5f, 0.5f), 0.925f);
    EXPECT_FLOAT_EQ(PatchBay::modulatedResonance(0.5f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(PatchBay::modulatedResonance(0.5f, -1.0f), 0.0f);
    // Drive 1 moves to 3.5 at +1 and to 0.5 at -1, while 3 + 1 stops at 4.
    EXPECT_FLOAT_EQ(PatchBay::modulatedDrive(1.0f, 1.0f), 3.5f);
    EXPECT_FLOAT_EQ(PatchBay::modulatedDrive(1.0f, -1.0f), 0.5f);
    EXPECT_FLOAT_EQ(PatchBay::modulatedDrive(3.0f, 1.0f), 4.0f);
    EXPECT_FLOAT_EQ(PatchBay::modulatedLevel(0.75f, 0.5f), 1.0f);
    EXPECT_FLOAT_EQ(PatchBay::modulatedLevel(0.75f, -0.25f), 0.5f);
    EXPECT_FLOAT_EQ(PatchBay::modulatedLevel(0.25f, -0.5f), 0.0f);
}

// Octaves = cutoff offset x 5 + envelope level x (knob + route) x 8, clamped to +/-6.
TEST(PatchBay, FilterCutoffModulation)
{
    // Worked cases: depth is knob + route clamped to +/-1. Route 0.5 at level 0.25 gives 0.25 x
    // 0.5 x 8 = 1. Knob 0.5 with route -0.25 at level 0.5 gives 1. Knob 0.5 with route -0.5
    // cancels to depth 0, leaving 0.2 x 5 = 1.
    const struct
    {
        float cutoffOffset, egAmountOffset, egKnob;
        double egLevel, expected;
    } cases[] = {
        {0.0f, 0.0f, 0.0f, 1.0, 0.0},
        {0.0f, 0.5f, 0.0f, 1.0, 4.0}, // the route alone opens the envelope
                                      // with the knob at 0
        {0.0f, 0.5f, 0.0f, 0.25, 1.0},
        {0.0f, -0.25f, 0.5f, 0.5, 1.0},
        {0.0f, 0.0f, -0.5f, 1.0, -4.0},
        {0.4f, 0.0f, 0.0f, 1.0, 2.0},
        {1.0f, 0.0f, 1.0f, 1.0, 6.0}, // 5 + 8 clamped
        {-1.0f, 0.0f, -1.0f, 1.0, -6.0},
        {0.0f, 1.0f, 1.0f, 0.5, 4.0},  // depth clamped to 1
        {0.2f, -0.5f, 0.5f, 1.0, 1.0}, // depth 0: only the cutoff route
    };
    for (const auto& c : cases)
        EXPECT_NEAR(PatchBay::filterCutoffModulation(c.cutoffOffset, c.egAmountOffset, c.egKnob, c.egLevel),
                    c.expected, 1e-6)
            << c.cutoffOffset << " " << c.egAmountOffset << " " << c.egKnob << " " << c.egLevel;
}

TEST(PatchBay, StepModulationFollowsTheCurrentStep)
{
    ModulationSources sources;
    sources.gate = 1.0f;
    // One route reaches only SEQ1's third step, and the other reaches every step of SEQ2 through
    // seq2Step.
    const auto o =
        Routes{{Src::gate, Dst::seq1Step1 + 2, 0.5f}, {Src::gate, Dst::seq2Step, 1.0f}}.evaluate(sources);

    for (int step = 0; step < 8; ++step)
    {
        EXPECT_FLOAT_EQ(PatchBay::modulatedStepValue(0.25f, o, 0, step), step == 2 ? 0.75f : 0.25f) << step;
        // -0.5 + 1 = 0.5 on every step, because the whole-sequencer route does not depend on the
        // step.
        EXPECT_FLOAT_EQ(PatchBay::modulatedStepValue(-0.5f, o, 1, step), 0.5f) << step;
    }
    // 0.75 + 0.5 and 0.75 + 1 both stop at 1.
    EXPECT_FLOAT_EQ(PatchBay::modulatedStepValue(0.75f, o, 0, 2), 1.0f);
    EXPECT_FLOAT_EQ(PatchBay::modulatedStepValue(0.75f, o, 1, 2), 1.0f);
    // Step indexes out of range clamp to 0..7, and neither end has a route here.
    EXPECT_FLOAT_EQ(PatchBay::modulatedStepValue(0.25f, o, 0, -3), 0.25f); // reads step 1
    EXPECT_FLOAT_EQ(PatchBay::modulatedStepValue(0.25f, o, 0, 99), 0.25f); // reads step 8
}

// On the +/-1 octave range, step 0.25 plays 3 semitones and step 0.75 plays 9: the step
// modulation adds the 6 semitones it moved the step by, on top of the pitch route's 0.5 x 12.
TEST(PatchBay, PitchOffsetsAddTheStepModulation)
{
    ModulationSources sources;
    sources.gate = 1.0f;
    const auto o =
        Routes{{Src::gate, Dst::vco1Pitch, 0.5f}, {Src::gate, Dst::vco2Pitch, -0.25f}}.evaluate(sources);
    // Pitch routes alone give vco1 0.5 x 12 = 6 and vco2 -0.25 x 12 = -3. Assigning SEQ1 adds
    // (0.75 - 0.25) x 12 = 6, and assigning SEQ2 adds (-0.5 - 0) x 12 = -6.
    const float seq1 = 0.25f, seq1Moved = 0.75f, seq2 = 0.0f, seq2Moved = -0.5f;

    // With follows set, vco2 takes SEQ1's difference in place of SEQ2's: -3 + 6 = 3.
    const struct
    {
        bool seq1Assign, seq2Assign, follows;
        float vco1, vco2;
    } cases[] = {
        {false, false, false, 6.0f, -3.0f}, {true, false, false, 12.0f, -3.0f},
        {true, true, false, 12.0f, -9.0f},  {true, true, true, 12.0f, 3.0f},
        {false, true, true, 6.0f, -3.0f}, // follows an unassigned SEQ1: no step difference
        {false, true, false, 6.0f, -9.0f},
    };
    for (const auto& c : cases)
    {
        const auto p = PatchBay::modulatedPitchOffsets(o, seq1, seq2, seq1Moved, seq2Moved, c.seq1Assign,
                                                       c.seq2Assign, c.follows, 0);
        EXPECT_FLOAT_EQ(p.vco1, c.vco1) << c.seq1Assign << c.seq2Assign << c.follows;
        EXPECT_FLOAT_EQ(p.vco2, c.vco2) << c.seq1Assign << c.seq2Assign << c.follows;
    }
}

TEST(PatchBay, RhythmDivisionsUnderModulationIgnoreTheLfos)
{
    ModulationSources sources;
    sources.rhythmGate[0] = 1.0f;
    sources.velocity = 0.2f;
    sources.lfo1 = 1.0f;
    sources.lfo2 = -1.0f;
    // The LFO routes leave their divisions (3 and 5) as they are, and the filter route does not
    // touch any division. A negative velocity amount raises division 3 instead of lowering it.
    const Routes routes{{4, Dst::rhythm1Div, 1.0f},
                        {Src::lfo1, Dst::rhythm1Div + 1, 1.0f},
                        {Src::velocity, Dst::rhythm1Div + 2, -1.0f},
                        {Src::lfo2, Dst::rhythm1Div + 3, 1.0f},
                        {Src::velocity, Dst::filterCutoff, 1.0f}};
    // The 0 and 99 entries show that even unrouted divisions are clamped into 1..16.
    const std::array<int, 8> divisions = {16, 3, 4, 5, 0, 6, 7, 99};

    const auto modulated = PatchBay::modulatedRhythmDivisions(sources, routes.sources, routes.destinations,
                                                              routes.amounts, divisions);
    // 16 - 15 = 1; 4 + round(0.2 x 15) = 7; untouched divisions only clamp into 1..16.
    const std::array<int, 8> expected = {1, 3, 7, 5, 1, 6, 7, 16};
    EXPECT_EQ(modulated, expected);
}
