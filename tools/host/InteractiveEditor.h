#pragma once

#include "HostedPlugin.h"

#include <optional>

namespace talvorn::host
{

struct InteractiveRequest
{
    std::optional<int> width; // the editor's width to ask for; the plug-in chooses the height
    int timeLimitSeconds = 600;
};

// Opens the plug-in's editor in a real top-level window for a person or a script to use, prints
// "editor open: W x H" once it is shown at its size, and keeps it open until a line, or the end,
// arrives on standard input, or the time limit passes. Meanwhile every edit the plug-in reports to
// the host is recorded, one line each, in order:
//   milliseconds since the window opened <TAB> begin|change|end <TAB> VST3 parameter number <TAB>
//   name <TAB> normalised value <TAB> text
// Returns that log once the window is closed; empty, with the reason in error, when no window
// could be opened.
std::optional<juce::String> runInteractiveEditor(HostedPlugin& plugin, const InteractiveRequest& request,
                                                 juce::String& error);

} // namespace talvorn::host
