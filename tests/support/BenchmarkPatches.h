#pragma once

// The patches of tests/support/PatchSettings.h set on a processor, as the engine benchmark and the
// in-process sound tests render them.

#include "processor/PluginProcessor.h"
#include "tests/support/PatchSettings.h"

#include <cmath>

namespace BenchmarkPatches
{
// False if a setting names no parameter or did not land on its value, which would otherwise
// pass unnoticed: setParameterById ignores unknown IDs and clamps.
template <typename Settings> // an array or a vector of ParameterSetting
bool applySettings(QDVostrelAudioProcessor& processor, const Settings& settings)
{
    bool allApplied = true;
    for (const auto& setting : settings)
    {
        processor.setParameterById(setting.id, setting.value);
        const auto found = processor.parametersById.find(setting.id);
        if (found == processor.parametersById.end() || found->second == nullptr)
        {
            allApplied = false;
            continue;
        }
        const auto* parameter = found->second;
        const float value = parameter->convertFrom0to1(parameter->getValue());
        allApplied = allApplied && std::abs(value - setting.value) < 1.0e-3f;
    }
    return allApplied;
}

// Call on a fresh processor.
inline bool applyPatch(QDVostrelAudioProcessor& processor, Patch patch)
{
    return applySettings(processor, settingsOf(patch));
}
} // namespace BenchmarkPatches
