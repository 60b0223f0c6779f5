#pragma once

#include "processor/ParameterTable.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A knob that sets a parameter travels the parameter's range in its steps, and a double-click (or
// ALT-click) returns it to the parameter's INIT value, the patch RESET ALL restores.
namespace parameterControls
{
inline void setRangeOf(juce::Slider& knob, const ParameterTable::Range& range)
{
    knob.setRange(range.minimum, range.maximum, range.interval);
}

inline void setHomeOf(juce::Slider& knob, const juce::String& id)
{
    knob.setDoubleClickReturnValue(true, ParameterTable::row(id).init);
}

inline juce::String indexedId(const char* stem, int index, const char* suffix = "")
{
    return stem + juce::String(index + 1) + suffix;
}
} // namespace parameterControls
