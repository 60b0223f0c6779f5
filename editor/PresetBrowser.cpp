#include "editor/PresetBrowser.h"

#include "editor/PluginEditor.h"
#include "platform/SpecialFolders.h"

#include <algorithm>

// The preset bar: a list of the preset files in the user's Documents folder, loading, saving,
// stepping and deleting them. Everything runs on the message thread and does its file work at once;
// the two dialogs answer later through their modal callbacks.

namespace
{
using Editor = QDVostrelAudioProcessorEditor;

const char* const migrationMarkerName = ".talvorn_legacy_presets_migrated_v1";
const char* const migrationMarkerText = "TALVORN legacy preset migration completed.\n";

// A file in the folder, by its whole name, joined as text.
juce::File childByName(const juce::File& folder, const juce::String& fileName)
{
    if (folder.getFullPathName().isEmpty())
        return {};
    return juce::File(folder.getFullPathName() + juce::File::getSeparatorString() + fileName);
}

// Preset files are matched ignoring case, as Windows matches file names.
bool isPresetFileName(const juce::String& fileName)
{
    return fileName.matchesWildcard(juce::String("*") + presetFiles::extension, true);
}

// The preset files directly in the folder (hidden ones too), in the order the listing gives them.
juce::Array<juce::File> listPresetFiles(const juce::File& folder)
{
    juce::Array<juce::File> presets;
    if (folder.getFullPathName().isEmpty() || !folder.isDirectory())
        return presets;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*"))
        if (isPresetFileName(file.getFileName()))
            presets.add(file);
    return presets;
}

// Writes the bytes into a temporary file beside the target and only then moves it over the target,
// so a write that fails half-way (a full disk) leaves the previous file as it was.
bool replaceFileWith(const juce::File& target, const juce::MemoryBlock& bytes)
{
    if (target.getFullPathName().isEmpty())
        return false;
#if JUCE_WINDOWS
    if (presetFiles::isWindowsDeviceName(target.getFileName()))
        return false;
#endif

    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    {
        // Unbuffered, so that a short write is reported by write itself; flush then syncs to disk.
        juce::FileOutputStream stream(temporary.getFile(), 0);
        if (!stream.openedOk() || !stream.write(bytes.getData(), bytes.getSize()))
            return false;
        stream.flush();
        if (stream.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

// Brings over the presets of the earlier product once. A name the user already has is never
// overwritten, and nothing in the legacy folder is moved or deleted.
void copyLegacyPresets(const juce::File& legacyFolder, const juce::File& presetFolder)
{
    if (!legacyFolder.isDirectory())
        return;
    for (const auto& legacyFile : legacyFolder.findChildFiles(juce::File::findFiles, false, "*"))
    {
        if (!isPresetFileName(legacyFile.getFileName()))
            continue;
        const auto target = childByName(presetFolder, legacyFile.getFileName());
        juce::MemoryBlock bytes;
        if (!target.exists() && legacyFile.loadFileAsData(bytes))
            replaceFileWith(target, bytes);
    }
}

// Opens a dialog held by the editor. Its answer reaches the handler only while the editor and that
// very dialog still exist: a dialog closed with the window, or replaced by a newer one, does nothing.
void enterDialogModalState(Editor& editor, std::unique_ptr<juce::AlertWindow> Editor::*dialog,
                           void (Editor::*handleResult)(int))
{
    auto& window = *(editor.*dialog);
    window.enterModalState(true,
                           juce::ModalCallbackFunction::create(
                               [editorRef = juce::Component::SafePointer<Editor>(&editor),
                                windowRef = juce::Component::SafePointer<juce::AlertWindow>(&window), dialog,
                                handleResult](int result)
                               {
                                   if (editorRef == nullptr || windowRef == nullptr)
                                       return;
                                   auto& owner = *editorRef.getComponent();
                                   if ((owner.*dialog).get() == windowRef.getComponent())
                                       (owner.*handleResult)(result);
                               }),
                           false);
}
} // namespace

juce::File presetFiles::fileFor(const juce::File& folder, const juce::String& presetName)
{
    return childByName(folder, presetName + extension);
}

juce::String presetFiles::presetNameOf(const juce::File& file)
{
    const auto path = file.getFullPathName();
    const auto fileName = path.substring(path.lastIndexOfChar(juce::File::getSeparatorChar()) + 1);
    const auto withoutExtension = fileName.upToLastOccurrenceOf(".", false, false);
    return withoutExtension.isNotEmpty() ? withoutExtension : fileName;
}

bool presetFiles::isWindowsDeviceName(const juce::String& fileName)
{
    // Windows looks at the name before the first full stop, trailing blanks ignored.
    const auto stem = fileName.upToFirstOccurrenceOf(".", false, false).trimCharactersAtEnd(" ");
    for (const char* device : {"CON", "PRN", "AUX", "NUL"})
        if (stem.equalsIgnoreCase(device))
            return true;

    // COM and LPT followed by one digit, the superscripts 1 to 3 included.
    const juce::String portNumbers = juce::String::fromUTF8("0123456789\xc2\xb9\xc2\xb2\xc2\xb3");
    return stem.length() == 4 && (stem.startsWithIgnoreCase("COM") || stem.startsWithIgnoreCase("LPT")) &&
           portNumbers.containsChar(stem[3]);
}

void QDVostrelAudioProcessorEditor::connectPresetBarCallbacks()
{
    userPresetBox.onChange = [this] { loadSelectedUserPreset(); };
    previousPresetButton.onClick = [this] { stepUserPreset(-1); };
    nextPresetButton.onClick = [this] { stepUserPreset(1); };
    // SAVE overwrites the selected preset without asking; with none selected it asks for a name.
    savePresetButton.onClick = [this]
    {
        if (userPresetBox.getSelectedId() > 0)
            saveUserPreset(userPresetBox.getText());
        else
            showSavePresetAsDialog();
    };
    saveAsPresetButton.onClick = [this] { showSavePresetAsDialog(); };
    deletePresetButton.onClick = [this] { showDeletePresetDialog(); };
}

juce::File QDVostrelAudioProcessorEditor::getPresetFolder()
{
    // Without a Documents folder there is nowhere to keep presets: every file operation is skipped.
    const auto documents = QDSpecialFolders::getUserDocumentsFolder();
    if (documents.getFullPathName().isEmpty())
        return {};

    const auto folder = documents.getChildFile("Queldrave").getChildFile("TALVORN").getChildFile("Presets");
    if (!folder.isDirectory())
        folder.createDirectory();

    // The marker says the legacy presets came over. Until it is written, every preset operation
    // tries again and copies only the names still missing. Without an application-data folder the
    // copy waits for a later run rather than being marked done.
    const auto marker = childByName(folder, migrationMarkerName);
    const auto applicationData = QDSpecialFolders::getUserApplicationDataFolder();
    if (!marker.existsAsFile() && applicationData.getFullPathName().isNotEmpty())
    {
        copyLegacyPresets(
            applicationData.getChildFile("QUELDRAVE").getChildFile("QDVostrel").getChildFile("Presets"),
            folder);
        marker.replaceWithText(migrationMarkerText, false, false, "\r\n");
    }
    return folder;
}

void QDVostrelAudioProcessorEditor::rescanUserPresets(const juce::String& nameToSelect)
{
    auto files = listPresetFiles(getPresetFolder());
    // By full path, each code point upper-cased: "a b" comes before "a" (a blank sorts before the
    // extension's full stop), and "a" before "Bass".
    std::stable_sort(files.begin(), files.end(),
                     [](const juce::File& a, const juce::File& b)
                     { return a.getFullPathName().compareIgnoreCase(b.getFullPathName()) < 0; });

    isRefreshingPresetList = true;
    userPresetBox.clear(juce::dontSendNotification);
    userPresetNames.clear();

    int idToSelect = 0;
    for (int k = 0; k < files.size(); ++k)
    {
        const auto name = presetFiles::presetNameOf(files.getReference(k));
        userPresetNames.add(name);
        userPresetBox.addItem(name, k + 1);
        if (name == nameToSelect)
            idToSelect = k + 1;
    }
    userPresetBox.setSelectedId(idToSelect, juce::dontSendNotification);
    isRefreshingPresetList = false;

    deletePresetButton.setEnabled(userPresetBox.getSelectedId() > 0);
    previousPresetButton.setEnabled(!userPresetNames.isEmpty());
    nextPresetButton.setEnabled(!userPresetNames.isEmpty());
}

void QDVostrelAudioProcessorEditor::loadSelectedUserPreset()
{
    if (isRefreshingPresetList)
        return;
    const int index = userPresetBox.getSelectedId() - 1;
    if (!juce::isPositiveAndBelow(index, userPresetNames.size()))
        return;

    // A file that is gone, unreadable or empty loads nothing and says nothing.
    const auto name = userPresetNames[index];
    juce::MemoryBlock bytes;
    if (!presetFiles::fileFor(getPresetFolder(), name).loadFileAsData(bytes) || bytes.isEmpty())
        return;

    processorRef.setStateInformation(bytes.getData(), (int)bytes.getSize());
    // The file's name wins over the one stored inside it, so a renamed file loads as what it is called.
    processorRef.setCurrentPresetName(name);
    refreshControlsFromProcessor();
    repaint();
    deletePresetButton.setEnabled(true);
}

juce::String QDVostrelAudioProcessorEditor::sanitisePresetName(const juce::String& name)
{
    // Windows refuses these characters in file names and drops trailing full stops and blanks.
    auto clean = name.trim().replaceCharacters("<>:\"/\\|?*", "_________");
    while (clean.endsWithChar('.') || clean.endsWithChar(' '))
        clean = clean.dropLastCharacters(1);
    return clean.substring(0, 80);
}

void QDVostrelAudioProcessorEditor::saveUserPreset(const juce::String& name)
{
    const auto clean = sanitisePresetName(name);
    if (clean.isEmpty())
    {
        showMessageBox(juce::MessageBoxIconType::WarningIcon, "TALVORN", "Please enter a valid preset name.");
        return;
    }

    // The name goes into the blob, so the file remembers what it was saved as.
    processorRef.setCurrentPresetName(clean);
    juce::MemoryBlock blob;
    processorRef.getStateInformation(blob);

    if (replaceFileWith(presetFiles::fileFor(getPresetFolder(), clean), blob))
        rescanUserPresets(clean);
    else
        showMessageBox(juce::MessageBoxIconType::WarningIcon, "TALVORN", "The preset could not be saved.");
}

void QDVostrelAudioProcessorEditor::showSavePresetAsDialog()
{
    saveAsDialog = std::make_unique<juce::AlertWindow>(
        "Save TALVORN Preset As", "Enter a name for this preset:", juce::MessageBoxIconType::NoIcon, nullptr);
    const bool hasSelection = userPresetBox.getSelectedId() > 0;
    saveAsDialog->addTextEditor("name", hasSelection ? userPresetBox.getText() + " Copy" : juce::String(),
                                "Preset Name:", false);
    saveAsDialog->addButton("Save As", 1, juce::KeyPress(juce::KeyPress::returnKey));
    saveAsDialog->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    styleAlertWindow(*saveAsDialog);
    enterDialogModalState(*this, &Editor::saveAsDialog, &Editor::handleSavePresetAsResult);
}

void QDVostrelAudioProcessorEditor::handleSavePresetAsResult(int result)
{
    if (saveAsDialog == nullptr)
        return;
    if (result == 1)
        saveUserPreset(saveAsDialog->getTextEditorContents("name"));
    saveAsDialog.reset();
}

void QDVostrelAudioProcessorEditor::showDeletePresetDialog()
{
    if (userPresetBox.getSelectedId() <= 0)
        return;

    deleteDialog = std::make_unique<juce::AlertWindow>("Delete TALVORN Preset",
                                                       "Delete preset \"" + userPresetBox.getText() + "\"?",
                                                       juce::MessageBoxIconType::WarningIcon, nullptr);
    // No shortcut on Delete: a stray Return must not delete anything.
    deleteDialog->addButton("Delete", 1);
    deleteDialog->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    styleAlertWindow(*deleteDialog);
    enterDialogModalState(*this, &Editor::deleteDialog, &Editor::handleDeletePresetResult);
}

void QDVostrelAudioProcessorEditor::handleDeletePresetResult(int result)
{
    if (deleteDialog == nullptr)
        return;
    if (result == 1)
        deleteSelectedUserPreset();
    deleteDialog.reset();
}

void QDVostrelAudioProcessorEditor::deleteSelectedUserPreset()
{
    const int index = userPresetBox.getSelectedId() - 1;
    if (!juce::isPositiveAndBelow(index, userPresetNames.size()))
        return;

    // A file that cannot be deleted simply stays in the list.
    presetFiles::fileFor(getPresetFolder(), userPresetNames[index]).deleteFile();
    processorRef.setCurrentPresetName({});
    rescanUserPresets({});
}

void QDVostrelAudioProcessorEditor::stepUserPreset(int direction)
{
    const int count = userPresetNames.size();
    if (count == 0)
        return;

    // Both ends wrap around; with nothing selected, next starts at the first and previous at the last.
    const int selectedId = userPresetBox.getSelectedId();
    int index;
    if (selectedId >= 1 && selectedId <= count)
        index = direction < 0 ? (selectedId - 2 + count) % count : selectedId % count;
    else
        index = direction < 0 ? count - 1 : 0;

    // Selecting with a synchronous notification loads the preset at once.
    userPresetBox.setSelectedId(index + 1, juce::sendNotificationSync);
}
