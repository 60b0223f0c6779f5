#include "processor/PluginProcessor.h"

void QDVostrelAudioProcessor::registerParameter(const juce::String& id, juce::RangedAudioParameter* parameter)
{
    if (parameter == nullptr)
        return;
    parametersById[id.toStdString()] = parameter;
    addParameter(parameter);
}

void QDVostrelAudioProcessor::bindParameters()
{
    using Kind = ParameterBinding::Kind;
    auto bindFloat = [this](juce::RangedAudioParameter* p, std::atomic<float>& v) {
        parameterBindings.push_back({Kind::floatValue, p, &v, nullptr, nullptr});
    };
    auto bindInt = [this](juce::RangedAudioParameter* p, std::atomic<int>& v) {
        parameterBindings.push_back({Kind::intValue, p, nullptr, &v, nullptr});
    };
    auto bindChoice = [this](juce::RangedAudioParameter* p, std::atomic<int>& v) {
        parameterBindings.push_back({Kind::choiceValue, p, nullptr, &v, nullptr});
    };
    auto bindBool = [this](juce::RangedAudioParameter* p, std::atomic<bool>& v) {
        parameterBindings.push_back({Kind::boolValue, p, nullptr, nullptr, &v});
    };

    parameterBindings.clear();
    parameterBindings.reserve(134);
    bindChoice(vco1WaveParam, vco1Wave);
    bindChoice(vco2WaveParam, vco2Wave);
    bindFloat(vco1TuneParam, vco1Tune);
    bindFloat(vco2TuneParam, vco2Tune);
    bindFloat(vco1MainParam, vco1Main);
    bindFloat(vco2MainParam, vco2Main);
    bindInt(vco1Sub1DivParam, vco1Sub1Div);
    bindInt(vco1Sub2DivParam, vco1Sub2Div);
    bindInt(vco2Sub1DivParam, vco2Sub1Div);
    bindInt(vco2Sub2DivParam, vco2Sub2Div);
    bindFloat(vco1Sub1LevelParam, vco1Sub1Level);
    bindFloat(vco1Sub2LevelParam, vco1Sub2Level);
    bindFloat(vco2Sub1LevelParam, vco2Sub1Level);
    bindFloat(vco2Sub2LevelParam, vco2Sub2Level);
    bindChoice(scaleRootParam, scaleRoot);
    bindChoice(quantizeModeParam, quantizeMode);
    bindFloat(filterCutoffParam, filterCutoff);
    bindFloat(filterResonanceParam, filterResonance);
    bindFloat(filterDriveParam, filterDrive);
    bindFloat(vcfEgAmountParam, vcfEgAmount);
    bindFloat(vcfAttackParam, vcfAttack);
    bindFloat(vcfDecayParam, vcfDecay);
    bindFloat(vcaAttackParam, vcaAttack);
    bindFloat(vcaDecayParam, vcaDecay);
    bindFloat(masterVolumeParam, masterVolume);
    bindBool(manualPlayParam, manualPlay);
    bindFloat(manualTempoParam, manualTempo);
    parameterBindings.push_back(
        {Kind::clockDivider, rhythmClockDivParam, nullptr, &rhythmClockDivider, nullptr});
    bindChoice(seqOctaveRangeParam, seqOctaveRange);
    bindInt(seq1LengthParam, seq1Length);
    bindInt(seq2LengthParam, seq2Length);
    bindChoice(seq1DirectionParam, seq1Direction);
    bindChoice(seq2DirectionParam, seq2Direction);
    bindBool(seq1AssignOscParam, seq1AssignOsc);
    bindBool(seq1AssignSub1Param, seq1AssignSub1);
    bindBool(seq1AssignSub2Param, seq1AssignSub2);
    bindBool(seq2AssignOscParam, seq2AssignOsc);
    bindBool(seq2AssignSub1Param, seq2AssignSub1);
    bindBool(seq2AssignSub2Param, seq2AssignSub2);
    bindBool(vco2FollowsSeq1Param, vco2FollowsSeq1);
    for (int i = 0; i < 8; ++i)
    {
        bindFloat(seq1StepParams[i], seq1Step[i]);
        bindFloat(seq2StepParams[i], seq2Step[i]);
        bindInt(seq1StepOctaveParams[i], seq1StepOctave[i]);
        bindInt(seq2StepOctaveParams[i], seq2StepOctave[i]);
        bindInt(rhythmDivisionParams[i], rhythmDivision[i]);
        bindBool(rhythmToSeq1Params[i], rhythmToSeq1[i]);
        bindBool(rhythmToSeq2Params[i], rhythmToSeq2[i]);
        bindBool(rhythmOctaveParams[i], rhythmOctave[i]);
        bindChoice(patchSourceParams[i], patchSource[i]);
        bindChoice(patchDestinationParams[i], patchDestination[i]);
        bindFloat(patchAmountParams[i], patchAmount[i]);
    }
    for (int n = 0; n < 2; ++n)
    {
        bindFloat(lfoRateParams[n], lfoRate[n]);
        bindBool(lfoSyncParams[n], lfoSync[n]);
        bindChoice(lfoWaveParams[n], lfoWave[n]);
    }
}

namespace
{
// The clock divider parameter holds a choice index; the engine holds the divider itself.
int dividerFromChoice(int index)
{
    static constexpr int dividers[4] = {1, 2, 4, 8};
    return dividers[juce::jlimit(0, 3, index)];
}

float choiceFromDivider(int divider)
{
    return divider < 2 ? 0.0f : divider < 4 ? 1.0f : divider < 8 ? 2.0f : 3.0f;
}

float plainValue(juce::RangedAudioParameter* parameter)
{
    return parameter->convertFrom0to1(parameter->getValue());
}

void setWithoutNotifying(juce::RangedAudioParameter* parameter, float value)
{
    const auto& range = parameter->getNormalisableRange();
    parameter->setValue(range.convertTo0to1(range.snapToLegalValue(value)));
}
} // namespace

void QDVostrelAudioProcessor::syncEngineFromParameters()
{
    using Kind = ParameterBinding::Kind;
    for (const auto& binding : parameterBindings)
    {
        // A host can set a parameter to NaN, which its range passes through; the engine keeps its value.
        if (std::isnan(binding.parameter->getValue()))
            continue;
        switch (binding.kind)
        {
        case Kind::floatValue:
            // The float parameter's own value, not a round trip through its normalised range.
            binding.floatValue->store(static_cast<juce::AudioParameterFloat*>(binding.parameter)->get());
            break;
        case Kind::intValue:
        case Kind::choiceValue:
            binding.intValue->store(juce::roundToInt(plainValue(binding.parameter)));
            break;
        case Kind::boolValue:
            binding.boolValue->store(binding.parameter->getValue() >= 0.5f);
            break;
        case Kind::clockDivider:
            binding.intValue->store(dividerFromChoice(juce::roundToInt(plainValue(binding.parameter))));
            break;
        }
    }

    const float syncValue = static_cast<juce::RangedAudioParameter*>(dawSyncParam)->getValue();
    const bool sync = std::isnan(syncValue) ? dawSync.load() : syncValue >= 0.5f;
    if (dawSync.exchange(sync) != sync)
    {
        hostLockResetRequest.store(true);
        clockResetRequest.store(true);
    }
}

void QDVostrelAudioProcessor::pushEngineToParameters()
{
    using Kind = ParameterBinding::Kind;
    for (const auto& binding : parameterBindings)
    {
        switch (binding.kind)
        {
        case Kind::floatValue:
            setWithoutNotifying(binding.parameter, binding.floatValue->load());
            break;
        case Kind::intValue:
        case Kind::choiceValue:
            setWithoutNotifying(binding.parameter, float(binding.intValue->load()));
            break;
        case Kind::boolValue:
            setWithoutNotifying(binding.parameter, binding.boolValue->load() ? 1.0f : 0.0f);
            break;
        case Kind::clockDivider:
            setWithoutNotifying(binding.parameter, choiceFromDivider(binding.intValue->load()));
            break;
        }
    }
    setWithoutNotifying(dawSyncParam, dawSync.load() ? 1.0f : 0.0f);
}

void QDVostrelAudioProcessor::setParameterByIdNoSync(const juce::String& id, float value)
{
    // NaN has no nearest legal value: the range would pass it through to the host and the engine.
    if (std::isnan(value))
        return;
    const auto found = parametersById.find(id.toStdString());
    if (found == parametersById.end() || found->second == nullptr)
        return;
    auto* parameter = found->second;
    const auto& range = parameter->getNormalisableRange();
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost(range.convertTo0to1(range.snapToLegalValue(value)));
    parameter->endChangeGesture();
}

void QDVostrelAudioProcessor::setParameterById(const juce::String& id, float value)
{
    const auto found = parametersById.find(id.toStdString());
    if (found == parametersById.end() || found->second == nullptr || std::isnan(value))
        return;
    setParameterByIdNoSync(id, value);
    syncEngineFromParameters();
}

void QDVostrelAudioProcessor::resetToInitPatch()
{
    const bool keepDawSync = dawSync.load();

    struct InitValue
    {
        const char* id;
        float value;
    };
    static constexpr InitValue leadingValues[] = {
        {"scale_root", 0},      {"quantize_mode", 0},    {"vco1_wave", 2},        {"vco1_tune", 0},
        {"vco1_main", 0.5f},    {"vco1_sub1_div", 2},    {"vco1_sub1_level", 0},  {"vco1_sub2_div", 3},
        {"vco1_sub2_level", 0}, {"vco2_wave", 2},        {"vco2_tune", 0},        {"vco2_main", 0.5f},
        {"vco2_sub1_div", 2},   {"vco2_sub1_level", 0},  {"vco2_sub2_div", 3},    {"vco2_sub2_level", 0},
        {"filter_cutoff", 602}, {"filter_resonance", 0}, {"filter_drive", 2.25f}, {"vcf_eg_amount", 0},
        {"vcf_attack", 0.001f}, {"vcf_decay", 0.628f},   {"vca_attack", 0.001f},  {"vca_decay", 0.483f},
        {"master_volume", 1},   {"manual_play", 0},      {"manual_tempo", 120},   {"rhythm_clock_div", 0},
        {"seq_octave_range", 0}};
    for (const auto& init : leadingValues)
        setParameterByIdNoSync(init.id, init.value);

    for (int k = 1; k <= 8; ++k)
    {
        const auto n = juce::String(k);
        setParameterByIdNoSync("seq1_step" + n, 0.0f);
        setParameterByIdNoSync("seq2_step" + n, 0.0f);
        setParameterByIdNoSync("seq1_step" + n + "_octave", 0.0f);
        setParameterByIdNoSync("seq2_step" + n + "_octave", 0.0f);
    }

    static constexpr InitValue sequencerValues[] = {
        {"seq1_length", 8},      {"seq2_length", 8},      {"seq1_direction", 0},    {"seq2_direction", 0},
        {"seq1_assign_osc", 1},  {"seq1_assign_sub1", 0}, {"seq1_assign_sub2", 0},  {"seq2_assign_osc", 1},
        {"seq2_assign_sub1", 0}, {"seq2_assign_sub2", 0}, {"vco2_follows_seq1", 0}, {"lfo1_rate", 0.56f},
        {"lfo1_sync", 0},        {"lfo1_wave", 0},        {"lfo2_rate", 0.3f},      {"lfo2_sync", 0},
        {"lfo2_wave", 0}};
    for (const auto& init : sequencerValues)
        setParameterByIdNoSync(init.id, init.value);

    static constexpr int initDivisions[8] = {2, 3, 3, 5, 5, 7, 8, 11};
    for (int r = 1; r <= 8; ++r)
    {
        const auto stem = "rhythm" + juce::String(r);
        setParameterByIdNoSync(stem + "_division", float(initDivisions[r - 1]));
        setParameterByIdNoSync(stem + "_to_seq1", 0.0f);
        setParameterByIdNoSync(stem + "_to_seq2", 0.0f);
        setParameterByIdNoSync(stem + "_octave", 0.0f);
    }
    for (int p = 1; p <= 8; ++p)
    {
        const auto stem = "patch" + juce::String(p);
        setParameterByIdNoSync(stem + "_source", 0.0f);
        setParameterByIdNoSync(stem + "_destination", 0.0f);
        setParameterByIdNoSync(stem + "_amount", 0.0f);
    }

    setParameterByIdNoSync("daw_sync", keepDawSync ? 1.0f : 0.0f);
    syncEngineFromParameters();
    clockResetRequest.store(true);
    resetAllRequest.store(true);
}
