#pragma once

#include "HostedPlugin.h"

#include <optional>

namespace talvorn::host
{

struct ScreenshotRequest
{
    std::optional<int> width; // the editor's width to ask for; the plug-in chooses the height
    int settleLimitMilliseconds = 15000;
};

// Opens the plug-in's editor in a real top-level window on the desktop, lets the message loop run
// until two readings of the window's pixels a moment apart show the same picture, and returns the
// editor's part of it. Empty, with the reason in error, when the plug-in has no editor or the
// window cannot be read.
juce::Image screenshotEditor(HostedPlugin& plugin, const ScreenshotRequest& request, juce::String& error);

// A PNG file of the image, replacing any file of that name.
bool writePng(const juce::File& file, const juce::Image& image, juce::String& error);

} // namespace talvorn::host
