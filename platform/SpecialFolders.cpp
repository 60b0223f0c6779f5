/*
 * Answers the two per-user folder lookups. An override set by a ScopedOverride wins. Otherwise
 * Windows asks the shell by CSIDL, and other systems use JUCE's special locations, but only when a
 * home folder is named. The overrides are process-wide statics, so each ScopedOverride saves the
 * pair it replaces and puts it back when destroyed, which lets scopes nest.
 */
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shlobj.h>
#endif

#include "platform/SpecialFolders.h"

// Unset by default, so the real lookups answer. While one is set, even an empty juce::File is
// returned as it stands.
std::optional<juce::File> QDSpecialFolders::documentsOverride;
std::optional<juce::File> QDSpecialFolders::applicationDataOverride;

namespace
{
#ifdef _WIN32
juce::File shellFolder(int csidl)
{
    // The folder is not created by the lookup: a missing one is reported as a failure.
    WCHAR path[MAX_PATH + 1] = {};
    if (SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE))
        return juce::File(juce::String(path));
    return {};
}
#else
juce::File specialLocation(juce::File::SpecialLocationType type)
{
    // JUCE builds these from the home folder; without one there is nothing sensible to name.
    if (juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName().isEmpty())
        return {};
    return juce::File::getSpecialLocation(type);
}
#endif
} // namespace

juce::File QDSpecialFolders::getUserDocumentsFolder()
{
    if (documentsOverride.has_value())
        return *documentsOverride;
#ifdef _WIN32
    return shellFolder(CSIDL_PERSONAL);
#else
    return specialLocation(juce::File::userDocumentsDirectory);
#endif
}

juce::File QDSpecialFolders::getUserApplicationDataFolder()
{
    if (applicationDataOverride.has_value())
        return *applicationDataOverride;
#ifdef _WIN32
    return shellFolder(CSIDL_APPDATA);
#else
    return specialLocation(juce::File::userApplicationDataDirectory);
#endif
}

QDSpecialFolders::ScopedOverride::ScopedOverride(const juce::File& documents,
                                                 const juce::File& applicationData)
    : previousDocuments(documentsOverride), previousApplicationData(applicationDataOverride)
{
    documentsOverride = documents;
    applicationDataOverride = applicationData;
}

QDSpecialFolders::ScopedOverride::~ScopedOverride()
{
    documentsOverride = previousDocuments;
    applicationDataOverride = previousApplicationData;
}
