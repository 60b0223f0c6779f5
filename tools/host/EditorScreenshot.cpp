/*
 * Captures a hosted plug-in's editor as an image. openEditorWindow puts the editor on screen, and
 * the message loop is then pumped in quarter-second steps. At each step the window area holding
 * the editor is grabbed natively, until two grabs in a row match or the time limit passes. The
 * grabbed ARGB pixels become a JUCE image, and writePng stores any image as a PNG file.
 */
#include "EditorScreenshot.h"

#include "EditorWindow.h"
#include "NativeWindowing.h"

namespace talvorn::host
{
namespace
{

constexpr int settleStepMilliseconds = 250;

// Equal only when the size and every packed pixel match, so a resize between grabs also counts as
// a change.
bool samePixels(const native::Pixels& a, const native::Pixels& b)
{
    return a.width == b.width && a.height == b.height && a.argb == b.argb;
}

// Pixels are stored row by row, so pixel (x, y) sits at index y * width + x; the RGB image drops
// the alpha channel.
juce::Image toImage(const native::Pixels& pixels)
{
    juce::Image image(juce::Image::RGB, pixels.width, pixels.height, false);
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            image.setPixelAt(
                x, y,
                juce::Colour(pixels.argb[static_cast<size_t>(y) * static_cast<size_t>(pixels.width) +
                                         static_cast<size_t>(x)]));
    return image;
}

} // namespace

juce::Image screenshotEditor(HostedPlugin& plugin, const ScreenshotRequest& request, juce::String& error)
{
    auto window = openEditorWindow(plugin, request.width, error);
    if (window == nullptr)
        return {};
    auto& hosted = window->hostedEditor();

    // The window paints asynchronously, and under Wine the plug-in's own window may take a while
    // to appear: read the window until it holds still.
    std::optional<native::Pixels> previous;
    // The deadline is fixed before the first pump, so the window's opening time is not counted,
    // but the settling steps all are.
    const auto deadline =
        juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(request.settleLimitMilliseconds);
    while (true)
    {
        pumpMessages(settleStepMilliseconds);
        auto* peer = window->getPeer();
        if (peer == nullptr)
        {
            error = "the window has no native peer";
            return {};
        }
        const auto scale = peer->getPlatformScaleFactor();
        // The editor's bounds inside the window, turned into physical pixels and rounded outwards:
        // a 400 by 300 editor at scale 1.5 is read as 600 by 450.
        const auto area = (hosted.getBounds().toDouble() * scale).getSmallestIntegerContainer();

        native::Pixels pixels;
        std::string grabError;
        const auto grabbed = native::grabWindowArea(peer->getNativeHandle(), area.getX(), area.getY(),
                                                    area.getWidth(), area.getHeight(), pixels, grabError);
        const auto timedOut = juce::Time::getMillisecondCounter() >= deadline;
        // The first pass can never return here, since there is nothing yet to compare with, so at
        // least two grabs are taken; a match found on the pass that reaches the deadline still
        // wins over the timeout.
        if (grabbed && previous.has_value() && samePixels(pixels, *previous))
            return toImage(pixels);
        if (timedOut)
        {
            if (grabbed)
                return toImage(pixels); // still changing: the latest picture is the best one
            error = grabError;
            return {};
        }
        // A failed grab leaves the last good picture in place, so the next comparison is against
        // it.
        if (grabbed)
            previous = std::move(pixels);
    }
}

bool writePng(const juce::File& file, const juce::Image& image, juce::String& error)
{
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat png;
    if (!out.openedOk() || !png.writeImageToStream(image, out))
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }
    return true;
}

} // namespace talvorn::host
