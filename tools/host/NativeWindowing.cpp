#include "NativeWindowing.h"

#if defined(__linux__)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#elif defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <atomic>
#include <memory>

namespace talvorn::host::native
{

#if defined(__linux__)

namespace
{

std::atomic<int> xErrors{0};

int ignoreXError(Display*, XErrorEvent*)
{
    ++xErrors;
    return 0;
}

// The position of a mask's lowest bit and its width, to turn a pixel of any true-colour visual
// into 8-bit channels.
struct ChannelMask
{
    explicit ChannelMask(unsigned long mask)
    {
        if (mask == 0)
            return;
        while ((mask & 1ul) == 0)
        {
            mask >>= 1;
            ++shift;
        }
        maximum = mask;
    }

    std::uint32_t eightBit(unsigned long pixel) const
    {
        if (maximum == 0)
            return 0;
        return static_cast<std::uint32_t>(((pixel >> shift) & maximum) * 255ul / maximum);
    }

    int shift = 0;
    unsigned long maximum = 0;
};

} // namespace

void initialiseWindowing()
{
    XInitThreads();
    XSetErrorHandler(ignoreXError);
}

void movePointerAway()
{
    if (auto* display = XOpenDisplay(nullptr))
    {
        const auto root = DefaultRootWindow(display);
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, root, &attributes);
        XWarpPointer(display, 0, root, 0, 0, 0, 0, attributes.width - 1, attributes.height - 1);
        XCloseDisplay(display);
    }
}

bool canShowWindows(std::string& error)
{
    if (auto* display = XOpenDisplay(nullptr))
    {
        XCloseDisplay(display);
        return true;
    }
    error = "cannot open the X display (run inside one, e.g. under xvfb-run)";
    return false;
}

int ignoredWindowingErrors()
{
    return xErrors.load();
}

bool grabWindowArea(void* nativeHandle, int x, int y, int width, int height, Pixels& pixels,
                    std::string& error)
{
    // A connection of our own: JUCE keeps its display to itself, and any connection may read
    // back any window of the server.
    std::unique_ptr<Display, decltype(&XCloseDisplay)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (display == nullptr)
    {
        error = "cannot open the X display";
        return false;
    }
    const auto window = static_cast<Window>(reinterpret_cast<std::uintptr_t>(nativeHandle));

    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display.get(), window, &attributes) == 0 || attributes.map_state != IsViewable)
    {
        error = "the window is not shown";
        return false;
    }
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display.get(), window, attributes.root, x, y, &rootX, &rootY, &child);
    XWindowAttributes root{};
    XGetWindowAttributes(display.get(), attributes.root, &root);
    if (rootX < 0 || rootY < 0 || rootX + width > root.width || rootY + height > root.height)
    {
        error = "the window (" + std::to_string(width) + " x " + std::to_string(height) + " at " +
                std::to_string(rootX) + ", " + std::to_string(rootY) + ") does not fit on the " +
                std::to_string(root.width) + " x " + std::to_string(root.height) + " screen";
        return false;
    }

    // What the server shows: the window's own pixels and those of every window inside it.
    // XDestroyImage is a macro, so the deleter wraps it.
    const auto destroyImage = [](XImage* i) { XDestroyImage(i); };
    std::unique_ptr<XImage, decltype(destroyImage)> image(
        XGetImage(display.get(), window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                  AllPlanes, ZPixmap),
        destroyImage);
    if (image == nullptr)
    {
        error = "the X server did not return the window's pixels";
        return false;
    }
    if (attributes.visual->c_class != TrueColor)
    {
        error = "the screen is not a true-colour screen";
        return false;
    }

    const ChannelMask red(image->red_mask), green(image->green_mask), blue(image->blue_mask);
    pixels.width = width;
    pixels.height = height;
    pixels.argb.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
        {
            const auto pixel = XGetPixel(image.get(), column, row);
            pixels.argb[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)] =
                0xff000000u | red.eightBit(pixel) << 16 | green.eightBit(pixel) << 8 | blue.eightBit(pixel);
        }
    return true;
}

#elif defined(_WIN32)

void initialiseWindowing() {}

void movePointerAway()
{
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
}

bool canShowWindows(std::string&)
{
    return true;
}

int ignoredWindowingErrors()
{
    return 0;
}

bool grabWindowArea(void* nativeHandle, int x, int y, int width, int height, Pixels& pixels,
                    std::string& error)
{
    const auto window = static_cast<HWND>(nativeHandle);
    if (!IsWindowVisible(window))
    {
        error = "the window is not shown";
        return false;
    }
    RECT client{};
    GetClientRect(window, &client);
    if (x < 0 || y < 0 || x + width > client.right || y + height > client.bottom)
    {
        error = "the area lies outside the window";
        return false;
    }

    // JUCE on Windows hands its repaints on at the display's vertical blank, which Wine on a
    // virtual X display does not report: there a window shows only the paints the system asked
    // for. Redrawing the whole window, children included, shows it as it stands now.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);

    // The window's own pixels, its child windows' included, copied into a top-down 32-bit
    // bitmap. Under Wine the screen's device context can still hold parts of an earlier size of
    // the window; the window's own is always up to date.
    const auto source = GetDC(window);
    const auto memory = CreateCompatibleDC(source);
    const auto bitmap = CreateCompatibleBitmap(source, width, height);
    const auto previous = SelectObject(memory, bitmap);
    const auto copied = BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
    SelectObject(memory, previous);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    pixels.width = width;
    pixels.height = height;
    pixels.argb.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    const auto rows = copied ? GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.argb.data(),
                                         &info, DIB_RGB_COLORS)
                             : 0;
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, source);
    if (rows != height)
    {
        error = "the window's pixels could not be read";
        return false;
    }
    for (auto& pixel : pixels.argb)
        pixel |= 0xff000000u;
    return true;
}

#else

void initialiseWindowing() {}

void movePointerAway() {}

bool canShowWindows(std::string& error)
{
    error = "screenshots are made on Linux and Windows only";
    return false;
}

int ignoredWindowingErrors()
{
    return 0;
}

bool grabWindowArea(void*, int, int, int, int, Pixels&, std::string& error)
{
    error = "screenshots are made on Linux and Windows only";
    return false;
}

#endif

} // namespace talvorn::host::native
