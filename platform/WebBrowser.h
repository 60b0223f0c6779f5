#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Opens a web address in the system's default browser. Tests swap in a launcher of their own so
// that no browser starts.
class QDWebBrowser
{
public:
    using Launcher = std::function<void(const juce::URL&)>;

    // The result of the launch is not reported: nothing can be done about a missing browser.
    static void open(const juce::URL& url);

    class ScopedLauncher
    {
    public:
        explicit ScopedLauncher(Launcher launcher);
        ~ScopedLauncher();

    private:
        Launcher previous;

        JUCE_DECLARE_NON_COPYABLE(ScopedLauncher)
    };

private:
    static Launcher launcherOverride;
};
