#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The two per-user folders the editor keeps its files in: the Documents folder (user presets) and
// the roaming application-data folder (UI settings, the legacy preset folder). A folder that the
// system cannot name comes back as an empty juce::File, and callers then leave the user's files
// alone rather than writing somewhere else.
class QDSpecialFolders
{
public:
    static juce::File getUserDocumentsFolder();
    static juce::File getUserApplicationDataFolder();

    // Points both lookups at folders of the caller's choosing for as long as it lives, so that
    // tests never touch the real folders. An empty juce::File stands for an unanswerable lookup.
    class ScopedOverride
    {
    public:
        ScopedOverride(const juce::File& documents, const juce::File& applicationData);
        ~ScopedOverride();

    private:
        std::optional<juce::File> previousDocuments, previousApplicationData;

        JUCE_DECLARE_NON_COPYABLE(ScopedOverride)
    };

private:
    static std::optional<juce::File> documentsOverride, applicationDataOverride;
};
