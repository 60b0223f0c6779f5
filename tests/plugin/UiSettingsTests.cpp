/*
 * Tests that the editor width kept in the UI settings file is read back, clamped to 770..3080 with
 * 847 when nothing usable is found, and saved as JUCE-written XML. Each case first opens its own
 * ScopedTestFolders, which supplies the settings file path that the tests check and write through.
 * Other cases cover a folder standing where the file should be, and a platform that reports no
 * application data folder.
 */
#include "EditorTestSupport.h"
#include "editor/UiSettings.h"

#include <functional>

namespace
{
// Splices the width in verbatim, so that text which is not a number still reaches the parser.
juce::String settingsWithWidth(const juce::String& width)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TALVORN_UI editorWidth=\"" + width + "\"/>\n";
}

struct StoredWidthCase
{
    const char* name;
    std::function<void(const ScopedTestFolders&)> prepare;
    int expectedWidth;
};
} // namespace

TEST(UiSettings, StoredWidthIsReadLikeAtoiAndClamped)
{
    // Turns a settings text into a prepare step that stores it through the case's folders. The
    // text is captured by value so that it outlives this call.
    const auto write = [](juce::String text)
    { return [text](const ScopedTestFolders& f) { f.writeSettings(text); }; };
    // 847 means nothing usable was read, and any parsed number is clamped to 770..3080. For
    // example, "-20" reads as -20 and rises to 770, " 900px" reads as 900, and "abc" reads as 0
    // and rises to 770. The root tag matches regardless of case.
    const StoredWidthCase cases[] = {
        {"missing file", [](const ScopedTestFolders&) {}, 847},
        {"1200", write(settingsWithWidth("1200")), 1200},
        {"5000", write(settingsWithWidth("5000")), 3080},
        {"500", write(settingsWithWidth("500")), 770},
        {"-20", write(settingsWithWidth("-20")), 770},
        {"no digits read as 0", write(settingsWithWidth("abc")), 770},
        {"leading blanks, trailing unit", write(settingsWithWidth(" 900px")), 900},
        {"too large for an int", write(settingsWithWidth("99999999999999")), 3080},
        {"lower-case root tag", write("<talvorn_ui editorWidth=\"1000\"/>"), 1000},
        {"other root tag", write("<OTHER_UI editorWidth=\"1000\"/>"), 847},
        {"missing attribute", write("<TALVORN_UI/>"), 847},
        {"not XML", write("editorWidth=1000"), 847},
        {"folder in the file's place",
         [](const ScopedTestFolders& f) { ASSERT_TRUE(f.settingsFile().createDirectory()); }, 847},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh folder set per case, so that no case reads a file left by the one before.
        const ScopedTestFolders folders;
        c.prepare(folders);
        EXPECT_EQ(loadEditorWidth(), c.expectedWidth);
    }
}

TEST(UiSettings, ReadingCreatesTheSettingsFolder)
{
    const ScopedTestFolders folders;
    // Resolving the path creates the parent folder but never the file itself.
    EXPECT_EQ(getUiSettingsFile(), folders.settingsFile());
    EXPECT_TRUE(folders.settingsFile().getParentDirectory().isDirectory());
    EXPECT_FALSE(folders.settingsFile().exists());
}

TEST(UiSettings, SavedWidthIsClampedAndWrittenAsJuceXml)
{
    // Each saved width is clamped before it is written: 12 and -5 rise to 770, and 4000 falls to
    // 3080.
    const struct
    {
        int width, written;
    } cases[] = {{847, 847}, {3000, 3000}, {770, 770}, {12, 770}, {-5, 770}, {4000, 3080}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width);
        const ScopedTestFolders folders;
        saveEditorWidth(c.width);
        // The exact bytes include CRLF line ends and a blank line after the declaration.
        EXPECT_EQ(folders.settingsFile().loadFileAsString(),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<TALVORN_UI editorWidth=\"" +
                      juce::String(c.written) + "\"/>\r\n");
        EXPECT_EQ(loadEditorWidth(), c.written);
    }
}

TEST(UiSettings, SavingReplacesTheFileButLeavesAFolderInItsPlace)
{
    const ScopedTestFolders folders;
    saveEditorWidth(1000);
    saveEditorWidth(1200);
    EXPECT_EQ(loadEditorWidth(), 1200);

    // After the file has been overwritten twice, it is swapped for a folder of the same name.
    // Saving must then leave that folder as it is.
    ASSERT_TRUE(folders.settingsFile().deleteFile());
    ASSERT_TRUE(folders.settingsFile().createDirectory());
    saveEditorWidth(1300);
    EXPECT_TRUE(folders.settingsFile().isDirectory());
}

TEST(UiSettings, WithoutAnApplicationDataFolderNothingIsReadOrWritten)
{
    // With both special-folder answers empty, the settings path is empty, so reads fall back to
    // 847 and saves go nowhere.
    const QDSpecialFolders::ScopedOverride unanswerable({}, {});
    EXPECT_TRUE(getUiSettingsFile().getFullPathName().isEmpty());
    EXPECT_EQ(loadEditorWidth(), 847);
    saveEditorWidth(1200); // must not write anywhere, so must not fail either
    EXPECT_EQ(loadEditorWidth(), 847);
}
