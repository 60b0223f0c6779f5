#pragma once

#include <juce_core/juce_core.h>

// User preset files: one state blob per file, named after the preset, all in one folder.
namespace presetFiles
{
inline constexpr const char* extension = ".qdtalpreset";

// The file of the named preset in the folder. The path is joined as text, never interpreted: a
// name such as "~" would otherwise be read as a home folder. No folder (one the system cannot name)
// gives no file, so nothing is read, written or deleted.
juce::File fileFor(const juce::File& folder, const juce::String& presetName);

// The preset a listed file stands for: its name without the extension, or the whole file name when
// that would leave nothing (a file called only ".qdtalpreset").
juce::String presetNameOf(const juce::File& file);

// Whether Windows reserves the file name for a device ("CON", "nul.txt", "COM1"): such a file
// cannot be written there, so a save under that name fails instead.
bool isWindowsDeviceName(const juce::String& fileName);
} // namespace presetFiles
