/*
 * Drives the editor's user-preset bar in-process. It covers listing preset files, selecting
 * without loading, SAVE, SAVE AS, DELETE, previous and next, the one-time copy of legacy presets,
 * name sanitising, and what happens when files or folders are missing or a write stops part-way.
 * QDPresetBrowserTestAccess exposes the editor's private buttons, name list and dialog. The
 * helpers click buttons and then pump JUCE's message queue, so alert windows deliver their answers
 * before the next check. The PresetBrowser fixture owns scratch folders, a lent display, a
 * processor and an editor opened per step; presets are written by throwaway processors with
 * recognisable cutoffs and names.
 */
#include "EditorControlAccess.h"
#include "editor/PresetBrowser.h"

#include <algorithm>
#include <functional>
#include <vector>

#if JUCE_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

namespace juce
{
// One step of JUCE's own message loop, which its headers leave out: it delivers what alert windows
// post, the click of one of their buttons and then their modal callback.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

// The preset browser's private parts, for driving the bar and its dialogs in-process.
struct QDPresetBrowserTestAccess
{
    using Editor = QDVostrelAudioProcessorEditor;

    // Each accessor returns a reference or pointer into the editor, usable only while that editor
    // exists.
    static juce::TextButton& previousButton(Editor& e) { return e.previousPresetButton; }
    static juce::TextButton& nextButton(Editor& e) { return e.nextPresetButton; }
    static juce::TextButton& saveButton(Editor& e) { return e.savePresetButton; }
    static juce::TextButton& saveAsButton(Editor& e) { return e.saveAsPresetButton; }
    static juce::TextButton& deleteButton(Editor& e) { return e.deletePresetButton; }
    static const juce::StringArray& names(const Editor& e) { return e.userPresetNames; }
    // Null when no SAVE AS dialog is open; tests compare it with the top modal window to tell the
    // editor's dialog from other boxes.
    static juce::AlertWindow* saveAsDialog(Editor& e) { return e.saveAsDialog.get(); }
    static void showSavePresetAsDialog(Editor& e) { e.showSavePresetAsDialog(); }
    // Static on the editor, so names can be sanitised without opening a window.
    static juce::String sanitise(const juce::String& name) { return Editor::sanitisePresetName(name); }
};

namespace
{
using A = QDEditorTestAccess;
using P = QDPresetBrowserTestAccess;
using Editor = QDVostrelAudioProcessorEditor;
using Processor = QDVostrelAudioProcessor;

void deliverMessages()
{
    // true makes each call return instead of waiting on an empty queue. The loop ends once
    // everything posted so far has been delivered, including anything those messages posted in
    // turn.
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
}

// Alert windows lay themselves out on a display, and without an X server JUCE knows none: the tests
// lend it one. Their windows then live on the desktop as usual, with peers that draw nowhere.
class ScopedTestDisplay
{
public:
    // Desktop hands out its displays as const; the cast lets the test add one. A display list that
    // is not empty is left untouched.
    ScopedTestDisplay() : displays(const_cast<juce::Displays&>(juce::Desktop::getInstance().getDisplays()))
    {
        if (!displays.displays.isEmpty())
            return;
        juce::Displays::Display display;
        display.isMain = true;
        // A 1920 by 1080 main area at scale 1 gives alert windows somewhere to lay themselves out.
        display.totalArea = display.userArea = {0, 0, 1920, 1080};
        display.scale = 1.0;
        display.dpi = 96.0;
        displays.displays.add(display);
        lent = true;
    }

    ~ScopedTestDisplay()
    {
        // Only a display this object added is removed again.
        if (lent)
            displays.displays.clear();
    }

private:
    juce::Displays& displays;
    bool lent = false;
};

// The alert window the user is looking at: the top of JUCE's modal stack.
juce::AlertWindow* openAlert()
{
    // Index 0 is the most recent modal component; the cast gives null when nothing is modal or the
    // top is not an alert window.
    return dynamic_cast<juce::AlertWindow*>(juce::ModalComponentManager::getInstance()->getModalComponent(0));
}

juce::TextButton* buttonOf(juce::AlertWindow& window, const juce::String& text)
{
    // Returns the first TextButton child with matching text, or null, which press turns into a
    // failed assertion.
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            if (button->getButtonText() == text)
                return button;
    return nullptr;
}

std::vector<juce::String> buttonTextsOf(juce::AlertWindow& window)
{
    std::vector<juce::String> texts;
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            texts.push_back(button->getButtonText());
    // Sorted so comparisons ignore the order in which the buttons were laid out.
    std::sort(texts.begin(), texts.end());
    return texts;
}

// An alert window keeps its message only in its accessible description, "title. message".
juce::String messageOf(juce::AlertWindow& window)
{
    // Drops the title and the ". " after it; without that prefix the result is empty.
    return window.getDescription().fromFirstOccurrenceOf(window.getName() + ". ", false, false);
}

// Clicks the dialog's button as the user would and lets the answer arrive.
void press(juce::AlertWindow& window, const juce::String& buttonText)
{
    auto* button = buttonOf(window, buttonText);
    // An ASSERT in a void helper returns from the helper only; the calling test goes on with the
    // failure recorded.
    ASSERT_NE(button, nullptr) << buttonText;
    // triggerClick posts the click, so the messages must be delivered before the modal callback
    // has run.
    button->triggerClick();
    deliverMessages();
}

juce::MemoryBlock stateOf(Processor& processor)
{
    juce::MemoryBlock blob;
    // The whole state blob, which tests compare byte for byte with preset files.
    processor.getStateInformation(blob);
    return blob;
}

juce::MemoryBlock bytesOf(const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    return bytes;
}

// A preset as another instance would have saved it: its own cutoff and name.
juce::MemoryBlock presetBlob(float cutoffHz, const juce::String& name)
{
    // A separate processor, so the fixture's own processor keeps its state.
    Processor source;
    source.setParameterById("filter_cutoff", cutoffHz);
    source.setCurrentPresetName(name);
    return stateOf(source);
}

juce::String nameInBlob(const juce::MemoryBlock& blob)
{
    // Takes the bytes from a fixed offset up to, but not including, the last byte; blobs no longer
    // than the offset give an empty name.
    constexpr size_t nameOffset = 439;
    if (blob.getSize() <= nameOffset)
        return {};
    return juce::String::fromUTF8(static_cast<const char*>(blob.getData()) + nameOffset,
                                  (int)(blob.getSize() - nameOffset - 1));
}

// Every file below the folder, as paths relative to it.
std::vector<juce::String> filesBelow(const juce::File& folder)
{
    std::vector<juce::String> paths;
    // Recursive, files only, sorted so the lists compare whatever order the directory returns.
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, true, "*"))
        paths.push_back(file.getRelativePathFrom(folder));
    std::sort(paths.begin(), paths.end());
    return paths;
}

struct ScopedWorkingFolder
{
    // Creates the folder and makes it the working directory for this object's lifetime.
    explicit ScopedWorkingFolder(const juce::File& scratch) : folder(scratch)
    {
        folder.createDirectory();
        folder.setAsCurrentWorkingDirectory();
    }
    ~ScopedWorkingFolder() { previous.setAsCurrentWorkingDirectory(); }

    // Declared before folder and so initialised first, before the constructor body changes the
    // working directory; it therefore holds the one in force before.
    const juce::File previous = juce::File::getCurrentWorkingDirectory();
    const juce::File folder;
};

class PresetBrowser : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The editor goes first. Alerts it opened can still be modal afterwards; each is dismissed
        // with result 0 and its messages delivered, until none is left.
        closeEditor();
        // Message boxes own themselves and outlive the window, as in a host.
        while (auto* alert = openAlert())
        {
            alert->exitModalState(0);
            deliverMessages();
        }
    }

    void openEditor()
    {
        // Tests reopen the editor to see files written or deleted since the last open.
        editor = openEditorWithoutTimer(processor);
        ASSERT_NE(editor, nullptr);
    }

    void closeEditor()
    {
        editor.reset();
        // Messages posted while the editor is torn down, such as dialog answers, are delivered
        // before the next step.
        deliverMessages();
    }

    juce::File presetFolder() const
    {
        // Below the scratch documents folder, so nothing outside the test's folders is touched.
        return folders.documents.getChildFile("Queldrave").getChildFile("TALVORN").getChildFile("Presets");
    }
    juce::File legacyFolder() const
    {
        return folders.applicationData.getChildFile("QUELDRAVE")
            .getChildFile("QDVostrel")
            .getChildFile("Presets");
    }
    // Its existence alone decides whether the legacy copy runs; its contents are checked only on
    // first use.
    juce::File marker() const { return presetFolder().getChildFile(".talvorn_legacy_presets_migrated_v1"); }
    juce::File presetFile(const juce::String& name) const
    {
        // The lower-case extension is always appended, so presetFile(".qdtalpreset") does not name
        // the bare file; tests use getChildFile for that one.
        return presetFolder().getChildFile(name + ".qdtalpreset");
    }

    static void writeFile(const juce::File& file, const juce::MemoryBlock& bytes)
    {
        // The parent is created first, so files can be written into a fresh scratch tree or the
        // legacy folder.
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize())) << file.getFullPathName();
    }

    // Preset files that are there before the window opens, marked as past the legacy copy.
    void writePresets(const std::vector<juce::String>& names, float firstCutoffHz = 1000.0f)
    {
        // The marker is written first, so opening the editor skips the legacy copy. Cutoffs start
        // at firstCutoffHz and rise by 1000 Hz per name, e.g. A, B and C get 1000, 2000 and 3000.
        presetFolder().createDirectory();
        ASSERT_TRUE(marker().replaceWithText("done"));
        float cutoff = firstCutoffHz;
        for (const auto& name : names)
        {
            writeFile(presetFile(name), presetBlob(cutoff, name));
            cutoff += 1000.0f;
        }
    }

    // A pointer to member from the test access reaches the editor's private box.
    juce::ComboBox& box() { return editor.get()->*A::userPresetBox; }

    std::vector<juce::String> listed()
    {
        const auto& names = P::names(*editor);
        return {names.begin(), names.end()};
    }

    // SAVE AS, the name typed into the dialog, then its "Save As" button.
    void saveAs(const juce::String& name)
    {
        // The top modal window must be the editor's own SAVE AS dialog before typing, so the name
        // never goes into another box.
        clickButton(P::saveAsButton(*editor));
        auto* dialog = openAlert();
        ASSERT_NE(dialog, nullptr);
        ASSERT_EQ(dialog, P::saveAsDialog(*editor));
        dialog->getTextEditor("name")->setText(name);
        press(*dialog, "Save As");
    }

    // The one-button error box is showing with this message; OK closes it.
    void expectErrorBox(const juce::String& message)
    {
        auto* box = openAlert();
        ASSERT_NE(box, nullptr) << "no message box for: " << message;
        // Each check pins the error box: its title, a warning icon, only an OK button, and Return
        // bound to OK.
        EXPECT_EQ(box->getName(), "TALVORN");
        EXPECT_EQ(messageOf(*box), message);
        EXPECT_EQ(box->getAlertType(), juce::MessageBoxIconType::WarningIcon);
        ASSERT_EQ(buttonTextsOf(*box), std::vector<juce::String>{"OK"});
        EXPECT_TRUE(buttonOf(*box, "OK")->isRegisteredForShortcut(juce::KeyPress(juce::KeyPress::returnKey)));
        press(*box, "OK");
        EXPECT_EQ(openAlert(), nullptr) << "the box deletes itself when OK closes it";
    }

    // Members are built in declaration order and destroyed in reverse. The folders therefore exist
    // before the processor starts and outlive everything else.
    ScopedTestFolders folders;
    ScopedTestDisplay display;
    Processor processor;
    // Declared last, so it is destroyed first, before the processor it edits.
    std::unique_ptr<Editor> editor;
};

TEST_F(PresetBrowser, FirstUseCreatesTheFolderAndTheMarkerAndListsNothing)
{
    openEditor();

    EXPECT_TRUE(presetFolder().isDirectory());
    const char markerText[] = "TALVORN legacy preset migration completed.\r\n";
    // sizeof counts the terminating zero, so one byte is subtracted: the file holds the text with
    // CR LF and nothing more.
    EXPECT_EQ(bytesOf(marker()), juce::MemoryBlock(markerText, sizeof markerText - 1));
    EXPECT_EQ(filesBelow(presetFolder()), std::vector<juce::String>{marker().getFileName()});

    // With no presets nothing can be selected. The box shows its placeholder, and previous, next
    // and delete are all off.
    EXPECT_EQ(box().getNumItems(), 0);
    EXPECT_EQ(box().getSelectedId(), 0);
    EXPECT_EQ(box().getTextWhenNothingSelected(), "USER PRESETS");
    EXPECT_FALSE(P::previousButton(*editor).isEnabled());
    EXPECT_FALSE(P::nextButton(*editor).isEnabled());
    EXPECT_FALSE(P::deleteButton(*editor).isEnabled());
}

TEST_F(PresetBrowser, LegacyPresetsComeOverOnceAndNeverOverwriteAName)
{
    // Three files in the legacy folder, one of them not a preset, plus a Keep already among the
    // user's presets with different bytes.
    const auto legacyBass = presetBlob(300.0f, "Old Bass");
    writeFile(legacyFolder().getChildFile("Old Bass.qdtalpreset"), legacyBass);
    writeFile(legacyFolder().getChildFile("Keep.qdtalpreset"), presetBlob(400.0f, "legacy Keep"));
    writeFile(legacyFolder().getChildFile("notes.txt"), juce::MemoryBlock("text", 4));
    const auto ownKeep = presetBlob(500.0f, "Keep");
    writeFile(presetFile("Keep"), ownKeep);

    openEditor();
    // notes.txt is not copied, and Keep is listed once.
    EXPECT_EQ(listed(), (std::vector<juce::String>{"Keep", "Old Bass"}));
    EXPECT_EQ(bytesOf(presetFile("Old Bass")), legacyBass);
    EXPECT_EQ(bytesOf(presetFile("Keep")), ownKeep) << "an existing name is never overwritten";
    EXPECT_TRUE(marker().existsAsFile());
    EXPECT_EQ(filesBelow(legacyFolder()),
              (std::vector<juce::String>{"Keep.qdtalpreset", "Old Bass.qdtalpreset", "notes.txt"}))
        << "nothing in the legacy folder is moved or deleted";
    closeEditor();

    // Once marked, the legacy folder is left alone, even when the user has deleted a copied preset.
    writeFile(legacyFolder().getChildFile("Later.qdtalpreset"), presetBlob(600.0f, "Later"));
    ASSERT_TRUE(presetFile("Old Bass").deleteFile());
    openEditor();
    EXPECT_EQ(listed(), std::vector<juce::String>{"Keep"});
    closeEditor();

    // Without the marker the next preset operation copies only the names that are missing.
    ASSERT_TRUE(marker().deleteFile());
    openEditor();
    // Later is new and Old Bass is missing again, so both come over; Keep still holds the user's
    // bytes.
    EXPECT_EQ(listed(), (std::vector<juce::String>{"Keep", "Later", "Old Bass"}));
    EXPECT_EQ(bytesOf(presetFile("Keep")), ownKeep);
    EXPECT_EQ(bytesOf(presetFile("Old Bass")), legacyBass);
    EXPECT_TRUE(marker().existsAsFile());
}

TEST_F(PresetBrowser, ListsPresetFilesByPathIgnoringCaseAndSelectsTheProcessorsPresetWithoutLoadingIt)
{
    writePresets({"Bass", "a b", "a", "Upper"});
    // Renamed to an upper-case extension, which must still be listed.
    ASSERT_TRUE(presetFile("Upper").moveFileTo(presetFolder().getChildFile("Upper.QDTALPRESET")));
    // A file named only by the extension, a non-preset file and a folder ending in the extension:
    // only the first is listed.
    writeFile(presetFolder().getChildFile(".qdtalpreset"), presetBlob(7000.0f, "bare"));
    writeFile(presetFolder().getChildFile("readme.txt"), juce::MemoryBlock("text", 4));
    ASSERT_TRUE(presetFolder().getChildFile("folder.qdtalpreset").createDirectory());

    struct Case
    {
        const char* processorPresetName;
        int selectedId;
    };
    // The selection matches the name exactly, case included.
    for (const auto& c : {Case{"a", 3}, Case{"bass", 0}, Case{"Bass", 4}, Case{"", 0}})
    {
        // Ids count from 1 in listing order, so "a" is 3 and "Bass" 4; "bass" differs in case and
        // selects nothing.
        SCOPED_TRACE(c.processorPresetName);
        processor.setCurrentPresetName(c.processorPresetName);
        // The state is taken before opening, so any load during listing would show as a change.
        const auto stateBefore = stateOf(processor);
        openEditor();

        // A full stop sorts before every letter and a blank before the full stop of the extension;
        // the file called only ".qdtalpreset" is listed under that whole name.
        EXPECT_EQ(listed(), (std::vector<juce::String>{".qdtalpreset", "a b", "a", "Bass", "Upper"}));
        ASSERT_EQ(box().getNumItems(), 5);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(box().getItemText(k), P::names(*editor)[k]) << "id " << box().getItemId(k);
        EXPECT_EQ(box().getItemId(0), 1);
        EXPECT_EQ(box().getSelectedId(), c.selectedId);
        // DELETE is on only with a selection, while previous and next are on whenever the list
        // holds presets.
        EXPECT_EQ(P::deleteButton(*editor).isEnabled(), c.selectedId > 0);
        EXPECT_TRUE(P::previousButton(*editor).isEnabled());
        EXPECT_TRUE(P::nextButton(*editor).isEnabled());
        EXPECT_EQ(stateOf(processor), stateBefore) << "listing never loads";
        closeEditor();
    }
}

TEST_F(PresetBrowser, SanitisedNamesAreSafeFileNames)
{
    struct Case
    {
        juce::String typed, clean;
    };
    const auto a80 = juce::String::repeatedString("a", 80);
    // Each of <>:"/\|?* becomes an underscore. Leading and trailing blanks are trimmed, and
    // trailing dots and blanks go too, so a name of only dots and blanks ends up empty. Longer
    // names are cut to 80 characters, counted in characters, not bytes.
    const Case cases[] = {
        {"My/Preset?", "My_Preset_"},
        {"  Lead  \t", "Lead"},
        {"<>:\"/\\|?*", "_________"},
        {"Pad. . .", "Pad"},
        {"...", ""},
        {" . . ", ""},
        {"", ""},
        {juce::String::repeatedString("a", 100), a80},
        // Trailing blanks go before the cut, so a cut text may end in one.
        {juce::String::repeatedString("a", 79) + " b  ", juce::String::repeatedString("a", 79) + " "},
        {juce::String::repeatedString(juce::String::fromUTF8("\xc3\xa9"), 90),
         juce::String::repeatedString(juce::String::fromUTF8("\xc3\xa9"), 80)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(P::sanitise(c.typed), c.clean) << c.typed;
}

TEST_F(PresetBrowser, EveryTypedNameStaysInsideThePresetFolder)
{
    // A relative path that got out would land in the working folder: watch that one too.
    const ScopedWorkingFolder workingFolder(folders.root.getChildFile("working"));

    struct Case
    {
        juce::String typed, fileName; // no file name: the name is refused
    };
    // Separators and the drive colon all become underscores, so no result names a parent, root or
    // drive. Names of only dots and blanks are refused, and a tilde stays a plain character.
    const Case cases[] = {
        {"../escape", ".._escape.qdtalpreset"},
        {"..\\..\\escape", ".._.._escape.qdtalpreset"},
        {"a/../../b", "a_.._.._b.qdtalpreset"},
        {"/tmp/escape", "_tmp_escape.qdtalpreset"},
        {"C:\\escape", "C__escape.qdtalpreset"},
        {"C:escape", "C_escape.qdtalpreset"},
        {"\\\\server\\share\\escape", "__server_share_escape.qdtalpreset"},
        {"./here", "._here.qdtalpreset"},
        {"~", "~.qdtalpreset"},
        {"~root", "~root.qdtalpreset"},
        {"..", ""},
        {".", ""},
        {" . . ", ""},
    };

    openEditor();
    // The marker is the only file a fresh open writes.
    std::vector<juce::String> expected{marker().getFileName()};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // Each name goes through the full dialog; a refused one leaves the error box, which
        // expectErrorBox closes.
        saveAs(c.typed);
        if (c.fileName.isEmpty())
            expectErrorBox("Please enter a valid preset name.");
        else
        {
            EXPECT_EQ(openAlert(), nullptr);
            expected.push_back(c.fileName);
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesBelow(presetFolder()), expected);
    // The same count below the documents folder as in the preset folder means no file landed
    // beside it.
    EXPECT_EQ(filesBelow(folders.documents).size(), expected.size()) << "nothing beside the preset folder";
    EXPECT_TRUE(filesBelow(workingFolder.folder).empty());
}

TEST_F(PresetBrowser, SaveAsWritesTheBlobSelectsThePresetAndOverwritesWithoutAsking)
{
    openEditor();
    // Moving the knob changes the processor, so each save below has a different state to compare.
    auto& cutoff = editor.get()->*A::cutoffSlider;
    cutoff.setValue(2500.0, juce::sendNotificationSync);

    // With nothing selected SAVE asks for a name, starting from an empty field.
    clickButton(P::saveButton(*editor));
    auto* dialog = openAlert();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog, P::saveAsDialog(*editor));
    EXPECT_EQ(dialog->getName(), "Save TALVORN Preset As");
    EXPECT_EQ(messageOf(*dialog), "Enter a name for this preset:");
    EXPECT_EQ(dialog->getAlertType(), juce::MessageBoxIconType::NoIcon);
    ASSERT_NE(dialog->getTextEditor("name"), nullptr);
    EXPECT_EQ(dialog->getTextEditorContents("name"), "");
    // Password character 0 means the field shows what is typed.
    EXPECT_EQ(dialog->getTextEditor("name")->getPasswordCharacter(), 0u);
    EXPECT_EQ(buttonTextsOf(*dialog), (std::vector<juce::String>{"Cancel", "Save As"}));
    EXPECT_TRUE(
        buttonOf(*dialog, "Save As")->isRegisteredForShortcut(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_TRUE(
        buttonOf(*dialog, "Cancel")->isRegisteredForShortcut(juce::KeyPress(juce::KeyPress::escapeKey)));
    // Save As answers 1 and Cancel answers 0; the window-closing test answers with
    // exitModalState(1) by that number.
    EXPECT_EQ(buttonOf(*dialog, "Save As")->getCommandID(), 1);
    EXPECT_EQ(buttonOf(*dialog, "Cancel")->getCommandID(), 0);

    // Cancel only closes it.
    dialog->getTextEditor("name")->setText("Not Saved");
    press(*dialog, "Cancel");
    EXPECT_EQ(P::saveAsDialog(*editor), nullptr);
    EXPECT_EQ(openAlert(), nullptr);
    EXPECT_EQ(filesBelow(presetFolder()), std::vector<juce::String>{marker().getFileName()});

    // The trimmed name becomes both the processor's preset name and the file's name.
    saveAs("  Lead  ");
    EXPECT_EQ(P::saveAsDialog(*editor), nullptr);
    EXPECT_EQ(processor.getCurrentPresetName(), "Lead");
    EXPECT_EQ(bytesOf(presetFile("Lead")), stateOf(processor)) << "the file is the blob, nothing around it";
    // The name is stored inside the blob as well.
    EXPECT_EQ(nameInBlob(bytesOf(presetFile("Lead"))), "Lead");
    EXPECT_EQ(listed(), std::vector<juce::String>{"Lead"});
    EXPECT_EQ(box().getSelectedId(), 1);
    EXPECT_EQ(box().getText(), "Lead");
    EXPECT_TRUE(P::deleteButton(*editor).isEnabled());

    // SAVE with a preset selected overwrites it at once.
    cutoff.setValue(900.0, juce::sendNotificationSync);
    clickButton(P::saveButton(*editor));
    EXPECT_EQ(openAlert(), nullptr) << "no dialog, no question";
    // The file now holds the 900 Hz state.
    EXPECT_EQ(bytesOf(presetFile("Lead")), stateOf(processor));
    EXPECT_EQ(box().getSelectedId(), 1);

    // SAVE AS offers a copy of the selected name; saving under an existing name overwrites too.
    cutoff.setValue(4000.0, juce::sendNotificationSync);
    clickButton(P::saveAsButton(*editor));
    dialog = openAlert();
    ASSERT_NE(dialog, nullptr);
    // The suggested name is the selected one plus " Copy".
    EXPECT_EQ(dialog->getTextEditorContents("name"), "Lead Copy");
    dialog->getTextEditor("name")->setText("Lead");
    press(*dialog, "Save As");
    EXPECT_EQ(openAlert(), nullptr);
    EXPECT_EQ(listed(), std::vector<juce::String>{"Lead"});
    EXPECT_EQ(bytesOf(presetFile("Lead")), stateOf(processor));

    // After RESET ALL nothing is selected, so SAVE asks again with an empty field.
    clickButton(editor.get()->*A::resetAllButton);
    clickButton(P::saveButton(*editor));
    dialog = openAlert();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getTextEditorContents("name"), "");
    press(*dialog, "Cancel");
}

TEST_F(PresetBrowser, APickedPresetLoadsUnderItsFilesName)
{
    // First holds 1000 Hz and Second 2000 Hz.
    writePresets({"First", "Second"}, 1000.0f);
    // Renamed outside the program: the name inside the blob is still "Second".
    ASSERT_TRUE(presetFile("Second").moveFileTo(presetFile("Renamed")));
    const auto renamed = bytesOf(presetFile("Renamed"));
    ASSERT_EQ(nameInBlob(renamed), "Second");

    openEditor();
    ASSERT_EQ(listed(), (std::vector<juce::String>{"First", "Renamed"}));
    ASSERT_EQ(box().getSelectedId(), 0);

    // Picking from the menu: the box reports the change and the preset loads.
    box().setSelectedId(2, juce::sendNotificationSync);
    // 2000 Hz shows that the renamed file's content was loaded.
    EXPECT_FLOAT_EQ(processor.getFilterCutoff(), 2000.0f);
    EXPECT_EQ(processor.getCurrentPresetName(), "Renamed");
    // The loaded name comes from the file name, not from the blob.
    EXPECT_EQ(nameInBlob(stateOf(processor)), "Renamed");
    EXPECT_NEAR((editor.get()->*A::cutoffSlider).getValue(), 2000.0, 1.0e-3)
        << "the controls follow the load";
    EXPECT_TRUE(P::deleteButton(*editor).isEnabled());

    // The loaded state is the file's: saved again under its name it gives the same bytes, apart from
    // the name.
    Processor fresh;
    fresh.setStateInformation(renamed.getData(), (int)renamed.getSize());
    fresh.setCurrentPresetName("Renamed");
    // Both hold the renamed file's content under the name Renamed, so equal blobs mean the load
    // kept every value.
    EXPECT_EQ(stateOf(processor), stateOf(fresh));
}

TEST_F(PresetBrowser, AnEmptyUnreadableOrMissingPresetFileLoadsNothing)
{
    struct Case
    {
        const char* what;
        juce::String name;
        std::function<void(const juce::File&)> spoil; // after the listing
    };
    const Case cases[] = {
        {"empty file", "Empty",
         [](const juce::File& f) { ASSERT_TRUE(f.deleteFile() && f.create().wasOk()); }},
        {"deleted after the listing", "Gone", [](const juce::File& f) { ASSERT_TRUE(f.deleteFile()); }},
        {"a folder in its place", "Folder",
         [](const juce::File& f)
         {
             ASSERT_TRUE(f.deleteFile());
             ASSERT_TRUE(f.createDirectory());
         }},
        // The name of the bare file has the extension added again, which names no file.
        {"the bare file", ".qdtalpreset", [](const juce::File&) {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The bare file has no presetFile form because of the appended extension.
        const auto file = c.name == ".qdtalpreset" ? presetFolder().getChildFile(c.name) : presetFile(c.name);
        // Without names this only creates the folder and the marker.
        writePresets({});
        writeFile(file, presetBlob(5000.0f, c.name));
        processor.setCurrentPresetName("Current");
        openEditor();
        ASSERT_EQ(listed(), std::vector<juce::String>{c.name});
        // Spoiled after the list was built, so the box still offers the name.
        c.spoil(file);
        const auto stateBefore = stateOf(processor);

        box().setSelectedId(1, juce::sendNotificationSync);
        EXPECT_EQ(stateOf(processor), stateBefore);
        EXPECT_EQ(processor.getCurrentPresetName(), "Current");
        EXPECT_EQ(openAlert(), nullptr) << "nothing is reported";
        // The failed pick leaves no selection, so DELETE stays off.
        EXPECT_FALSE(P::deleteButton(*editor).isEnabled());
        closeEditor();
        // Removing the folder gives each case a fresh start; writePresets creates it again.
        ASSERT_TRUE(presetFolder().deleteRecursively());
    }
}

TEST_F(PresetBrowser, DeleteAsksFirstThenRemovesTheFileAndTheName)
{
    writePresets({"Keep", "Drop"});
    // Naming the processor's preset before opening makes the box select Drop.
    processor.setCurrentPresetName("Drop");
    openEditor();
    ASSERT_EQ(box().getText(), "Drop");

    clickButton(P::deleteButton(*editor));
    auto* dialog = openAlert();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getName(), "Delete TALVORN Preset");
    EXPECT_EQ(messageOf(*dialog), "Delete preset \"Drop\"?");
    EXPECT_EQ(dialog->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ(buttonTextsOf(*dialog), (std::vector<juce::String>{"Cancel", "Delete"}));
    // Return is not bound to Delete, while Escape is bound to Cancel.
    EXPECT_FALSE(
        buttonOf(*dialog, "Delete")->isRegisteredForShortcut(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_TRUE(
        buttonOf(*dialog, "Cancel")->isRegisteredForShortcut(juce::KeyPress(juce::KeyPress::escapeKey)));
    press(*dialog, "Cancel");
    EXPECT_TRUE(presetFile("Drop").existsAsFile());
    EXPECT_EQ(processor.getCurrentPresetName(), "Drop");

    clickButton(P::deleteButton(*editor));
    dialog = openAlert();
    ASSERT_NE(dialog, nullptr);
    press(*dialog, "Delete");
    EXPECT_EQ(openAlert(), nullptr);
    EXPECT_FALSE(presetFile("Drop").exists());
    EXPECT_TRUE(presetFile("Keep").existsAsFile());
    // Deleting the loaded preset also clears the processor's preset name.
    EXPECT_EQ(processor.getCurrentPresetName(), "");
    EXPECT_EQ(listed(), std::vector<juce::String>{"Keep"});
    EXPECT_EQ(box().getSelectedId(), 0);
    EXPECT_FALSE(P::deleteButton(*editor).isEnabled());
    // Next stays on because Keep remains.
    EXPECT_TRUE(P::nextButton(*editor).isEnabled());

    // With nothing selected DELETE asks nothing; the bare file's name names no file to delete.
    clickButton(P::deleteButton(*editor));
    EXPECT_EQ(openAlert(), nullptr);
    closeEditor();
    // The bare file's name has the extension added again, so Delete asks but removes nothing and
    // only clears the selection.
    writeFile(presetFolder().getChildFile(".qdtalpreset"), presetBlob(100.0f, "bare"));
    processor.setCurrentPresetName(".qdtalpreset");
    openEditor();
    ASSERT_EQ(box().getText(), ".qdtalpreset");
    clickButton(P::deleteButton(*editor));
    dialog = openAlert();
    ASSERT_NE(dialog, nullptr);
    press(*dialog, "Delete");
    EXPECT_TRUE(presetFolder().getChildFile(".qdtalpreset").existsAsFile());
    EXPECT_EQ(listed(), (std::vector<juce::String>{".qdtalpreset", "Keep"}));
    EXPECT_EQ(box().getSelectedId(), 0);
}

TEST_F(PresetBrowser, PreviousAndNextWrapAroundAndLoadAtOnce)
{
    // A, B and C hold cutoffs of 1000, 2000 and 3000 Hz.
    writePresets({"A", "B", "C"}, 1000.0f);

    struct Case
    {
        const char* selected; // "" for no selection
        int direction;
        const char* expected;
    };
    // With no selection, next goes to the first preset and previous to the last; both ends wrap.
    const Case cases[] = {
        {"", +1, "A"}, {"", -1, "C"}, {"A", -1, "C"}, {"C", +1, "A"}, {"B", +1, "C"}, {"B", -1, "A"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.selected) + (c.direction > 0 ? " next" : " previous"));
        processor.setCurrentPresetName(c.selected);
        openEditor();
        clickButton(c.direction > 0 ? P::nextButton(*editor) : P::previousButton(*editor));
        EXPECT_EQ(box().getText(), c.expected);
        EXPECT_EQ(processor.getCurrentPresetName(), c.expected);
        // The first letter gives the cutoff, e.g. "C" gives ('C' - 'A' + 1) times 1000 = 3000 Hz.
        EXPECT_FLOAT_EQ(processor.getFilterCutoff(), 1000.0f * (float)(c.expected[0] - 'A' + 1));
        closeEditor();
    }

    // A single preset already selected is no change: nothing loads again.
    ASSERT_TRUE(presetFile("B").deleteFile() && presetFile("C").deleteFile());
    processor.setCurrentPresetName("A");
    // 7777 Hz is in no file, so any reload would show.
    processor.setParameterById("filter_cutoff", 7777.0f);
    openEditor();
    for (auto* button : {&P::nextButton(*editor), &P::previousButton(*editor)})
    {
        clickButton(*button);
        EXPECT_EQ(box().getText(), "A");
        EXPECT_FLOAT_EQ(processor.getFilterCutoff(), 7777.0f);
    }
}

TEST_F(PresetBrowser, ClosingTheWindowWithADialogOpenSavesAndDeletesNothing)
{
    writePresets({"Keep"});
    // A listing of the whole scratch tree, compared at the end.
    const auto before = filesBelow(folders.root);
    const auto keepBytes = bytesOf(presetFile("Keep"));

    struct Case
    {
        const char* what;
        bool deleteDialog;
        bool answeredAsTheWindowCloses; // the answer is on its way when the window goes
    };
    const Case cases[] = {
        {"Save As left open", false, false},
        {"Save As answered", false, true},
        {"delete left open", true, false},
        {"delete answered", true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        processor.setCurrentPresetName("Keep");
        openEditor();
        clickButton(c.deleteDialog ? P::deleteButton(*editor) : P::saveAsButton(*editor));
        auto* dialog = openAlert();
        ASSERT_NE(dialog, nullptr);
        if (!c.deleteDialog)
            dialog->getTextEditor("name")->setText("New");
        if (c.answeredAsTheWindowCloses)
            dialog->exitModalState(1);
        closeEditor();
        EXPECT_EQ(openAlert(), nullptr);
        EXPECT_EQ(bytesOf(presetFile("Keep")), keepBytes);
        EXPECT_FALSE(presetFile("New").exists());
        EXPECT_EQ(processor.getCurrentPresetName(), "Keep");
    }
    auto after = filesBelow(folders.root);
    // A settings file written when the window closes is allowed; every other file must be as
    // before.
    after.erase(std::remove(after.begin(), after.end(), "AppData/QUELDRAVE/TALVORN/UI Settings.xml"),
                after.end());
    EXPECT_EQ(after, before);
}

TEST_F(PresetBrowser, AReplacedSaveAsDialogsLateAnswerLeavesTheNewOneOpen)
{
    openEditor();
    P::showSavePresetAsDialog(*editor);
    // A second call replaces the first dialog, whose cancellation is posted and arrives only here.
    P::showSavePresetAsDialog(*editor);
    deliverMessages(); // the first dialog's cancellation arrives
    auto* dialog = P::saveAsDialog(*editor);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(openAlert(), dialog);
    dialog->getTextEditor("name")->setText("Second");
    // The first dialog's late answer must not close or clear the second.
    press(*dialog, "Save As");
    EXPECT_TRUE(presetFile("Second").existsAsFile());
    EXPECT_EQ(openAlert(), nullptr);
}

#if JUCE_LINUX
// Lets the process write no file beyond a size, as a full disk would stop the write half-way.
class ScopedFileSizeLimit
{
public:
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
    // process; the previous handler is kept for the destructor.
    explicit ScopedFileSizeLimit(rlim_t bytes) : previousHandler(std::signal(SIGXFSZ, SIG_IGN))
    {
        // Only the soft limit changes. The hard limit stays, so the destructor can raise the soft
        // limit back.
        getrlimit(RLIMIT_FSIZE, &previous);
        auto limit = previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }

    ~ScopedFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    rlimit previous{};
    void (*previousHandler)(int);
};

TEST_F(PresetBrowser, AFailedSaveLeavesThePreviousFileAsItWas)
{
    openEditor();
    saveAs("Keep");
    const auto saved = bytesOf(presetFile("Keep"));
    // Over 400 bytes, so a 200-byte limit stops the rewrite part-way.
    ASSERT_GT(saved.getSize(), 400u);

    (editor.get()->*A::cutoffSlider).setValue(3300.0, juce::sendNotificationSync);
    {
        // The limit ends with this block, before the error box is closed, so later writes are not
        // limited.
        const ScopedFileSizeLimit diskFullAfter(200);
        clickButton(P::saveButton(*editor));
    }
    expectErrorBox("The preset could not be saved.");
    // The old bytes survive the failed write.
    EXPECT_EQ(bytesOf(presetFile("Keep")), saved);
    EXPECT_EQ(filesBelow(presetFolder()),
              (std::vector<juce::String>{marker().getFileName(), "Keep.qdtalpreset"}))
        << "no temporary file is left behind";
    // The failed save changes neither the preset name nor the selection.
    EXPECT_EQ(processor.getCurrentPresetName(), "Keep");
    EXPECT_EQ(box().getSelectedId(), 1);
}
#endif

TEST_F(PresetBrowser, WithoutADocumentsFolderNothingIsWrittenAndSavesFail)
{
    writeFile(legacyFolder().getChildFile("Old.qdtalpreset"), presetBlob(300.0f, "Old"));
    {
        // An empty documents folder stands for none, while application data stays available.
        const QDSpecialFolders::ScopedOverride noDocuments({}, folders.applicationData);
        openEditor();
        EXPECT_EQ(box().getNumItems(), 0);
        EXPECT_FALSE(P::nextButton(*editor).isEnabled());
        saveAs("Lost");
        expectErrorBox("The preset could not be saved.");
        // The processor takes the name even though the file could not be written.
        EXPECT_EQ(processor.getCurrentPresetName(), "Lost");
        closeEditor();
    }
    EXPECT_TRUE(filesBelow(folders.documents).empty());

    // Without an application-data folder the presets work, and the legacy copy waits for a run
    // that can see it.
    {
        // Without an application-data folder the marker is not written, so the next open with both
        // folders still copies Old.
        const QDSpecialFolders::ScopedOverride noApplicationData(folders.documents, {});
        openEditor();
        saveAs("Here");
        EXPECT_TRUE(presetFile("Here").existsAsFile());
        EXPECT_FALSE(marker().exists());
        closeEditor();
    }
    openEditor();
    EXPECT_EQ(listed(), (std::vector<juce::String>{"Here", "Old"}));
    EXPECT_TRUE(marker().existsAsFile());
}

TEST_F(PresetBrowser, AWindowsDeviceNameCannotBeSavedThere)
{
    struct Case
    {
        const char* fileName;
        bool device;
    };
    // Device names match regardless of case, extension, or blanks before the dot. COM and LPT need
    // a single digit, so COM10 is an ordinary name, as are CONSOLE, NULL and xCON.
    const Case cases[] = {
        {"CON.qdtalpreset", true},   {"con.qdtalpreset", true},      {"NUL", true},
        {"Aux .qdtalpreset", true},  {"COM1.qdtalpreset", true},     {"lpt9.qdtalpreset", true},
        {"COM\xc2\xb9.x", true},     {"CONSOLE.qdtalpreset", false}, {"COM10.qdtalpreset", false},
        {"NULL.qdtalpreset", false}, {"xCON.qdtalpreset", false},    {"COM.qdtalpreset", false},
        {"Bass.qdtalpreset", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(presetFiles::isWindowsDeviceName(juce::String::fromUTF8(c.fileName)), c.device)
            << c.fileName;

    openEditor();
    saveAs("CON");
#if JUCE_WINDOWS
    // Only on Windows is this name refused.
    expectErrorBox("The preset could not be saved.");
    EXPECT_EQ(filesBelow(presetFolder()), std::vector<juce::String>{marker().getFileName()});
#else
    // Elsewhere it is a name like any other.
    EXPECT_EQ(openAlert(), nullptr);
    EXPECT_TRUE(presetFile("CON").existsAsFile());
#endif
    // On every platform the processor takes the name.
    EXPECT_EQ(processor.getCurrentPresetName(), "CON");
}

TEST_F(PresetBrowser, ASavedPresetLoadsByteIdenticallyIntoAFreshInstance)
{
    openEditor();
    (editor.get()->*A::cutoffSlider).setValue(1234.0, juce::sendNotificationSync);
    (editor.get()->*A::vcaDecaySlider).setValue(2.5, juce::sendNotificationSync);
    (editor.get()->*A::seq1StepSliders)[2].setValue(0.5, juce::sendNotificationSync);
    (editor.get()->*A::patchSourceBoxes)[0].setSelectedId(17, juce::sendNotificationSync);
    // Knobs, a step slider and a patch box are changed through the editor before saving.
    saveAs("Night Drive");
    const auto file = bytesOf(presetFile("Night Drive"));

    Processor fresh;
    fresh.setStateInformation(file.getData(), (int)file.getSize());
    // Loading the file and saving again gives the same bytes, name included.
    EXPECT_EQ(stateOf(fresh), file);
    EXPECT_EQ(fresh.getCurrentPresetName(), "Night Drive");
}
} // namespace
