/*
 * Gives each test separate folders, synthetic mouse events, optional PNG snapshots and a
 * per-channel colour comparison. ScopedTestFolders creates a uniquely named root under the temp
 * folder, points the special folders at it through a ScopedOverride for its lifetime, and deletes
 * the root when it is destroyed. Snapshots are written only when an output folder is set in the
 * environment.
 */
#pragma once

#include "platform/SpecialFolders.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>

// A fresh Documents and application-data folder in the temp folder for each test, so that editors
// and settings never touch the user's own files.
class ScopedTestFolders
{
public:
    // The name combines high-resolution ticks with a random 64-bit number so that tests run one
    // after another do not share a folder. Members are initialised in declaration order, so the
    // paths exist before folderOverride receives them.
    ScopedTestFolders()
        : root(juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("talvorn-editor-test-" + juce::String(juce::Time::getHighResolutionTicks()) +
                                 "-" + juce::String(juce::Random::getSystemRandom().nextInt64()))),
          documents(root.getChildFile("Documents")), applicationData(root.getChildFile("AppData")),
          folderOverride(documents, applicationData)
    {
        // The directories are created after the override is installed, since the body runs after
        // all members are initialised.
        documents.createDirectory();
        applicationData.createDirectory();
    }

    // The body runs before any member is destroyed, so the override is still in place while the
    // files are deleted.
    ~ScopedTestFolders() { root.deleteRecursively(); }

    juce::File settingsFile() const
    {
        return applicationData.getChildFile("QUELDRAVE")
            .getChildFile("TALVORN")
            .getChildFile("UI Settings.xml");
    }

    // ASSERT_TRUE inside a void helper only returns from this helper on failure; the calling test
    // carries on after the failure is recorded.
    void writeSettings(const juce::String& text) const
    {
        settingsFile().getParentDirectory().createDirectory();
        ASSERT_TRUE(settingsFile().replaceWithText(text));
    }

    const juce::File root, documents, applicationData;

private:
    // Declared after root, documents and applicationData so that it is built from their finished
    // values.
    QDSpecialFolders::ScopedOverride folderOverride;
};

// A mouse event as JUCE delivers it to a component, from the main mouse source.
inline juce::MouseEvent mouseEventAt(juce::Component& component, juce::Point<float> position,
                                     juce::Point<float> downPosition,
                                     juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier,
                                     int clicks = 1)
{
    // One timestamp is used for both the event time and the press time.
    const auto now = juce::Time::getCurrentTime();
    // The component is both the source and the target of the event, so positions are in its local
    // coordinates. The event is marked as dragged exactly when the release point differs from the
    // press point.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                            &component, now, downPosition, now, clicks, position != downPosition);
}

// Keeps a rendered picture for a person to look at, under the build folder's test-output.
inline void saveSnapshot(const juce::Image& image, const juce::String& name)
{
    const char* folder = std::getenv("TALVORN_TEST_OUTPUT");
    // An unset or empty variable means nothing is saved, so snapshots never fail a test on their
    // own.
    if (folder == nullptr || *folder == 0)
        return;
    const auto file = juce::File(juce::String(folder)).getChildFile(name);
    file.getParentDirectory().createDirectory();
    // FileOutputStream appends to an existing file, so the old file is deleted first to avoid
    // writing a second image after the first.
    file.deleteFile();
    juce::FileOutputStream stream(file);
    EXPECT_TRUE(stream.openedOk() && juce::PNGImageFormat().writeImageToStream(image, stream)) << name;
}

// Returns the largest absolute difference across the four 0 to 255 channels. For example, ff102030
// against ff142a30 gives max(4, 10, 0, 0) = 10.
inline int largestChannelDifference(juce::Colour a, juce::Colour b)
{
    return juce::jmax(
        std::abs((int)a.getRed() - (int)b.getRed()), std::abs((int)a.getGreen() - (int)b.getGreen()),
        std::abs((int)a.getBlue() - (int)b.getBlue()), std::abs((int)a.getAlpha() - (int)b.getAlpha()));
}

// Passes when every channel of actual is within tolerance of expected. On failure it prints both
// colours in hex.
#define EXPECT_COLOUR_NEAR(actual, expected, tolerance)                                                      \
    EXPECT_LE(largestChannelDifference((actual), (expected)), (tolerance))                                   \
        << "actual " << (actual).toDisplayString(true) << ", expected " << (expected).toDisplayString(true)
