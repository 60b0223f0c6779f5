/*
 * Builds one table of every host parameter, one Row each, in the order hosts see them, plus the
 * RESET ALL order derived from it. A row's Binding holds two function pointers generated from
 * processor member pointers. One yields the row's engine atomic; the other stores the created
 * parameter into the processor's typed pointer, so ParameterSync can link the engine and
 * parameters generically. rows() builds the table on first use, row() finds one by id, and
 * resetOrder() sorts the rows RESET ALL sets by their position.
 */
#include "processor/ParameterTable.h"

#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cstdlib>

namespace ParameterTable
{
// The host's maximum text length is ignored by all four value-to-text functions. Example: 120
// gives "120.0 BPM".
juce::String tempoValueToText(float value, int)
{
    return juce::String(value, 1) + " BPM";
}

juce::String twoDecimalValueToText(float value, int)
{
    return twoDecimalText(value);
}

juce::String cutoffValueToText(float value, int)
{
    return juce::String(juce::roundToInt(value)) + " Hz";
}

juce::String timeValueToText(float value, int)
{
    return timeText(value);
}

namespace
{
using P = QDVostrelAudioProcessor;

// Overloads pick the one non-null pointer by the atomic's type: float, int or bool.
EngineValue engineValueOf(std::atomic<float>& value)
{
    return {&value, nullptr, nullptr};
}
EngineValue engineValueOf(std::atomic<int>& value)
{
    return {nullptr, &value, nullptr};
}
EngineValue engineValueOf(std::atomic<bool>& value)
{
    return {nullptr, nullptr, &value};
}
// A single member ignores the index, so engineOf can pass one for every row: arrays use it to pick
// their element.
template <typename T>
EngineValue engineValueOf(std::atomic<T>& value, int)
{
    return engineValueOf(value);
}
template <typename T, std::size_t count>
EngineValue engineValueOf(std::atomic<T> (&values)[count], int index)
{
    return engineValueOf(values[index]);
}

// dynamic_cast leaves the pointer null when the parameter is not of the member's declared type.
template <typename Parameter>
void attachTo(Parameter*& pointer, int, juce::RangedAudioParameter* parameter)
{
    pointer = dynamic_cast<Parameter*>(parameter);
}
template <typename Parameter, std::size_t count>
void attachTo(Parameter* (&pointers)[count], int index, juce::RangedAudioParameter* parameter)
{
    pointers[index] = dynamic_cast<Parameter*>(parameter);
}

// Each member pointer becomes its own plain function through a non-type template parameter, so a
// Binding needs no captured state.
template <auto value>
EngineValue engineOf(P& processor, int index)
{
    return engineValueOf(processor.*value, index);
}
template <auto pointer>
void attachOf(P& processor, int index, juce::RangedAudioParameter* parameter)
{
    attachTo(processor.*pointer, index, parameter);
}

// A row's engine value and the processor's typed pointer member; for a family, index 0 to 7.
struct Binding
{
    EngineValue (*engine)(P&, int);
    void (*attach)(P&, int, juce::RangedAudioParameter*);
    int index;
};
// Example: bind<&P::seq1Step, &P::seq1StepParams>(2) binds the third SEQ1 step's atomic and its
// slot in the parameter-pointer array.
template <auto value, auto pointer>
Binding bind(int index = 0)
{
    return {&engineOf<value>, &attachOf<pointer>, index};
}

// The parameter's default (what a host resets it to), the engine's power-on value (what a new
// instance plays) and the INIT value (what RESET ALL sets), then the position in RESET ALL.
struct Values
{
    double hostDefault, powerOn, init;
};

// Unpacks Values and Binding into the flat Row in its field order. Each wrapper below fixes the
// kind, and only real rows may carry a text function.
Row makeRow(const juce::String& id, const juce::String& name, Kind kind, Range range,
            const char* const* items, int numItems, Values values, int reset, TextFunction text,
            Binding binding)
{
    return {id,
            name,
            kind,
            range,
            items,
            numItems,
            values.hostDefault,
            values.powerOn,
            values.init,
            reset,
            text,
            binding.engine,
            binding.attach,
            binding.index};
}

Row real(const juce::String& id, const juce::String& name, Range range, Values values, int reset,
         Binding binding, TextFunction text = nullptr)
{
    return makeRow(id, name, Kind::real, range, nullptr, 0, values, reset, text, binding);
}

Row integer(const juce::String& id, const juce::String& name, Range range, Values values, int reset,
            Binding binding)
{
    return makeRow(id, name, Kind::integer, range, nullptr, 0, values, reset, nullptr, binding);
}

Row flag(const juce::String& id, const juce::String& name, Values values, int reset, Binding binding)
{
    return makeRow(id, name, Kind::flag, ranges::flag, nullptr, 0, values, reset, nullptr, binding);
}

// The range is built from the item list, and count is deduced from the array itself, so items and
// numItems always agree.
template <std::size_t count>
Row choice(const juce::String& id, const juce::String& name, const char* const (&items)[count], Values values,
           int reset, Binding binding, Kind kind = Kind::choice)
{
    return makeRow(id, name, kind, choiceRange(items), items, int(count), values, reset, nullptr, binding);
}

// Example: indexed("rhythm", 3, "_division") gives "rhythm3_division".
juce::String indexed(const char* stem, int index, const char* suffix = "")
{
    return juce::String(stem) + juce::String(index) + suffix;
}

// What a new instance plays on the steps; their parameters default to 0, and RESET ALL clears them.
constexpr double seq1PowerOnSteps[8] = {0.0, 0.25, -0.2, 0.4, 0.1, -0.35, 0.3, -0.1};
constexpr double seq2PowerOnSteps[8] = {0.0, -0.25, 0.3, 0.5, -0.15, 0.2, -0.4, 0.1};
// Default, power-on and INIT alike.
constexpr double rhythmDivisions[8] = {2, 3, 3, 5, 5, 7, 8, 11};
constexpr double lfoRates[2] = {0.56, 0.3};
// RESET ALL keeps DAW Sync as it is; this INIT value is never used.
constexpr double kept = 1.0;

// The push_back order is the host order, as the index comments mark. The reset argument of each
// row independently sets RESET ALL's order.
std::vector<Row> hostOrder()
{
    using namespace ranges;
    std::vector<Row> t;
    // 135 rows in all: the numbered groups below end at 134.
    t.reserve(numParameters);

    // 0 to 27. Values: {default, power-on, INIT}, then the position in RESET ALL.
    t.push_back(choice("vco1_wave", "VCO1 Wave", waveformItems, {2, 2, 2}, 3,
                       bind<&P::vco1Wave, &P::vco1WaveParam>()));
    t.push_back(real("vco1_tune", "VCO1 Tune", tune, {0, 0, 0}, 4, bind<&P::vco1Tune, &P::vco1TuneParam>()));
    t.push_back(real("vco1_main", "VCO1 Main Level", level, {0.58, 0.58, 0.5}, 5,
                     bind<&P::vco1Main, &P::vco1MainParam>()));
    t.push_back(integer("vco1_sub1_div", "VCO1 SUB1 Division", division, {2, 2, 2}, 6,
                        bind<&P::vco1Sub1Div, &P::vco1Sub1DivParam>()));
    t.push_back(real("vco1_sub1_level", "VCO1 SUB1 Level", level, {0.34, 0.34, 0}, 7,
                     bind<&P::vco1Sub1Level, &P::vco1Sub1LevelParam>()));
    t.push_back(integer("vco1_sub2_div", "VCO1 SUB2 Division", division, {3, 3, 3}, 8,
                        bind<&P::vco1Sub2Div, &P::vco1Sub2DivParam>()));
    t.push_back(real("vco1_sub2_level", "VCO1 SUB2 Level", level, {0.34, 0.34, 0}, 9,
                     bind<&P::vco1Sub2Level, &P::vco1Sub2LevelParam>()));
    t.push_back(choice("vco2_wave", "VCO2 Wave", waveformItems, {2, 2, 2}, 10,
                       bind<&P::vco2Wave, &P::vco2WaveParam>()));
    t.push_back(real("vco2_tune", "VCO2 Tune", tune, {7, 7, 0}, 11, bind<&P::vco2Tune, &P::vco2TuneParam>()));
    t.push_back(real("vco2_main", "VCO2 Main Level", level, {0.44, 0.44, 0.5}, 12,
                     bind<&P::vco2Main, &P::vco2MainParam>()));
    t.push_back(integer("vco2_sub1_div", "VCO2 SUB1 Division", division, {2, 2, 2}, 13,
                        bind<&P::vco2Sub1Div, &P::vco2Sub1DivParam>()));
    t.push_back(real("vco2_sub1_level", "VCO2 SUB1 Level", level, {0.26, 0.26, 0}, 14,
                     bind<&P::vco2Sub1Level, &P::vco2Sub1LevelParam>()));
    t.push_back(integer("vco2_sub2_div", "VCO2 SUB2 Division", division, {3, 3, 3}, 15,
                        bind<&P::vco2Sub2Div, &P::vco2Sub2DivParam>()));
    t.push_back(real("vco2_sub2_level", "VCO2 SUB2 Level", level, {0.26, 0.26, 0}, 16,
                     bind<&P::vco2Sub2Level, &P::vco2Sub2LevelParam>()));
    t.push_back(choice("scale_root", "Scale Root", rootNoteItems, {0, 0, 0}, 1,
                       bind<&P::scaleRoot, &P::scaleRootParam>()));
    t.push_back(choice("quantize_mode", "Scale", scaleItems, {0, 0, 0}, 2,
                       bind<&P::quantizeMode, &P::quantizeModeParam>()));
    // Power-on differs here: a new instance opens at 7000 Hz, while the host default and RESET ALL
    // give 602 Hz.
    t.push_back(real("filter_cutoff", "Filter Cutoff", cutoff, {602, 7000, 602}, 17,
                     bind<&P::filterCutoff, &P::filterCutoffParam>(), cutoffValueToText));
    t.push_back(real("filter_resonance", "Filter Resonance", resonance, {0, 0.22, 0}, 18,
                     bind<&P::filterResonance, &P::filterResonanceParam>(), twoDecimalValueToText));
    t.push_back(real("filter_drive", "Filter Drive", drive, {2.25, 1.55, 2.25}, 19,
                     bind<&P::filterDrive, &P::filterDriveParam>(), twoDecimalValueToText));
    t.push_back(real("vcf_eg_amount", "VCF EG Amount", bipolar, {0, 0, 0}, 20,
                     bind<&P::vcfEgAmount, &P::vcfEgAmountParam>(), twoDecimalValueToText));
    t.push_back(real("vcf_attack", "VCF Attack", attackTime, {0.001, 0.005, 0.001}, 21,
                     bind<&P::vcfAttack, &P::vcfAttackParam>(), timeValueToText));
    t.push_back(real("vcf_decay", "VCF Decay", decayTime, {0.628, 0.35, 0.628}, 22,
                     bind<&P::vcfDecay, &P::vcfDecayParam>(), timeValueToText));
    t.push_back(real("vca_attack", "VCA Attack", attackTime, {0.001, 0.005, 0.001}, 23,
                     bind<&P::vcaAttack, &P::vcaAttackParam>(), timeValueToText));
    t.push_back(real("vca_decay", "VCA Decay", decayTime, {0.483, 0.45, 0.483}, 24,
                     bind<&P::vcaDecay, &P::vcaDecayParam>(), timeValueToText));
    // resetToInitPatch sets DAW Sync from its current state after all the other rows.
    t.push_back(flag("daw_sync", "DAW Sync", {1, 1, kept}, resetLast, bind<&P::dawSync, &P::dawSyncParam>()));
    t.push_back(
        flag("manual_play", "Manual Play", {0, 0, 0}, 26, bind<&P::manualPlay, &P::manualPlayParam>()));
    t.push_back(real("manual_tempo", "Manual Tempo", tempo, {120, 120, 120}, 27,
                     bind<&P::manualTempo, &P::manualTempoParam>(), tempoValueToText));
    t.push_back(choice("seq_octave_range", "SEQ Octave Range", octaveRangeItems, {0, 0, 0}, 29,
                       bind<&P::seqOctaveRange, &P::seqOctaveRangeParam>()));

    // Step values; RESET ALL sets each step's value and octave together.
    const auto stepPair = [&t](int k)
    {
        // Each step k takes four consecutive RESET ALL positions: SEQ1 value, SEQ2 value, then the
        // SEQ1 and SEQ2 octaves from the octave loop. Example: k = 3 gives 38 and 39 here, and 40
        // and 41 there.
        const int reset = 30 + 4 * (k - 1);
        t.push_back(real(indexed("seq1_step", k), indexed("SEQ1 Step ", k), stepValue,
                         {0, seq1PowerOnSteps[k - 1], 0}, reset,
                         bind<&P::seq1Step, &P::seq1StepParams>(k - 1)));
        t.push_back(real(indexed("seq2_step", k), indexed("SEQ2 Step ", k), stepValue,
                         {0, seq2PowerOnSteps[k - 1], 0}, reset + 1,
                         bind<&P::seq2Step, &P::seq2StepParams>(k - 1)));
    };
    // Rhythms 1 and 2 clock SEQ1, 3 and 4 SEQ2, until RESET ALL unroutes them all.
    const auto rhythmTriple = [&t](int r)
    {
        const int reset = 79 + 4 * (r - 1);
        // The bool comparisons become 1.0 or 0.0. Example: r = 3 gives division 3, toSeq1 0,
        // toSeq2 1 and positions 87 to 89, with 90 for its OCT flag.
        const double d = rhythmDivisions[r - 1], toSeq1 = r <= 2, toSeq2 = r == 3 || r == 4;
        t.push_back(integer(indexed("rhythm", r, "_division"), indexed("Rhythm ", r, " Division"), division,
                            {d, d, d}, reset, bind<&P::rhythmDivision, &P::rhythmDivisionParams>(r - 1)));
        t.push_back(flag(indexed("rhythm", r, "_to_seq1"), indexed("Rhythm ", r, " to SEQ1"),
                         {toSeq1, toSeq1, 0}, reset + 1,
                         bind<&P::rhythmToSeq1, &P::rhythmToSeq1Params>(r - 1)));
        t.push_back(flag(indexed("rhythm", r, "_to_seq2"), indexed("Rhythm ", r, " to SEQ2"),
                         {toSeq2, toSeq2, 0}, reset + 2,
                         bind<&P::rhythmToSeq2, &P::rhythmToSeq2Params>(r - 1)));
    };

    // 28 to 35.
    for (int k = 1; k <= 4; ++k)
        stepPair(k);

    // 36 to 41.
    t.push_back(flag("seq1_assign_osc", "SEQ1 Assign OSC1", {1, 1, 1}, 66,
                     bind<&P::seq1AssignOsc, &P::seq1AssignOscParam>()));
    t.push_back(flag("seq1_assign_sub1", "SEQ1 Assign SUB1", {0, 0, 0}, 67,
                     bind<&P::seq1AssignSub1, &P::seq1AssignSub1Param>()));
    t.push_back(flag("seq1_assign_sub2", "SEQ1 Assign SUB2", {0, 0, 0}, 68,
                     bind<&P::seq1AssignSub2, &P::seq1AssignSub2Param>()));
    t.push_back(flag("seq2_assign_osc", "SEQ2 Assign OSC2", {1, 1, 1}, 69,
                     bind<&P::seq2AssignOsc, &P::seq2AssignOscParam>()));
    t.push_back(flag("seq2_assign_sub1", "SEQ2 Assign SUB1", {0, 0, 0}, 70,
                     bind<&P::seq2AssignSub1, &P::seq2AssignSub1Param>()));
    t.push_back(flag("seq2_assign_sub2", "SEQ2 Assign SUB2", {0, 0, 0}, 71,
                     bind<&P::seq2AssignSub2, &P::seq2AssignSub2Param>()));

    // 42 to 53.
    for (int r = 1; r <= 4; ++r)
        rhythmTriple(r);

    // 54 to 77: the patch bay's routes, all Off.
    for (int p = 1; p <= 8; ++p)
    {
        // Three positions per patch after the rhythms: patch 1 takes 111 to 113, and patch 8 ends
        // at 134.
        const int reset = 111 + 3 * (p - 1);
        t.push_back(choice(indexed("patch", p, "_source"), indexed("Patch ", p, " Source"), patchSourceItems,
                           {0, 0, 0}, reset, bind<&P::patchSource, &P::patchSourceParams>(p - 1)));
        t.push_back(choice(indexed("patch", p, "_destination"), indexed("Patch ", p, " Destination"),
                           patchDestinationItems, {0, 0, 0}, reset + 1,
                           bind<&P::patchDestination, &P::patchDestinationParams>(p - 1)));
        t.push_back(real(indexed("patch", p, "_amount"), indexed("Patch ", p, " Amount"), bipolar, {0, 0, 0},
                         reset + 2, bind<&P::patchAmount, &P::patchAmountParams>(p - 1)));
    }

    // 78.
    t.push_back(real("master_volume", "Master Volume", level, {1, 1, 1}, 25,
                     bind<&P::masterVolume, &P::masterVolumeParam>(), twoDecimalValueToText));

    // 79 to 86.
    for (int k = 5; k <= 8; ++k)
        stepPair(k);

    // 87, 88.
    t.push_back(integer("seq1_length", "SEQ1 Length", seqLength, {8, 8, 8}, 62,
                        bind<&P::seq1Length, &P::seq1LengthParam>()));
    t.push_back(integer("seq2_length", "SEQ2 Length", seqLength, {8, 8, 8}, 63,
                        bind<&P::seq2Length, &P::seq2LengthParam>()));

    // 89 to 100.
    for (int r = 5; r <= 8; ++r)
        rhythmTriple(r);

    // 101, 102.
    t.push_back(choice("seq1_direction", "SEQ1 Direction", directionItems, {0, 0, 0}, 64,
                       bind<&P::seq1Direction, &P::seq1DirectionParam>()));
    t.push_back(choice("seq2_direction", "SEQ2 Direction", directionItems, {0, 0, 0}, 65,
                       bind<&P::seq2Direction, &P::seq2DirectionParam>()));

    // 103 to 126: the step octaves and the rhythms' OCT latches.
    for (int k = 1; k <= 8; ++k)
    {
        // Same base as stepPair plus 2: the octaves fill the third and fourth slots of each step's
        // group.
        const int reset = 32 + 4 * (k - 1);
        t.push_back(integer(indexed("seq1_step", k, "_octave"), indexed("SEQ1 Step ", k, " Octave"),
                            stepOctave, {0, 0, 0}, reset,
                            bind<&P::seq1StepOctave, &P::seq1StepOctaveParams>(k - 1)));
        t.push_back(integer(indexed("seq2_step", k, "_octave"), indexed("SEQ2 Step ", k, " Octave"),
                            stepOctave, {0, 0, 0}, reset + 1,
                            bind<&P::seq2StepOctave, &P::seq2StepOctaveParams>(k - 1)));
        // The fourth slot of each rhythm's group. Example: k = 1 gives 82, after 79 to 81.
        t.push_back(flag(indexed("rhythm", k, "_octave"), indexed("Rhythm ", k, " OCT"), {0, 0, 0},
                         82 + 4 * (k - 1), bind<&P::rhythmOctave, &P::rhythmOctaveParams>(k - 1)));
    }

    // 127, 128.
    t.push_back(choice("rhythm_clock_div", "Rhythm Clock", rhythmClockItems, {0, 0, 0}, 28,
                       bind<&P::rhythmClockDivider, &P::rhythmClockDivParam>(), Kind::clockDivider));
    t.push_back(flag("vco2_follows_seq1", "VCO2 Follows SEQ1", {0, 0, 0}, 72,
                     bind<&P::vco2FollowsSeq1, &P::vco2FollowsSeq1Param>()));

    // 129 to 134.
    for (int n = 1; n <= 2; ++n)
    {
        // LFO 1 takes 73 to 75 and LFO 2 takes 76 to 78, for rate, sync and wave.
        const int reset = 73 + 3 * (n - 1);
        const double rate = lfoRates[n - 1];
        t.push_back(real(indexed("lfo", n, "_rate"), indexed("LFO ", n, " Rate"), lfoRate, {rate, rate, rate},
                         reset, bind<&P::lfoRate, &P::lfoRateParams>(n - 1)));
        t.push_back(flag(indexed("lfo", n, "_sync"), indexed("LFO ", n, " Sync"), {0, 0, 0}, reset + 1,
                         bind<&P::lfoSync, &P::lfoSyncParams>(n - 1)));
        t.push_back(choice(indexed("lfo", n, "_wave"), indexed("LFO ", n, " Wave"), lfoWaveItems, {0, 0, 0},
                           reset + 2, bind<&P::lfoWave, &P::lfoWaveParams>(n - 1)));
    }
    return t;
}
} // namespace

const std::vector<Row>& rows()
{
    // Built once, on the first call, under the language's thread-safe static initialisation. Every
    // caller shares this vector, so Row pointers into it stay valid.
    static const std::vector<Row> table = hostOrder();
    return table;
}

const Row& row(const juce::String& id)
{
    const auto& all = rows();
    // A linear search by id over the 135 rows.
    const auto found = std::find_if(all.begin(), all.end(), [&id](const Row& r) { return r.id == id; });
    // Every caller names a parameter by a fixed ID: one that names none is a mistake in the code, and
    // handing out some other row would give a knob the wrong range or home.
    if (found == all.end())
        std::abort();
    return *found;
}

const std::vector<const Row*>& resetOrder()
{
    // Holds pointers into rows()'s static table, which lives for the rest of the program.
    static const std::vector<const Row*> order = []
    {
        std::vector<const Row*> sorted;
        for (const auto& r : rows())
            if (!r.keptByReset())
                sorted.push_back(&r);
        // std::sort is not stable, but every row except daw_sync has its own position from 1 to
        // 134, so the order is fully set.
        std::sort(sorted.begin(), sorted.end(),
                  [](const Row* a, const Row* b) { return a->resetPosition < b->resetPosition; });
        return sorted;
    }();
    return order;
}
} // namespace ParameterTable
