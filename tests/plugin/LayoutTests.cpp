/*
 * Opens the plugin editor without its timer and checks its layout. Every control sits at fixed
 * design coordinates, 76 px below the top for the header band, inside a content component that is
 * scaled as a whole to fit the window. The tests check that repeated layouts leave controls where
 * they were, that the window is held to the 1540 × 1206 design ratio, that the tooltip window
 * lives on the editor in unscaled pixels, and that snapshots show each control's own drawing where
 * it is placed. Private editor members are reached through QDEditorTestAccess member pointers, as
 * in editor.*Access::cutoffSlider.
 */
#include "EditorControlAccess.h"

#include <cmath>
#include <vector>

using Access = QDEditorTestAccess;

namespace
{
// The height of the header band, added to every body y coordinate in the layout tables below.
constexpr int header = 76;

// The content scale is the smaller of the two ratios to the 1540 × 1206 design. For 847 × 663 that
// is min(0.54975, 0.55) = 0.54975, so the height limits it.
float scaleFor(int width, int height)
{
    return juce::jmin((float)height / 1206.0f, (float)width / 1540.0f);
}

// The mean of the pixels whose centres lie in the area.
juce::Colour meanColour(const juce::Image& image, juce::Rectangle<float> area)
{
    double sum[4] = {};
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (area.contains((float)x + 0.5f, (float)y + 0.5f))
            {
                const auto c = image.getPixelAt(x, y);
                sum[0] += c.getRed();
                sum[1] += c.getGreen();
                sum[2] += c.getBlue();
                sum[3] += c.getAlpha();
                ++count;
            }
    if (count == 0)
        return {};
    const auto mean = [count](double total) { return (juce::uint8)juce::roundToInt(total / count); };
    return juce::Colour(mean(sum[0]), mean(sum[1]), mean(sum[2]), mean(sum[3]));
}

class Layout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor = openEditorWithoutTimer(processor);
        ASSERT_NE(editor, nullptr);
    }

    // The content is scaled by its transform, so its children keep their design bounds at every
    // window size.
    juce::Component& content() { return *editor.*Access::contentComponent; }

    // Finds the occurrence-th direct child label of the content with exactly this text, counting
    // from 0. When there is none, it records a failure and returns dummy so that the test can go
    // on; dummy's bounds then fail the comparison.
    juce::Label& caption(const juce::String& text, int occurrence = 0)
    {
        for (auto* child : content().getChildren())
            if (auto* label = dynamic_cast<juce::Label*>(child))
                if (label->getText() == text && occurrence-- == 0)
                    return *label;
        ADD_FAILURE() << "no caption " << text;
        return dummy;
    }

    // Bounds are gathered in child order, so comparing two of these vectors compares control by
    // control.
    std::vector<juce::Rectangle<int>> boundsOfEveryChild()
    {
        std::vector<juce::Rectangle<int>> bounds;
        for (auto* child : content().getChildren())
            bounds.push_back(child->getBounds());
        return bounds;
    }

    ScopedTestFolders folders;
    QDVostrelAudioProcessor processor;
    // The editor is declared after the processor, so it is destroyed before the processor it was
    // opened on.
    std::unique_ptr<QDVostrelAudioProcessorEditor> editor;
    juce::Label dummy;
};
} // namespace

TEST_F(Layout, ControlsSitAtTheirDesignPlacesAtEverySize)
{
    auto& e = *editor;
    // Body coordinates of the layout tables, then 76 px lower for the header band.
    const struct
    {
        const char* name;
        juce::Component& control;
        juce::Rectangle<int> body;
    } samples[] = {
        {"preset box", e.*Access::userPresetBox, {230, 7, 180, 25}},
        {"ROOT caption", caption("ROOT"), {772, 8, 38, 18}},
        {"SCALE box", e.*Access::scaleBox, {922, 7, 228, 25}},
        {"VCO1 wave caption", caption("WAVE"), {16 + 12, 159, 100, 15}},
        {"VCO1 wave box", e.*Access::vco1WaveBox, {16 + 12, 176, 104, 26}},
        {"VCO1 TUNE caption", caption("TUNE"), {16 + 107, 82, 86, 15}},
        {"VCO1 SUB2 DIV", e.*Access::vco1Sub2DivSlider, {16 + 351, 96, 86, 78}},
        {"VCO2 VCO VOL", e.*Access::vco2LevelSlider, {700 + 107, 208, 86, 78}},
        {"VCO2 SUB2 VOL caption", caption("SUB2 VOL", 1), {700 + 351, 194, 86, 15}},
        {"SYNC TO SEQ1", e.*Access::vco2FollowsSeq1Toggle, {712, 273, 110, 22}},
        {"tempo strip", e.*Access::tempoDragSlider, {510, 163, 160, 40}},
        {"tempo number", e.*Access::tempoValueLabel, {510, 163, 160, 40}},
        {"tempo down", e.*Access::tempoDownButton, {644, 175, 16, 16}},
        {"RHY CLOCK box", e.*Access::rhythmClockBox, {588, 253, 82, 24}},
        {"CUTOFF caption", caption("CUTOFF"), {127, 334, 86, 15}},
        {"CUTOFF", e.*Access::cutoffSlider, {127, 348, 86, 82}},
        {"DRIVE", e.*Access::driveSlider, {127 + 7 * 105, 348, 86, 82}},
        {"MASTER VOL", e.*Access::masterVolumeSlider, {127 + 8 * 105, 348, 86, 82}},
        {"SEQ1 active line", e.*Access::seq1ActiveLabel, {95, 459 + 10, 145, 22}},
        {"SEQ2 DIR box", e.*Access::seq2DirectionBox, {747, 704 + 10, 120, 22}},
        {"SEQ2 i", e.*Access::seq2InfoButton, {34, 704 + 68, 25, 25}},
        {"SEQ1 STEP 1", (e.*Access::seq1StepSliders)[0], {96 - 44, 459 + 108, 88, 88}},
        {"SEQ1 STEP 4 caption", caption("STEP 4"), {519 - 44, 459 + 39, 88, 16}},
        {"SEQ1 STEP 4 octave", (e.*Access::seq1OctaveLabels)[3], {519 - 22, 459 + 70, 44, 20}},
        {"SEQ2 STEP 8", (e.*Access::seq2StepSliders)[7], {1083 - 44, 704 + 108, 88, 88}},
        {"SEQ2 STEP 8 up", (e.*Access::seq2OctaveUpButtons)[7], {1083 - 11, 704 + 58, 22, 12}},
        {"SEQ2 STEP 8 down", (e.*Access::seq2OctaveDownButtons)[7], {1083 - 11, 704 + 91, 22, 12}},
        {"SEQ2 STEP 8 LED", (e.*Access::seq2StepLeds)[7], {1083 - 7, 704 + 207, 14, 14}},
        {"RHYTHM 1 caption", caption("RHYTHM 1"), {33, 978, 130, 15}},
        {"RHYTHM 8", (e.*Access::rhythmDivisionSliders)[7], {33 + 7 * 138, 992, 72, 72}},
        {"RHYTHM 8 OCT", (e.*Access::rhythmOctaveToggles)[7], {33 + 7 * 138 + 72, 1050, 58, 21}},
        {"RHYTHM 8 LED", (e.*Access::rhythmLeds)[7], {33 + 7 * 138 + 56, 1075, 20, 20}},
        {"patch title",
         caption("8 ROUTES   |   SOURCE -> DESTINATION   |   BIPOLAR AMOUNT"),
         {1174, 86, 350, 20}},
        {"route 1 source", (e.*Access::patchSourceBoxes)[0], {1189, 112, 320, 27}},
        {"route 8 amount", (e.*Access::patchAmountSliders)[7], {1189, 112 + 7 * 106 + 64, 320, 27}},
        {"LFO 2 LED", (e.*Access::lfoLeds)[1], {1245, 978 + 56 + 2, 12, 12}},
        {"LFO 2 wave", (e.*Access::lfoWaveBoxes)[1], {1335, 978 + 56 - 2, 174, 22}},
        {"LFO 2 rate", (e.*Access::lfoRateSliders)[1], {1189, 978 + 56 + 24, 320, 22}},
    };

    const struct
    {
        int width, height;
    } sizes[] = {{847, 663}, {1540, 1206}, {3080, 2412}, {770, 603}, {1200, 940}};
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(juce::String(size.width) + " x " + juce::String(size.height));
        e.setSize(size.width, size.height);
        ASSERT_EQ(e.getWidth(), size.width);
        const float s = scaleFor(size.width, size.height);
        for (const auto& sample : samples)
        {
            EXPECT_EQ(sample.control.getBounds(), sample.body.translated(0, header)) << sample.name;
            // In window pixels the whole design is scaled about the origin.
            const auto inWindow = e.getLocalArea(&sample.control, sample.control.getLocalBounds().toFloat());
            EXPECT_NEAR(inWindow.getX(), (float)sample.body.getX() * s, 1e-3f) << sample.name;
            // The header offset is added before scaling, since the whole design, header included,
            // is scaled about the origin.
            EXPECT_NEAR(inWindow.getY(), (float)(sample.body.getY() + header) * s, 1e-3f) << sample.name;
            EXPECT_NEAR(inWindow.getWidth(), (float)sample.body.getWidth() * s, 1e-3f) << sample.name;
        }
    }
}

TEST_F(Layout, RepeatedLayoutsLeaveEveryControlWhereItWas)
{
    editor->setSize(1540, 1206);
    const auto placed = boundsOfEveryChild();
    // Repeated resized calls, and resizes through several widths at the design ratio, must not
    // move any child, so the layout never builds on earlier offsets.
    for (int call = 0; call < 4; ++call)
        editor->resized();
    EXPECT_EQ(boundsOfEveryChild(), placed);

    for (const int width : {847, 3080, 1000, 1540})
        editor->setSize(width, juce::roundToInt((float)width * 1206.0f / 1540.0f));
    EXPECT_EQ(boundsOfEveryChild(), placed);

    // Only the controls move down: the content itself and the resize handle stay put.
    EXPECT_EQ(content().getBounds(), juce::Rectangle<int>(0, 0, 1540, 1206));
    // The resize handle is expected as the editor's last child, and it must sit at the editor's
    // bottom-right corner.
    auto* corner = dynamic_cast<juce::ResizableCornerComponent*>(editor->getChildren().getLast());
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->getBottom(), editor->getHeight());
    EXPECT_EQ(corner->getRight(), editor->getWidth());
}

TEST_F(Layout, WindowSizeIsHeldAtTheDesignRatio)
{
    const struct
    {
        int width, height, keptWidth, keptHeight;
    } cases[] = {
        {847, 663, 847, 663},     {1541, 1206, 1541, 1206}, // within a pixel: left alone
        {1542, 1206, 1540, 1206}, {849, 663, 847, 663},
        {848, 663, 848, 663},     {1000, 600, 766, 600}, // limited by the height
        {1540, 2000, 1540, 1206},                        // limited by the width
        {770, 603, 770, 603},     {3080, 2412, 3080, 2412},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.width) + " x " + juce::String(c.height));
        editor->setSize(c.width, c.height);
        EXPECT_EQ(editor->getWidth(), c.keptWidth);
        EXPECT_EQ(editor->getHeight(), c.keptHeight);

        // The nested layout scales the content to the corrected size.
        const float s = scaleFor(c.keptWidth, c.keptHeight);
        EXPECT_FLOAT_EQ(content().getTransform().mat00, s);
        EXPECT_FLOAT_EQ(content().getTransform().mat11, s);
        // The preset box sits at its body y of 7 plus the 76 px header, whatever the window size.
        EXPECT_EQ((*editor.*Access::userPresetBox).getBounds(), juce::Rectangle<int>(230, 83, 180, 25));
    }
    editor->setSize(1000, 600);
    // At 766 × 600 the width limits the scale: 766 / 1540 ≈ 0.497403 is below 600 / 1206 ≈
    // 0.497512, because the width was rounded down.
    EXPECT_NEAR(content().getTransform().mat00, 0.497403f, 1e-6f);

    // A window of no size is left as it is.
    editor->setSize(0, 0);
    EXPECT_EQ(editor->getWidth(), 0);
    EXPECT_EQ((*editor.*Access::userPresetBox).getBounds(), juce::Rectangle<int>(230, 83, 180, 25));
}

TEST_F(Layout, TooltipsShowInWindowPixels)
{
    juce::TooltipWindow* tooltips = nullptr;
    for (auto* child : editor->getChildren())
        if (auto* window = dynamic_cast<juce::TooltipWindow*>(child))
            tooltips = window;
    ASSERT_NE(tooltips, nullptr) << "the editor owns a tooltip window";
    EXPECT_FALSE(tooltips->isVisible());
    // The tooltip window is a child of the editor, not of the scaled content, so it is laid out in
    // the editor's own pixels.
    EXPECT_EQ(content().getIndexOfChildComponent(tooltips), -1);

    // Shown over a control, it sits at the pointer in the editor's unscaled pixels.
    editor->setSize(847, 663);
    auto& reset = *editor.*Access::resetAllButton;
    const auto pointer = editor->getLocalArea(&reset, reset.getLocalBounds()).getCentre();
    // The pointer is the middle of the reset button, taken in editor pixels and then turned into
    // screen coordinates for displayTip.
    tooltips->displayTip(editor->localPointToGlobal(pointer), reset.getTooltip());
    EXPECT_TRUE(tooltips->isVisible());
    EXPECT_TRUE(editor->getLocalBounds().contains(tooltips->getBounds()));
    EXPECT_LT(std::abs(tooltips->getY() - pointer.y), 40);
    tooltips->hideTip();
}

TEST_F(Layout, SnapshotsShowEachControlWhereItIsPlaced)
{
    auto& e = *editor;
    juce::Component* const samples[] = {
        &(e.*Access::cutoffSlider),
        &(e.*Access::vco2Sub2LevelSlider),
        &(e.*Access::seq1StepSliders)[0],
        &(e.*Access::seq2StepSliders)[7],
        &(e.*Access::rhythmDivisionSliders)[7],
        &(e.*Access::seq2StepLeds)[7],
        &(e.*Access::rhythmLeds)[0],
        &(e.*Access::vco1TuneSlider),
    };
    const struct
    {
        int width, height;
        const char* file;
    } sizes[] = {{847, 663, "layout-847x663.png"}, {1540, 1206, "layout-1540x1206.png"}};
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(size.file);
        e.setSize(size.width, size.height);
        // The window is snapshotted at scale 1, so each control's area in it is its design area
        // times s.
        const auto window = e.createComponentSnapshot(e.getLocalBounds(), true, 1.0f);
        saveSnapshot(window, size.file);

        // The middle of each knob and LED in the whole window looks like that control's own
        // drawing: it is placed there and nothing covers it.
        const float s = scaleFor(size.width, size.height);
        for (auto* control : samples)
        {
            // Each control is drawn on its own at the same scale s, so its pixels line up with its
            // area in the window snapshot.
            const auto own = control->createComponentSnapshot(control->getLocalBounds(), true, s);
            const auto inWindow = e.getLocalArea(control, control->getLocalBounds().toFloat());
            // Only the middle 40 % of each side is averaged: reducing by 30 % on every side keeps
            // the edges, where neighbouring drawing and panel show, out of the mean.
            const auto ownMiddle = meanColour(
                own, own.getBounds().toFloat().reduced(own.getWidth() * 0.3f, own.getHeight() * 0.3f));
            // Nearly opaque there in the control itself, so the panel behind hardly shows through.
            ASSERT_GE(ownMiddle.getAlpha(), 245);
            // The control's own mean is compared as opaque, within 6 per channel, to the mean of
            // the same middle region in the window.
            EXPECT_COLOUR_NEAR(
                meanColour(window, inWindow.reduced(inWindow.getWidth() * 0.3f, inWindow.getHeight() * 0.3f)),
                ownMiddle.withAlpha((juce::uint8)255), 6);
        }
    }
}
