/*
 * Sends each URL to the launcher override when one is set, else to the default browser.
 * ScopedLauncher moves the previous override aside and restores it when destroyed.
 */
#include "platform/WebBrowser.h"

QDWebBrowser::Launcher QDWebBrowser::launcherOverride;

void QDWebBrowser::open(const juce::URL& url)
{
    if (launcherOverride)
        launcherOverride(url);
    else
        url.launchInDefaultBrowser();
}

QDWebBrowser::ScopedLauncher::ScopedLauncher(Launcher launcher) : previous(std::move(launcherOverride))
{
    launcherOverride = std::move(launcher);
}

QDWebBrowser::ScopedLauncher::~ScopedLauncher()
{
    launcherOverride = std::move(previous);
}
