#pragma once

// The few windowing-system calls the host makes itself, kept apart from JUCE so that the X11 and
// Win32 headers, with their macros, never meet JUCE's.
#include <cstdint>
#include <string>
#include <vector>

namespace talvorn::host::native
{

// Call first thing in main, before any other windowing call. On Linux: Xlib thread support and an
// X error handler that ignores errors. JUCE sets both up only for a JUCE application, not for a
// console program like this one, and a bare X server without a window manager answers some of the
// window-manager requests of JUCE (the host's and the plug-in's own copy) with errors that Xlib's
// default handler would exit on.
void initialiseWindowing();

// Whether windows can be shown at all: on Linux, whether the X display can be opened.
bool canShowWindows(std::string& error);

// The number of X errors ignored so far (0 elsewhere).
int ignoredWindowingErrors();

struct Pixels
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb; // rows from the top, 0xAARRGGBB with AA = 0xff
};

// Moves the mouse pointer to the bottom-right corner of the screen, off a window shown at the
// top-left, so that no control under it shows a hover state or a tooltip in a screenshot.
void movePointerAway();

// Reads back the pixels of an area of a top-level window, child windows included (a hosted editor
// is a child window of the host's own). The area is in the window's pixels from its top-left
// corner and must be on screen. nativeHandle is the window as JUCE's peer gives it.
bool grabWindowArea(void* nativeHandle, int x, int y, int width, int height, Pixels& pixels,
                    std::string& error);

} // namespace talvorn::host::native
