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
    parameterBindings.clear();
    parameterBindings.reserve(ParameterTable::rows().size());
    for (const auto& row : ParameterTable::rows())
    {
        const auto engine = row.engineValueIn(*this);
        if (engine.holds(&dawSync)) // copied last, with change detection
            continue;
        parameterBindings.push_back({row.kind, parametersById.at(row.id.toStdString()), engine});
    }
}

namespace
{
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
    using Kind = ParameterTable::Kind;
    for (const auto& binding : parameterBindings)
    {
        // A host can set a parameter to NaN, which its range passes through; the engine keeps its value.
        const float normalised = binding.parameter->getValue();
        if (std::isnan(normalised))
            continue;
        // A float parameter's own value, not a round trip through its normalised range; a bool's
        // normalised value is its own.
        const float value = binding.kind == Kind::real
                                ? static_cast<juce::AudioParameterFloat*>(binding.parameter)->get()
                            : binding.kind == Kind::flag ? normalised
                                                         : plainValue(binding.parameter);
        ParameterTable::storeEngineValue(binding.engine, binding.kind, value);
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
    for (const auto& binding : parameterBindings)
        setWithoutNotifying(binding.parameter,
                            ParameterTable::parameterValueOf(binding.engine, binding.kind));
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
    // The INIT patch in RESET ALL's own order, which hosts see (ParameterTable.cpp gives each
    // parameter its position); DAW Sync keeps its mode, and the host still gets a gesture for it, last.
    const bool keepDawSync = dawSync.load();
    for (const auto* row : ParameterTable::resetOrder())
        setParameterByIdNoSync(row->id, float(row->init));
    setParameterByIdNoSync("daw_sync", keepDawSync ? 1.0f : 0.0f);
    syncEngineFromParameters();
    clockResetRequest.store(true);
    resetAllRequest.store(true);
}
