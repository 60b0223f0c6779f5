#include "editor/UiSettings.h"

#include "platform/SpecialFolders.h"

#include <limits>

namespace
{
const char* const rootTag = "TALVORN_UI";
const char* const widthAttribute = "editorWidth";

// Reads the text the way the C library's atoi does (leading blanks, a sign, then digits up to the
// first other character; no digits read as 0), saturating instead of overflowing.
int leadingInteger(const juce::String& text)
{
    auto p = text.getCharPointer();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r')
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    juce::int64 magnitude = 0;
    constexpr juce::int64 limit = std::numeric_limits<int>::max();
    for (; *p >= '0' && *p <= '9'; ++p)
        magnitude = juce::jmin(limit + 1, magnitude * 10 + (*p - '0'));

    return (int)juce::jlimit((juce::int64)std::numeric_limits<int>::min(), limit,
                             negative ? -magnitude : magnitude);
}
} // namespace

juce::File getUiSettingsFile()
{
    const auto base = QDSpecialFolders::getUserApplicationDataFolder();
    if (base.getFullPathName().isEmpty())
        return {};

    const auto folder = base.getChildFile("QUELDRAVE").getChildFile("TALVORN");
    folder.createDirectory();
    return folder.getChildFile("UI Settings.xml");
}

int loadEditorWidth()
{
    const auto file = getUiSettingsFile();
    if (file.getFullPathName().isEmpty() || !file.existsAsFile())
        return defaultEditorWidth;

    const auto root = juce::XmlDocument::parse(file);
    if (root == nullptr || !root->getTagName().equalsIgnoreCase(rootTag))
        return defaultEditorWidth;

    const int width = root->hasAttribute(widthAttribute)
                          ? leadingInteger(root->getStringAttribute(widthAttribute))
                          : defaultEditorWidth;
    return juce::jlimit(minimumEditorWidth, maximumEditorWidth, width);
}

void saveEditorWidth(int width)
{
    juce::XmlElement root(rootTag);
    root.setAttribute(widthAttribute, juce::jlimit(minimumEditorWidth, maximumEditorWidth, width));

    // A folder in the file's place belongs to the user: leave it.
    const auto file = getUiSettingsFile();
    if (file.getFullPathName().isEmpty() || file.isDirectory())
        return;

    root.writeTo(file);
}
