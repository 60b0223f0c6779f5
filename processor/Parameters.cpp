#include "processor/ParameterSet.h"
#include "processor/PluginProcessor.h"

namespace ParameterSet
{
const char* const waveformItems[3] = {"Square", "Pulse / SUB Saw PWM", "Saw"};
const char* const rootNoteItems[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
const char* const scaleItems[8] = {"Off",    "Chromatic", "Major",  "Minor",
                                   "Dorian", "Phrygian",  "Lydian", "Mixolydian"};
const char* const octaveRangeItems[3] = {"+/- 1 Oct", "+/- 2 Oct", "+/- 5 Oct"};
const char* const rhythmClockItems[4] = {"1x", "/2", "/4", "/8"};
const char* const lfoWaveItems[3] = {"Sine", "Saw Up", "Saw Down"};
const char* const directionItems[4] = {"Forward", "Reverse", "Pendulum", "Random"};
const char* const patchSourceItems[18] = {
    "Off",      "SEQ1 CV",  "SEQ2 CV", "VCF EG",   "Rhythm 1", "Rhythm 2", "Rhythm 3", "Rhythm 4", "VCA EG",
    "Velocity", "Keytrack", "Gate",    "Rhythm 5", "Rhythm 6", "Rhythm 7", "Rhythm 8", "LFO 1",    "LFO 2"};
const char* const patchDestinationItems[56] = {"Off",
                                               "VCO1 Pitch",
                                               "VCO2 Pitch",
                                               "VCO1 SUB1 Div",
                                               "VCO1 SUB2 Div",
                                               "VCO2 SUB1 Div",
                                               "VCO2 SUB2 Div",
                                               "Filter Cutoff",
                                               "Filter Resonance",
                                               "Filter Drive",
                                               "VCF EG Amount",
                                               "Master Volume",
                                               "VCO1 Main Level",
                                               "VCO1 SUB1 Level",
                                               "VCO1 SUB2 Level",
                                               "VCO2 Main Level",
                                               "VCO2 SUB1 Level",
                                               "VCO2 SUB2 Level",
                                               "VCO1 PWM",
                                               "VCO2 PWM",
                                               "TRIGGER",
                                               "SEQ1 CLOCK",
                                               "SEQ2 CLOCK",
                                               "RESET",
                                               "SEQ1 STEP",
                                               "SEQ2 STEP",
                                               "SEQ1 STEP 1",
                                               "SEQ1 STEP 2",
                                               "SEQ1 STEP 3",
                                               "SEQ1 STEP 4",
                                               "SEQ1 STEP 5",
                                               "SEQ1 STEP 6",
                                               "SEQ1 STEP 7",
                                               "SEQ1 STEP 8",
                                               "SEQ2 STEP 1",
                                               "SEQ2 STEP 2",
                                               "SEQ2 STEP 3",
                                               "SEQ2 STEP 4",
                                               "SEQ2 STEP 5",
                                               "SEQ2 STEP 6",
                                               "SEQ2 STEP 7",
                                               "SEQ2 STEP 8",
                                               "VCF ATTACK",
                                               "VCF DECAY",
                                               "VCA ATTACK",
                                               "VCA DECAY",
                                               "RHYTHM 1 DIV",
                                               "RHYTHM 2 DIV",
                                               "RHYTHM 3 DIV",
                                               "RHYTHM 4 DIV",
                                               "RHYTHM 5 DIV",
                                               "RHYTHM 6 DIV",
                                               "RHYTHM 7 DIV",
                                               "RHYTHM 8 DIV",
                                               "LFO 1 RATE",
                                               "LFO 2 RATE"};

juce::String tempoValueToText(float value, int)
{
    return juce::String(value, 1) + " BPM";
}

juce::String twoDecimalValueToText(float value, int)
{
    return juce::String(value, 2);
}

juce::String cutoffValueToText(float value, int)
{
    return juce::String(juce::roundToInt(value)) + " Hz";
}

juce::String timeValueToText(float value, int)
{
    const float ms = value * 1000.0f;
    if (value < 0.01f)
        return juce::String(ms, 1) + " ms";
    if (value < 1.0f)
        return juce::String(juce::roundToInt(ms)) + " ms";
    return juce::String(value, value < 10.0f ? 2 : 1) + " s";
}
} // namespace ParameterSet

namespace
{
using TextFunction = juce::String (*)(float, int);

juce::StringArray itemList(const char* const* items, int count)
{
    return juce::StringArray(items, count);
}

// A skew centre c puts c at the middle of the knob's travel.
juce::NormalisableRange<float> floatRange(float start, float end, float interval, float skewCentre)
{
    juce::NormalisableRange<float> range(start, end, interval);
    if (skewCentre > 0.0f)
        range.setSkewForCentre(skewCentre);
    return range;
}

juce::ParameterID idOf(const juce::String& id)
{
    return juce::ParameterID(id, 1);
}

juce::String indexed(const char* stem, int index, const char* suffix = "")
{
    return juce::String(stem) + juce::String(index) + suffix;
}
} // namespace

void QDVostrelAudioProcessor::createParameters()
{
    using namespace ParameterSet;

    auto addFloat = [this](const juce::String& id, const juce::String& name,
                           juce::NormalisableRange<float> range, float defaultValue,
                           TextFunction text = nullptr)
    {
        juce::AudioParameterFloatAttributes attributes;
        if (text != nullptr)
            attributes = attributes.withStringFromValueFunction(text);
        auto* parameter = new juce::AudioParameterFloat(idOf(id), name, range, defaultValue, attributes);
        registerParameter(id, parameter);
        return parameter;
    };
    auto addInt = [this](const juce::String& id, const juce::String& name, int lo, int hi, int defaultValue)
    {
        auto* parameter = new juce::AudioParameterInt(idOf(id), name, lo, hi, defaultValue);
        registerParameter(id, parameter);
        return parameter;
    };
    auto addBool = [this](const juce::String& id, const juce::String& name, bool defaultValue)
    {
        auto* parameter = new juce::AudioParameterBool(idOf(id), name, defaultValue);
        registerParameter(id, parameter);
        return parameter;
    };
    auto addChoice = [this](const juce::String& id, const juce::String& name, const juce::StringArray& items,
                            int defaultIndex)
    {
        auto* parameter = new juce::AudioParameterChoice(idOf(id), name, items, defaultIndex);
        registerParameter(id, parameter);
        return parameter;
    };

    const auto waveforms = itemList(waveformItems, 3);
    const auto unit = floatRange(0.0f, 1.0f, 0.01f, 0.0f);
    const auto bipolarStep = floatRange(-1.0f, 1.0f, 0.0f, 0.0f);
    const auto tune = floatRange(-24.0f, 24.0f, 1.0f, 0.0f);
    const auto attackTime = floatRange(0.001f, 10.0f, 0.0f, 1.0f);
    const auto decayTime = floatRange(0.005f, 10.0f, 0.0f, 1.0f);

    // Creation order is the host order.
    vco1WaveParam = addChoice("vco1_wave", "VCO1 Wave", waveforms, 2);
    vco1TuneParam = addFloat("vco1_tune", "VCO1 Tune", tune, 0.0f);
    vco1MainParam = addFloat("vco1_main", "VCO1 Main Level", unit, 0.58f);
    vco1Sub1DivParam = addInt("vco1_sub1_div", "VCO1 SUB1 Division", 1, 16, 2);
    vco1Sub1LevelParam = addFloat("vco1_sub1_level", "VCO1 SUB1 Level", unit, 0.34f);
    vco1Sub2DivParam = addInt("vco1_sub2_div", "VCO1 SUB2 Division", 1, 16, 3);
    vco1Sub2LevelParam = addFloat("vco1_sub2_level", "VCO1 SUB2 Level", unit, 0.34f);
    vco2WaveParam = addChoice("vco2_wave", "VCO2 Wave", waveforms, 2);
    vco2TuneParam = addFloat("vco2_tune", "VCO2 Tune", tune, 7.0f);
    vco2MainParam = addFloat("vco2_main", "VCO2 Main Level", unit, 0.44f);
    vco2Sub1DivParam = addInt("vco2_sub1_div", "VCO2 SUB1 Division", 1, 16, 2);
    vco2Sub1LevelParam = addFloat("vco2_sub1_level", "VCO2 SUB1 Level", unit, 0.26f);
    vco2Sub2DivParam = addInt("vco2_sub2_div", "VCO2 SUB2 Division", 1, 16, 3);
    vco2Sub2LevelParam = addFloat("vco2_sub2_level", "VCO2 SUB2 Level", unit, 0.26f);
    scaleRootParam = addChoice("scale_root", "Scale Root", itemList(rootNoteItems, 12), 0);
    quantizeModeParam = addChoice("quantize_mode", "Scale", itemList(scaleItems, 8), 0);
    filterCutoffParam = addFloat("filter_cutoff", "Filter Cutoff", floatRange(20.0f, 18000.0f, 0.0f, 1000.0f),
                                 602.0f, cutoffValueToText);
    filterResonanceParam = addFloat("filter_resonance", "Filter Resonance",
                                    floatRange(0.0f, 1.0f, 0.001f, 0.0f), 0.0f, twoDecimalValueToText);
    filterDriveParam = addFloat("filter_drive", "Filter Drive", floatRange(0.5f, 4.0f, 0.01f, 0.0f), 2.25f,
                                twoDecimalValueToText);
    vcfEgAmountParam = addFloat("vcf_eg_amount", "VCF EG Amount", floatRange(-1.0f, 1.0f, 0.01f, 0.0f), 0.0f,
                                twoDecimalValueToText);
    vcfAttackParam = addFloat("vcf_attack", "VCF Attack", attackTime, 0.001f, timeValueToText);
    vcfDecayParam = addFloat("vcf_decay", "VCF Decay", decayTime, 0.628f, timeValueToText);
    vcaAttackParam = addFloat("vca_attack", "VCA Attack", attackTime, 0.001f, timeValueToText);
    vcaDecayParam = addFloat("vca_decay", "VCA Decay", decayTime, 0.483f, timeValueToText);
    dawSyncParam = addBool("daw_sync", "DAW Sync", true);
    manualPlayParam = addBool("manual_play", "Manual Play", false);
    manualTempoParam = addFloat("manual_tempo", "Manual Tempo", floatRange(20.0f, 3000.0f, 1.0f, 180.0f),
                                120.0f, tempoValueToText);
    seqOctaveRangeParam = addChoice("seq_octave_range", "SEQ Octave Range", itemList(octaveRangeItems, 3), 0);

    auto addStepPair = [&](int k)
    {
        seq1StepParams[k - 1] =
            addFloat(indexed("seq1_step", k), indexed("SEQ1 Step ", k), bipolarStep, 0.0f);
        seq2StepParams[k - 1] =
            addFloat(indexed("seq2_step", k), indexed("SEQ2 Step ", k), bipolarStep, 0.0f);
    };
    static constexpr int defaultDivisions[8] = {2, 3, 3, 5, 5, 7, 8, 11};
    auto addRhythmTriple = [&](int r)
    {
        rhythmDivisionParams[r - 1] =
            addInt(indexed("rhythm", r, "_division"), indexed("Rhythm ", r, " Division"), 1, 16,
                   defaultDivisions[r - 1]);
        rhythmToSeq1Params[r - 1] =
            addBool(indexed("rhythm", r, "_to_seq1"), indexed("Rhythm ", r, " to SEQ1"), r == 1 || r == 2);
        rhythmToSeq2Params[r - 1] =
            addBool(indexed("rhythm", r, "_to_seq2"), indexed("Rhythm ", r, " to SEQ2"), r == 3 || r == 4);
    };

    for (int k = 1; k <= 4; ++k)
        addStepPair(k);

    seq1AssignOscParam = addBool("seq1_assign_osc", "SEQ1 Assign OSC1", true);
    seq1AssignSub1Param = addBool("seq1_assign_sub1", "SEQ1 Assign SUB1", false);
    seq1AssignSub2Param = addBool("seq1_assign_sub2", "SEQ1 Assign SUB2", false);
    seq2AssignOscParam = addBool("seq2_assign_osc", "SEQ2 Assign OSC2", true);
    seq2AssignSub1Param = addBool("seq2_assign_sub1", "SEQ2 Assign SUB1", false);
    seq2AssignSub2Param = addBool("seq2_assign_sub2", "SEQ2 Assign SUB2", false);

    for (int r = 1; r <= 4; ++r)
        addRhythmTriple(r);

    const auto sources = itemList(patchSourceItems, 18);
    const auto destinations = itemList(patchDestinationItems, 56);
    for (int p = 1; p <= 8; ++p)
    {
        patchSourceParams[p - 1] =
            addChoice(indexed("patch", p, "_source"), indexed("Patch ", p, " Source"), sources, 0);
        patchDestinationParams[p - 1] = addChoice(indexed("patch", p, "_destination"),
                                                  indexed("Patch ", p, " Destination"), destinations, 0);
        patchAmountParams[p - 1] = addFloat(indexed("patch", p, "_amount"), indexed("Patch ", p, " Amount"),
                                            floatRange(-1.0f, 1.0f, 0.01f, 0.0f), 0.0f);
    }

    masterVolumeParam = addFloat("master_volume", "Master Volume", unit, 1.0f, twoDecimalValueToText);

    for (int k = 5; k <= 8; ++k)
        addStepPair(k);

    seq1LengthParam = addInt("seq1_length", "SEQ1 Length", 1, 8, 8);
    seq2LengthParam = addInt("seq2_length", "SEQ2 Length", 1, 8, 8);

    for (int r = 5; r <= 8; ++r)
        addRhythmTriple(r);

    const auto directions = itemList(directionItems, 4);
    seq1DirectionParam = addChoice("seq1_direction", "SEQ1 Direction", directions, 0);
    seq2DirectionParam = addChoice("seq2_direction", "SEQ2 Direction", directions, 0);

    for (int k = 1; k <= 8; ++k)
    {
        seq1StepOctaveParams[k - 1] =
            addInt(indexed("seq1_step", k, "_octave"), indexed("SEQ1 Step ", k, " Octave"), -2, 2, 0);
        seq2StepOctaveParams[k - 1] =
            addInt(indexed("seq2_step", k, "_octave"), indexed("SEQ2 Step ", k, " Octave"), -2, 2, 0);
        rhythmOctaveParams[k - 1] =
            addBool(indexed("rhythm", k, "_octave"), indexed("Rhythm ", k, " OCT"), false);
    }

    rhythmClockDivParam = addChoice("rhythm_clock_div", "Rhythm Clock", itemList(rhythmClockItems, 4), 0);
    vco2FollowsSeq1Param = addBool("vco2_follows_seq1", "VCO2 Follows SEQ1", false);

    static constexpr float defaultLfoRates[2] = {0.56f, 0.3f};
    for (int n = 1; n <= 2; ++n)
    {
        lfoRateParams[n - 1] = addFloat(indexed("lfo", n, "_rate"), indexed("LFO ", n, " Rate"),
                                        floatRange(0.0f, 1.0f, 0.001f, 0.0f), defaultLfoRates[n - 1]);
        lfoSyncParams[n - 1] = addBool(indexed("lfo", n, "_sync"), indexed("LFO ", n, " Sync"), false);
        lfoWaveParams[n - 1] =
            addChoice(indexed("lfo", n, "_wave"), indexed("LFO ", n, " Wave"), itemList(lfoWaveItems, 3), 0);
    }
}
