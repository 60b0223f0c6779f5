/*
 * Tests the editor window. It checks the opening size taken from stored settings, the resize
 * limits, uniform scaling of one design-sized content component, remembering the width on close,
 * the logo and title pictures, the link from the logo, the embedded font, and sampled pixels of
 * rendered snapshots. Each test gets fresh folders and a fresh processor from the fixture. The
 * helpers recompute the design geometry, 1540 by 1206 with a 76-high header band, so that expected
 * pixels can be placed at any window size.
 */
#include "EditorTestSupport.h"
#include "editor/PluginEditor.h"
#include "editor/UiSettings.h"
#include "platform/WebBrowser.h"

#include <functional>
#include <memory>

namespace
{
// Body coordinates used in the comments below equal design y minus headerHeight.
constexpr int designWidth = 1540, designHeight = 1206, headerHeight = 76;

// folders is declared before processor, so the folder override exists before the processor is
// built and outlives it.
class EditorWindow : public ::testing::Test
{
protected:
    // Each call builds a new editor. Its destruction is what stores the width.
    std::unique_ptr<juce::AudioProcessorEditor> openEditor()
    {
        return std::unique_ptr<juce::AudioProcessorEditor>(processor.createEditor());
    }

    ScopedTestFolders folders;
    QDVostrelAudioProcessor processor;
};

// For example, 847 wide gives 847 * 1206 / 1540 = 663.28, which rounds to 663.
int heightForWidth(int width)
{
    return juce::roundToInt((float)width * (float)designHeight / (float)designWidth);
}

// The smaller ratio keeps the content inside the window. At 847 by 663 the width gives 0.55 and
// the height gives about 0.5498, so the height decides.
float scaleFor(int width, int height)
{
    return juce::jmin((float)height / (float)designHeight, (float)width / (float)designWidth);
}

// The content is found by its unscaled design size, because its transform does the scaling while
// its bounds stay fixed. Returns null when no child has that size.
juce::Component* contentOf(juce::AudioProcessorEditor& editor)
{
    for (auto* child : editor.getChildren())
        if (child->getWidth() == designWidth && child->getHeight() == designHeight)
            return child;
    return nullptr;
}

// Collects only direct children of the content that are ImageComponents, in child order.
std::vector<juce::ImageComponent*> picturesOf(juce::AudioProcessorEditor& editor)
{
    std::vector<juce::ImageComponent*> pictures;
    if (auto* content = contentOf(editor))
        for (auto* child : content->getChildren())
            if (auto* picture = dynamic_cast<juce::ImageComponent*>(child))
                pictures.push_back(picture);
    return pictures;
}

// Whether a speck or scan line of the two textures reaches into the window pixel (px, py).
bool textureTouches(int px, int py, int width, int height)
{
    const juce::Rectangle<float> pixel((float)px, (float)py, 1.0f, 1.0f);
    // 700 specks of 2 by 1 in window pixels. For example, i = 1 lands at (84 mod width, 54 mod
    // height).
    for (int i = 0; i < 700; ++i)
        if (pixel.intersects(juce::Rectangle<float>((float)((i * (11 * i + 73)) % width),
                                                    (float)((i * (7 * i + 47)) % height), 2.0f, 1.0f)))
            return true;
    // Every fifth window row counts as touched without any hit test.
    if (py % 5 == 0)
        return true;

    const float s = scaleFor(width, height);
    // Maps a design rectangle below the header into window pixels: it is shifted down by 76 and
    // then scaled.
    const auto inWindow = [s](float x, float y, float w, float h)
    { return juce::Rectangle<float>(x, y + 76.0f, w, h) * s; };
    // 900 specks, 1 to 4 units wide, over the 1540 by 1130 area below the header. 1130 is 1206
    // minus 76.
    for (int i = 0; i < 900; ++i)
        if (pixel.intersects(inWindow((float)((i * (11 * i + 73)) % 1540), (float)((i * (7 * i + 47)) % 1130),
                                      (float)((13 * i) % 4 + 1), 1.0f)))
            return true;
    // Horizontal lines every 5 design units, each 1 unit high.
    for (int y = 0; y < 1130; y += 5)
        if (pixel.intersects(inWindow(0.0f, (float)y, 1540.0f, 1.0f)))
            return true;
    return false;
}

juce::Colour headerShadeAt(float designY)
{
    return juce::ColourGradient(juce::Colour(0xff191b1d), 0.0f, 0.0f, juce::Colour(0xff070809), 0.0f, 76.0f,
                                false)
        .getColourAtPosition(designY / 76.0f);
}

// The inner face of the SEQ 1 panel (body 16, 459, 1148 x 235), lit from its top-left corner.
juce::Colour seq1FaceAt(juce::Point<float> design)
{
    // The corners sit 7 inside the body, so 23 = 16 + 7, 466 = 459 + 7, 1134 = 1148 - 14 and 221 =
    // 235 - 14, with 76 added for the header.
    const juce::Point<float> from(23.0f, 466.0f + 76.0f), to(23.0f + 1134.0f, 466.0f + 76.0f + 221.0f);
    const auto along = to - from;
    // Projecting onto the diagonal gives 0 at the top-left corner and 1 at the bottom-right, so
    // points on any line perpendicular to the diagonal share a colour.
    const float position = (design - from).getDotProduct(along) / along.getDotProduct(along);
    return juce::ColourGradient(juce::Colour(0xff232425), from, juce::Colour(0xff141516), to, false)
        .getColourAtPosition(position);
}
} // namespace

TEST_F(EditorWindow, OpensAtTheStoredWidthAndTheDesignRatio)
{
    const struct
    {
        const char* stored;
        int width;
    } cases[] = {{nullptr, 847}, {"1200", 1200}, {"770", 770}, {"3080", 3080}, {"5000", 3080}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored != nullptr ? c.stored : "no settings file");
        // Deleted each round so the previous case's file cannot affect this one.
        folders.settingsFile().deleteFile();
        if (c.stored != nullptr)
            folders.writeSettings("<TALVORN_UI editorWidth=\"" + juce::String(c.stored) + "\"/>");

        const auto editor = openEditor();
        EXPECT_EQ(editor->getWidth(), c.width);
        EXPECT_EQ(editor->getHeight(), heightForWidth(c.width));
    }
    EXPECT_EQ(heightForWidth(847), 663);
    EXPECT_EQ(heightForWidth(1200), 940);
}

TEST_F(EditorWindow, ResizableWithinLimitsAtTheFixedAspectRatio)
{
    const auto editor = openEditor();
    EXPECT_TRUE(editor->isResizable());
    EXPECT_TRUE(editor->isOpaque());

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE(constrainer, nullptr);
    EXPECT_EQ(constrainer->getMinimumWidth(), 770);
    // 603 is exactly 770 * 1206 / 1540, and 2412 is twice 1206.
    EXPECT_EQ(constrainer->getMinimumHeight(), 603);
    EXPECT_EQ(constrainer->getMaximumWidth(), 3080);
    EXPECT_EQ(constrainer->getMaximumHeight(), 2412);
    EXPECT_DOUBLE_EQ(constrainer->getFixedAspectRatio(), 1540.0 / 1206.0);

    // Both limits lie exactly on the design ratio.
    EXPECT_EQ(heightForWidth(770), 603);
    EXPECT_EQ(heightForWidth(3080), 2412);

    // JUCE's corner handle stays a child of the editor, unscaled, in front of the content.
    const auto& children = editor->getChildren();
    ASSERT_FALSE(children.isEmpty());
    EXPECT_NE(dynamic_cast<juce::ResizableCornerComponent*>(children.getLast()), nullptr);
    // An identity transform means the handle keeps its pixel size while the content around it
    // scales.
    EXPECT_TRUE(children.getLast()->getTransform().isIdentity());
}

TEST_F(EditorWindow, ContentIsScaledAsAWholeToTheWindow)
{
    const auto editor = openEditor();
    const struct
    {
        int width, height;
    } sizes[] = {{847, 663}, {1540, 1206}, {3080, 2412}, {1200, 940}};

    for (const auto& size : sizes)
    {
        SCOPED_TRACE(juce::String(size.width) + " x " + juce::String(size.height));
        editor->setSize(size.width, size.height);
        auto* content = contentOf(*editor);
        ASSERT_NE(content, nullptr);
        // Only the transform changes with the window; the content's bounds stay at design size.
        EXPECT_EQ(content->getBounds(), juce::Rectangle<int>(0, 0, designWidth, designHeight));
        const float s = scaleFor(size.width, size.height);
        const auto expected = juce::AffineTransform::scale(s);
        // Only the scale terms are compared; translation is not checked.
        EXPECT_FLOAT_EQ(content->getTransform().mat00, expected.mat00);
        EXPECT_FLOAT_EQ(content->getTransform().mat11, expected.mat11);
        bool takesClicks = true, childrenTakeClicks = false;
        // The content ignores clicks itself but still passes them to its children.
        content->getInterceptsMouseClicks(takesClicks, childrenTakeClicks);
        EXPECT_FALSE(takesClicks);
        EXPECT_TRUE(childrenTakeClicks);
    }
}

TEST_F(EditorWindow, ClosingRemembersTheWidth)
{
    const struct
    {
        int width, height, remembered;
    } cases[] = {{1200, 940, 1200}, {3000, 2349, 3000}, {770, 603, 770}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width);
        // The temporary editor is destroyed at the end of this statement, so the width is saved
        // before loadEditorWidth reads it. For example, 3000 gives a height of 3000 * 1206 / 1540
        // = 2349.35, which rounds to 2349.
        openEditor()->setSize(c.width, c.height);
        EXPECT_EQ(loadEditorWidth(), c.remembered);

        const auto reopened = openEditor();
        EXPECT_EQ(reopened->getWidth(), c.remembered);
        EXPECT_EQ(reopened->getHeight(), heightForWidth(c.remembered));
    }
}

TEST_F(EditorWindow, PicturesAreDecodedAndLieInFrontOfEveryControl)
{
    const auto editor = openEditor();
    const auto pictures = picturesOf(*editor);
    ASSERT_EQ(pictures.size(), 2u);
    auto* logo = pictures[0];
    auto* title = pictures[1];

    auto* content = contentOf(*editor);
    const auto& layers = content->getChildren();
    // The title is the last child and the logo the one before it, so both are drawn over every
    // control.
    EXPECT_EQ(layers.getLast(), title);
    EXPECT_EQ(layers[layers.size() - 2], logo);

    const struct
    {
        juce::ImageComponent* picture;
        int width, height;
        juce::Rectangle<int> bounds;
        bool takesClicks;
    } expected[] = {{logo, 640, 123, {18, 16, 205, 42}, true},
                    {title, 417, 260, {159, -31, 1222, 138}, false}};

    for (const auto& e : expected)
    {
        const auto image = e.picture->getImage();
        EXPECT_EQ(image.getWidth(), e.width);
        EXPECT_EQ(image.getHeight(), e.height);
        EXPECT_TRUE(image.hasAlphaChannel());
        EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0) << "transparent background";
        EXPECT_EQ(e.picture->getBounds(), e.bounds);
        EXPECT_TRUE(e.picture->getImagePlacement() ==
                    juce::RectanglePlacement(juce::RectanglePlacement::centred));
        bool takesClicks = false, childrenTakeClicks = false;
        e.picture->getInterceptsMouseClicks(takesClicks, childrenTakeClicks);
        EXPECT_EQ(takesClicks, e.takesClicks);
    }
    EXPECT_EQ(logo->getTooltip(), "queldrave.example");
    // The tooltip must equal the domain part of makerWebAddress.
    EXPECT_EQ(juce::URL(QDVostrelAudioProcessorEditor::makerWebAddress).getDomain(), logo->getTooltip());
}

TEST_F(EditorWindow, ReleasingAPressOnTheLogoOpensTheMakersSite)
{
    juce::StringArray opened;
    // For its scope, the launcher only records each URL instead of opening a browser.
    const QDWebBrowser::ScopedLauncher launcher([&](const juce::URL& url)
                                                { opened.add(url.toString(false)); });

    const auto editor = openEditor();
    auto* logo = picturesOf(*editor).at(0);
    auto* title = picturesOf(*editor).at(1);
    const juce::Point<float> onLogo(100.0f, 20.0f);

    const struct
    {
        const char* name;
        juce::Component* component;
        juce::Point<float> release;
        juce::ModifierKeys button;
        bool opens;
    } cases[] = {
        {"left click", logo, onLogo, juce::ModifierKeys::leftButtonModifier, true},
        {"right click", logo, onLogo, juce::ModifierKeys::rightButtonModifier, true},
        {"released far off the logo", logo, {900.0f, 600.0f}, juce::ModifierKeys::leftButtonModifier, true},
        {"the title artwork", title, onLogo, juce::ModifierKeys::leftButtonModifier, false},
        {"the editor's own background", editor.get(), onLogo, juce::ModifierKeys::leftButtonModifier, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        opened.clear();
        // Each event goes straight to the editor's mouseUp, so the editor must decide by the
        // event's source component. The cases show that the button and the release point do not
        // matter.
        editor->mouseUp(mouseEventAt(*c.component, c.release, onLogo, c.button));
        if (c.opens)
            EXPECT_EQ(opened, juce::StringArray(QDVostrelAudioProcessorEditor::makerWebAddress));
        else
            EXPECT_TRUE(opened.isEmpty());
    }
}

TEST_F(EditorWindow, EditorTextUsesTheEmbeddedFaceAndLeavesJucesDefaultAlone)
{
    const auto editor = openEditor();
    juce::Label caption;
    // The captions name no typeface, so the editor's look and feel has to supply the face while
    // keeping the height and the bold flag.
    caption.setFont(juce::Font(10.5f));
    juce::Label boldCaption;
    boldCaption.setFont(juce::Font(15.0f, juce::Font::bold));

    const auto regular = editor->getLookAndFeel().getLabelFont(caption);
    const auto bold = editor->getLookAndFeel().getLabelFont(boldCaption);
    EXPECT_EQ(regular.getTypefaceName(), "DejaVu Sans");
    EXPECT_FALSE(regular.isBold());
    EXPECT_FLOAT_EQ(regular.getHeight(), 10.5f);
    EXPECT_EQ(bold.getTypefaceName(), "DejaVu Sans");
    EXPECT_TRUE(bold.isBold());
    EXPECT_FLOAT_EQ(bold.getHeight(), 15.0f);

    // The editor uses its own look-and-feel instance, and JUCE's default one still reports the
    // system sans-serif face.
    auto& jucesDefault = juce::LookAndFeel::getDefaultLookAndFeel();
    EXPECT_NE(&editor->getLookAndFeel(), &jucesDefault);
    EXPECT_EQ(jucesDefault.getLabelFont(caption).getTypefaceName(),
              juce::Font::getDefaultSansSerifFontName());
}

TEST_F(EditorWindow, SnapshotsShowEveryPaintedLayer)
{
    const struct
    {
        int width, height;
        const char* file;
    } sizes[] = {{1540, 1206, "editor-1540x1206.png"}, {847, 663, "editor-847x663.png"}};

    const auto editor = openEditor();
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(size.file);
        editor->setSize(size.width, size.height);
        // Rendered at scale 1, so one snapshot pixel is one window pixel.
        const auto snapshot = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
        // Saved before the size check, so the picture is kept even when that check fails.
        saveSnapshot(snapshot, size.file);
        ASSERT_EQ(snapshot.getWidth(), size.width);

        const float s = scaleFor(size.width, size.height);
        // pixelOf floors a design point to its window pixel, and designCentreOf maps the centre of
        // a pixel back into design units.
        const auto pixelOf = [s](float designX, float designY)
        { return juce::Point<int>((int)std::floor(designX * s), (int)std::floor(designY * s)); };
        const auto designCentreOf = [s](juce::Point<int> pixel)
        { return juce::Point<float>(((float)pixel.x + 0.5f) / s, ((float)pixel.y + 0.5f) / s); };

        // The bare window colour, left of the panels wherever no texture lies.
        int bareRow = pixelOf(0.0f, 600.0f).y;
        const int bareColumn = pixelOf(5.0f, 0.0f).x;
        // Starting at design y 600 and design x 5, the row moves down until no texture can reach
        // the pixel.
        while (textureTouches(bareColumn, bareRow, size.width, size.height))
            ++bareRow;
        EXPECT_COLOUR_NEAR(snapshot.getPixelAt(bareColumn, bareRow), juce::Colour(0xff0b0c0d), 0);

        // A panel face, right of the last SEQ 1 step column.
        const auto face = pixelOf(1150.5f, 676.5f);
        // The expected colour comes from the gradient at the exact design point that the pixel's
        // centre covers.
        EXPECT_COLOUR_NEAR(snapshot.getPixelAt(face.x, face.y), seq1FaceAt(designCentreOf(face)), 2);

        // The head of the SEQ 1 panel's top-right screw, at body (1153, 470), and its darker slot.
        const auto head = pixelOf(1152.5f, 544.5f);
        EXPECT_COLOUR_NEAR(snapshot.getPixelAt(head.x, head.y), juce::Colour(0xff525352), 4);
        // At 1540 by 1206 both ratios are exactly 1, so this float comparison picks out only the
        // full-size case.
        if (s == 1.0f)
        {
            EXPECT_LT(snapshot.getPixelAt(1153, 545).getBrightness(),
                      snapshot.getPixelAt(1153, 544).getBrightness() - 0.04f);
        }

        // The accent line along the bottom row of the header band, from x 18 to 1522.
        const auto accentRow = pixelOf(400.0f, 75.5f);
        const auto accent = snapshot.getPixelAt(accentRow.x, accentRow.y);
        const auto above = snapshot.getPixelAt(accentRow.x, accentRow.y - 1);
        if (s == 1.0f)
        {
            // The expected line pixel is the header shade with the line colour alpha-blended over
            // it.
            const auto lineOver = [](juce::Colour c) { return c.overlaidWith(juce::Colour(0x380bc7fb)); };
            EXPECT_COLOUR_NEAR(accent, lineOver(headerShadeAt(75.5f)), 2);
            EXPECT_COLOUR_NEAR(above, headerShadeAt(74.5f), 2);
            // x 10 lies before the line starts, so only the header shade shows there.
            EXPECT_COLOUR_NEAR(snapshot.getPixelAt(10, 75), headerShadeAt(75.5f), 2)
                << "the line starts at x 18";
        }
        else
        {
            // The line covers part of a window row there: clearly bluer than the band above it.
            EXPECT_GE((int)accent.getBlue() - (int)accent.getRed(), 20);
            EXPECT_LE((int)above.getBlue() - (int)above.getRed(), 5);
        }

        // Section titles in the title colour: "OSC 1" at body (32, 62, 100, 20).
        int titlePixels = 0;
        for (int y = pixelOf(0.0f, 62.0f + headerHeight).y; y < pixelOf(0.0f, 82.0f + headerHeight).y; ++y)
            for (int x = pixelOf(32.0f, 0.0f).x; x < pixelOf(132.0f, 0.0f).x; ++x)
                titlePixels +=
                    largestChannelDifference(snapshot.getPixelAt(x, y), juce::Colour(0xffdad8cf)) < 40;
        // The threshold scales with area. At s = 1 it needs more than 20 pixels; at 847 by 663,
        // with s about 0.5498, it needs more than (int)6.05 = 6.
        EXPECT_GT(titlePixels, (int)(20.0f * s * s));
    }
}
