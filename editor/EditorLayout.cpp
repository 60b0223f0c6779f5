#include "editor/PluginEditor.h"

#include <cstdlib>
#include <iterator>
#include <utility>

namespace
{
struct Box
{
    int x, y, width, height;
};

void place(juce::Component& control, Box box)
{
    control.setBounds(box.x, box.y, box.width, box.height);
}

// One oscillator block, x relative to its left edge, in the order of layoutOscillatorSection's
// controls. Each caption is 86 x 15 and overlaps the top pixel of its 86 x 78 knob.
constexpr Box oscillatorGrid[14] = {
    {12, 159, 100, 15}, {12, 176, 104, 26},                     // wave caption, box
    {107, 82, 86, 15},  {107, 96, 86, 78},  {229, 82, 86, 15},  // TUNE, SUB1 DIV caption
    {229, 96, 86, 78},  {351, 82, 86, 15},  {351, 96, 86, 78},  // SUB1 DIV, SUB2 DIV
    {107, 194, 86, 15}, {107, 208, 86, 78}, {229, 194, 86, 15}, // VCO VOL, SUB1 VOL caption
    {229, 208, 86, 78}, {351, 194, 86, 15}, {351, 208, 86, 78}, // SUB1 VOL, SUB2 VOL
};

// A sequencer block's header row, y relative to the block's top, in SequencerSectionControls order.
constexpr Box sequencerHeaderRow[9] = {
    {95, 10, 145, 22}, {280, 10, 72, 22}, {356, 10, 72, 22},  {432, 10, 72, 22}, {572, 10, 48, 22},
    {622, 10, 54, 22}, {715, 10, 30, 22}, {747, 10, 120, 22}, {34, 68, 25, 25},
};

// Filter, envelope and master row: a caption over a knob in each column, 105 px apart.
constexpr int filterRowFirstX = 127, filterRowPitch = 105;
constexpr Box filterRowCaption{0, 334, 86, 15}, filterRowKnob{0, 348, 86, 82};

// A rhythm column, x relative to the column: caption, knob, SEQ 1, SEQ 2, OCT, LED.
constexpr int rhythmFirstX = 33, rhythmPitch = 138;
constexpr Box rhythmColumn[6] = {
    {0, 978, 130, 15},  {0, 992, 72, 72},   {72, 998, 58, 21},
    {72, 1024, 58, 21}, {72, 1050, 58, 21}, {56, 1075, 20, 20},
};

// A patch route, y relative to the route: source, destination, amount.
constexpr int patchFirstY = 112, patchPitch = 106;
constexpr Box patchRoute[3] = {{1189, 0, 320, 27}, {1189, 31, 320, 27}, {1189, 64, 320, 27}};

// An LFO row, y relative to the row: caption, LED, SYNC, wave, rate.
constexpr int lfoFirstY = 978, lfoPitch = 56;
constexpr Box lfoRow[5] = {
    {1189, 0, 52, 16}, {1245, 2, 12, 12}, {1267, -2, 62, 20}, {1335, -2, 174, 22}, {1189, 24, 320, 22},
};
} // namespace

void QDVostrelAudioProcessorEditor::resized()
{
    const int width = getWidth();
    const int height = getHeight();

    // A host may force any size: snap back to the design ratio, unless within a pixel. The nested
    // call that the size change makes does the layout.
    if (!isAdjustingSize && width > 0 && height > 0)
    {
        const float s = juce::jmin((float)height / (float)designHeight, (float)width / (float)designWidth);
        const int ratioWidth = juce::roundToInt(s * (float)designWidth);
        const int ratioHeight = juce::roundToInt(s * (float)designHeight);
        if (std::abs(ratioWidth - width) > 1 || std::abs(ratioHeight - height) > 1)
        {
            isAdjustingSize = true;
            setBounds(getX(), getY(), ratioWidth, ratioHeight);
            isAdjustingSize = false;
            return;
        }
    }

    placeControlsInBody();

    // Body coordinates start below the header band. Every control was placed afresh just now, so
    // the shift never accumulates.
    for (auto* child : contentComponent.getChildren())
        if (child != &logoImage && child != &headerImage)
            child->setTopLeftPosition(child->getX(), child->getY() + headerHeight);

    // The pictures sit in design coordinates, above the header shift of the controls.
    logoImage.setBounds(18, 16, 205, 42);
    headerImage.setBounds(159, -31, 1222, 138);

    contentComponent.setBounds(0, 0, designWidth, designHeight);
    const float scale =
        juce::jmin((float)getHeight() / (float)designHeight, (float)getWidth() / (float)designWidth);
    if (!(scale > 0.0f))
        return;
    contentComponent.setTransform(juce::AffineTransform::scale(scale));

    // JUCE's resize handle stays in window pixels and in front of the scaled content.
    for (auto* child : getChildren())
        if (auto* corner = dynamic_cast<juce::ResizableCornerComponent*>(child))
        {
            if (!corner->getTransform().isIdentity())
                corner->setTransform({});
            corner->toFront(false);
        }
}

void QDVostrelAudioProcessorEditor::placeControlsInBody()
{
    const std::pair<juce::Component*, Box> fixedPlaces[] = {
        // Preset bar and global row.
        {&userPresetBox, {230, 7, 180, 25}},
        {&previousPresetButton, {414, 7, 26, 25}},
        {&nextPresetButton, {443, 7, 26, 25}},
        {&savePresetButton, {472, 7, 56, 25}},
        {&saveAsPresetButton, {531, 7, 68, 25}},
        {&deletePresetButton, {602, 7, 66, 25}},
        {&resetAllButton, {672, 7, 90, 25}},
        {&rootKeyLabel, {772, 8, 38, 18}},
        {&rootKeyBox, {810, 7, 58, 25}},
        {&scaleLabel, {876, 8, 46, 18}},
        {&scaleBox, {922, 7, 228, 25}},
        // OSC 2 panel.
        {&vco2FollowsSeq1Toggle, {712, 273, 110, 22}},
        // Transport column. The tempo number and its drag strip share one rectangle, with the
        // arrows inside it at the right.
        {&dawSyncToggle, {510, 84, 160, 24}},
        {&hostStatusLabel, {505, 110, 170, 24}},
        {&playButton, {545, 138, 90, 23}},
        {&tempoDragSlider, {510, 163, 160, 40}},
        {&tempoValueLabel, {510, 163, 160, 40}},
        {&tempoUpButton, {626, 175, 16, 16}},
        {&tempoDownButton, {644, 175, 16, 16}},
        {&seqOctaveRangeLabel, {510, 207, 72, 15}},
        {&seqOctaveRangeBox, {510, 225, 160, 25}},
        {&rhythmClockLabel, {510, 255, 72, 18}},
        {&rhythmClockBox, {588, 253, 82, 24}},
        // Patch bay and LFO titles.
        {&patchBayTitleLabel, {1174, 86, 350, 20}},
        {&lfoTitleLabel, {1174, 958, 350, 16}},
    };
    for (const auto& [control, box] : fixedPlaces)
        place(*control, box);

    layoutOscillatorSection(16, {&vco1WaveLabel, &vco1WaveBox, &vco1TuneLabel, &vco1TuneSlider,
                                 &vco1Sub1DivLabel, &vco1Sub1DivSlider, &vco1Sub2DivLabel, &vco1Sub2DivSlider,
                                 &vco1LevelLabel, &vco1LevelSlider, &vco1Sub1LevelLabel, &vco1Sub1LevelSlider,
                                 &vco1Sub2LevelLabel, &vco1Sub2LevelSlider});
    layoutOscillatorSection(700, {&vco2WaveLabel, &vco2WaveBox, &vco2TuneLabel, &vco2TuneSlider,
                                  &vco2Sub1DivLabel, &vco2Sub1DivSlider, &vco2Sub2DivLabel,
                                  &vco2Sub2DivSlider, &vco2LevelLabel, &vco2LevelSlider, &vco2Sub1LevelLabel,
                                  &vco2Sub1LevelSlider, &vco2Sub2LevelLabel, &vco2Sub2LevelSlider});

    const std::pair<juce::Label*, juce::Slider*> filterRow[] = {
        {&cutoffLabel, &cutoffSlider},
        {&resonanceLabel, &resonanceSlider},
        {&vcfEgAmountLabel, &vcfEgAmountSlider},
        {&vcfAttackLabel, &vcfAttackSlider},
        {&vcfDecayLabel, &vcfDecaySlider},
        {&vcaAttackLabel, &vcaAttackSlider},
        {&vcaDecayLabel, &vcaDecaySlider},
        {&driveLabel, &driveSlider},
        {&masterVolumeLabel, &masterVolumeSlider},
    };
    for (size_t column = 0; column < std::size(filterRow); ++column)
    {
        const int x = filterRowFirstX + filterRowPitch * (int)column;
        for (const auto& [control, box] :
             {std::pair<juce::Component*, Box>{filterRow[column].first, filterRowCaption},
              std::pair<juce::Component*, Box>{filterRow[column].second, filterRowKnob}})
            place(*control, {x + box.x, box.y, box.width, box.height});
    }

    constexpr int stepFirstX = 26, stepPitch = 141, stepKnobSize = 88;
    layoutSequencerSection(
        stepFirstX, stepPitch, stepKnobSize, 459,
        {{&seq1ActiveLabel, &seq1OscToggle, &seq1Sub1Toggle, &seq1Sub2Toggle, &seq1LengthLabel,
          &seq1LengthBox, &seq1DirectionLabel, &seq1DirectionBox, &seq1InfoButton},
         seq1StepLabels,
         seq1OctaveUpButtons,
         seq1OctaveLabels,
         seq1OctaveDownButtons,
         seq1StepSliders,
         seq1StepLeds});
    layoutSequencerSection(
        stepFirstX, stepPitch, stepKnobSize, 704,
        {{&seq2ActiveLabel, &seq2OscToggle, &seq2Sub1Toggle, &seq2Sub2Toggle, &seq2LengthLabel,
          &seq2LengthBox, &seq2DirectionLabel, &seq2DirectionBox, &seq2InfoButton},
         seq2StepLabels,
         seq2OctaveUpButtons,
         seq2OctaveLabels,
         seq2OctaveDownButtons,
         seq2StepSliders,
         seq2StepLeds});

    for (size_t r = 0; r < 8; ++r)
    {
        const int x = rhythmFirstX + rhythmPitch * (int)r;
        juce::Component* const parts[6] = {&rhythmLabels[r],        &rhythmDivisionSliders[r],
                                           &rhythmToSeq1Toggles[r], &rhythmToSeq2Toggles[r],
                                           &rhythmOctaveToggles[r], &rhythmLeds[r]};
        for (size_t part = 0; part < 6; ++part)
            place(*parts[part], {x + rhythmColumn[part].x, rhythmColumn[part].y, rhythmColumn[part].width,
                                 rhythmColumn[part].height});
    }

    for (size_t route = 0; route < 8; ++route)
    {
        const int y = patchFirstY + patchPitch * (int)route;
        juce::Component* const parts[3] = {&patchSourceBoxes[route], &patchDestinationBoxes[route],
                                           &patchAmountSliders[route]};
        for (size_t part = 0; part < 3; ++part)
            place(*parts[part], {patchRoute[part].x, y + patchRoute[part].y, patchRoute[part].width,
                                 patchRoute[part].height});
    }

    for (size_t lfo = 0; lfo < 2; ++lfo)
    {
        const int y = lfoFirstY + lfoPitch * (int)lfo;
        juce::Component* const parts[5] = {&lfoLabels[lfo], &lfoLeds[lfo], &lfoSyncToggles[lfo],
                                           &lfoWaveBoxes[lfo], &lfoRateSliders[lfo]};
        for (size_t part = 0; part < 5; ++part)
            place(*parts[part],
                  {lfoRow[part].x, y + lfoRow[part].y, lfoRow[part].width, lfoRow[part].height});
    }
}

void QDVostrelAudioProcessorEditor::layoutOscillatorSection(int x0,
                                                            const std::array<juce::Component*, 14>& controls)
{
    for (size_t part = 0; part < controls.size(); ++part)
    {
        const auto& box = oscillatorGrid[part];
        place(*controls[part], {x0 + box.x, box.y, box.width, box.height});
    }
}

void QDVostrelAudioProcessorEditor::layoutSequencerSection(int firstX, int columnPitch, int knobSize, int y0,
                                                           const SequencerSectionControls& controls)
{
    for (size_t part = 0; part < controls.headerRow.size(); ++part)
    {
        const auto& box = sequencerHeaderRow[part];
        place(*controls.headerRow[part], {box.x, y0 + box.y, box.width, box.height});
    }

    const int half = knobSize / 2;
    for (size_t step = 0; step < 8; ++step)
    {
        // The column's centre, the half pitch taken in integers.
        const int m = firstX + columnPitch / 2 + columnPitch * (int)step;
        place(controls.stepLabels[step], {m - half, y0 + 39, knobSize, 16});
        place(controls.octaveUpButtons[step], {m - 11, y0 + 58, 22, 12});
        place(controls.octaveLabels[step], {m - 22, y0 + 70, 44, 20});
        place(controls.octaveDownButtons[step], {m - 11, y0 + 91, 22, 12});
        place(controls.stepSliders[step], {m - half, y0 + 108, knobSize, knobSize});
        place(controls.stepLeds[step], {m - 7, y0 + 207, 14, 14});
    }
}
