#pragma once

#include <juce_core/juce_core.h>

// The one thing the editor remembers across openings: its window width, in
// "QUELDRAVE/TALVORN/UI Settings.xml" under the per-user application-data folder. The height
// follows from the width through the design aspect ratio.
constexpr int defaultEditorWidth = 847;
constexpr int minimumEditorWidth = 770;
constexpr int maximumEditorWidth = 3080;

// The settings file, its folder created on the way. Empty when the system names no
// application-data folder: then nothing is read or written.
juce::File getUiSettingsFile();

// The width to open with, always within the limits; 847 whenever the file gives no answer.
int loadEditorWidth();

// Writes the width, clamped to the limits. Failures leave the previous file as it was.
void saveEditorWidth(int width);
