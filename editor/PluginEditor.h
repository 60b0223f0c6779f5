#pragma once

#include "editor/AnalogKnobLookAndFeel.h"
#include "editor/CustomControls.h"
#include "editor/EditorLookAndFeel.h"
#include "processor/PluginProcessor.h"

#include <array>
#include <memory>

// The instrument's window. Everything is laid out and painted in one 1540 x 1206 design space:
// every control lives in contentComponent, which is scaled as a whole to the window, and the
// window keeps the design aspect ratio. The editor holds nothing of the sound: each opening
// rebuilds the window from the processor's engine values.
class QDVostrelAudioProcessorEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit QDVostrelAudioProcessorEditor(QDVostrelAudioProcessor&);
    ~QDVostrelAudioProcessorEditor() override;

    void mouseUp(const juce::MouseEvent&) override;
    void mouseDoubleClick(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    static constexpr int designWidth = 1540;
    static constexpr int designHeight = 1206;
    static constexpr int headerHeight = 76;

    // The maker's site, opened by a click on the logo; the logo's tooltip shows its host name.
    static constexpr const char* makerWebAddress = "https://queldrave.example";

private:
    void moveControlsIntoContent();

    // A non-blocking modal box with one "OK" button, in the editor's colours; deletes itself.
    void showMessageBox(juce::MessageBoxIconType iconType, const juce::String& title,
                        const juce::String& message);
    // The editor's palette on an alert window that already has its buttons and text fields.
    void styleAlertWindow(juce::AlertWindow& window);

    // Painting of the background and the panels behind the controls.
    static void drawSectionPanel(juce::Graphics& g, float x, float y, float width, float height);
    static void drawScrew(juce::Graphics& g, float cx, float cy);
    // The common style of the small captions; adds the label to the editor.
    void setupCaptionLabel(juce::Label& label, const juce::String& text);

    QDVostrelAudioProcessor& processorRef;

    juce::Component contentComponent;
    // The embedded face for every control that is not a knob; declared before every control so
    // that it outlives all of them, like knobLookAndFeel.
    QDEditorLookAndFeel editorLookAndFeel;
    QDAnalogKnobLookAndFeel knobLookAndFeel;
    bool isAdjustingSize = false;

    juce::ImageComponent logoImage;
    juce::ImageComponent headerImage;

    // Preset bar.
    juce::ComboBox userPresetBox;
    juce::TextButton previousPresetButton{"<"}, nextPresetButton{">"}, savePresetButton{"SAVE"},
        saveAsPresetButton{"SAVE AS"}, deletePresetButton{"DELETE"};
    std::unique_ptr<juce::AlertWindow> saveAsDialog, deleteDialog;
    juce::StringArray userPresetNames;
    bool isRefreshingPresetList = false;
    int refreshHoldOffTicks = 0;

    // ROOT and SCALE.
    juce::ComboBox rootKeyBox;
    juce::Label rootKeyLabel;
    juce::ComboBox scaleBox;
    juce::Label scaleLabel;

    // Oscillators.
    juce::ComboBox vco1WaveBox;
    juce::Slider vco1TuneSlider, vco1LevelSlider, vco1Sub1DivSlider, vco1Sub1LevelSlider, vco1Sub2DivSlider,
        vco1Sub2LevelSlider;
    juce::Label vco1WaveLabel, vco1TuneLabel, vco1LevelLabel, vco1Sub1DivLabel, vco1Sub1LevelLabel,
        vco1Sub2DivLabel, vco1Sub2LevelLabel;
    juce::ComboBox vco2WaveBox;
    juce::Slider vco2TuneSlider, vco2LevelSlider, vco2Sub1DivSlider, vco2Sub1LevelSlider, vco2Sub2DivSlider,
        vco2Sub2LevelSlider;
    juce::Label vco2WaveLabel, vco2TuneLabel, vco2LevelLabel, vco2Sub1DivLabel, vco2Sub1LevelLabel,
        vco2Sub2DivLabel, vco2Sub2LevelLabel;

    // Filter, envelopes and master.
    juce::Slider cutoffSlider, resonanceSlider, driveSlider;
    juce::Label cutoffLabel, resonanceLabel, driveLabel;
    juce::Slider vcfEgAmountSlider, vcfAttackSlider, vcfDecaySlider, vcaAttackSlider, vcaDecaySlider;
    juce::Label vcfEgAmountLabel, vcfAttackLabel, vcfDecayLabel, vcaAttackLabel, vcaDecayLabel;
    juce::Slider masterVolumeSlider;
    juce::Label masterVolumeLabel;

    // Transport and clock.
    juce::ToggleButton dawSyncToggle;
    juce::Label hostStatusLabel;
    juce::TextButton playButton, resetAllButton;
    juce::TextButton seq1InfoButton{"i"}, seq2InfoButton{"i"};
    QDVerticalDragSlider tempoDragSlider;
    QDOctaveArrowButton tempoUpButton, tempoDownButton;
    juce::Label tempoValueLabel;
    juce::ComboBox rhythmClockBox;
    juce::Label rhythmClockLabel;
    juce::ComboBox seqOctaveRangeBox;
    juce::Label seqOctaveRangeLabel;

    // Sequencer assignment.
    juce::ToggleButton seq1OscToggle, seq1Sub1Toggle, seq1Sub2Toggle, seq2OscToggle, seq2Sub1Toggle,
        seq2Sub2Toggle, vco2FollowsSeq1Toggle;

    // LFO rows.
    juce::Label lfoTitleLabel;
    std::array<juce::Label, 2> lfoLabels;
    std::array<juce::Slider, 2> lfoRateSliders;
    std::array<juce::ToggleButton, 2> lfoSyncToggles;
    std::array<juce::ComboBox, 2> lfoWaveBoxes;
    std::array<QDStatusLed, 2> lfoLeds;

    // Sequencer steps.
    std::array<QDSequencerStepSlider, 8> seq1StepSliders, seq2StepSliders;
    std::array<juce::Label, 8> seq1StepLabels, seq2StepLabels;
    std::array<QDOctaveArrowButton, 8> seq1OctaveUpButtons, seq1OctaveDownButtons;
    std::array<juce::Label, 8> seq1OctaveLabels;
    std::array<QDOctaveArrowButton, 8> seq2OctaveUpButtons, seq2OctaveDownButtons;
    std::array<juce::Label, 8> seq2OctaveLabels;
    std::array<QDStatusLed, 8> seq1StepLeds, seq2StepLeds;

    // Sequencer length and direction.
    juce::ComboBox seq1LengthBox;
    juce::Label seq1LengthLabel;
    juce::ComboBox seq2LengthBox;
    juce::Label seq2LengthLabel;
    juce::ComboBox seq1DirectionBox;
    juce::Label seq1DirectionLabel;
    juce::ComboBox seq2DirectionBox;
    juce::Label seq2DirectionLabel;

    // Rhythm columns.
    std::array<juce::Slider, 8> rhythmDivisionSliders;
    std::array<juce::Label, 8> rhythmLabels;
    std::array<QDStatusLed, 8> rhythmLeds;
    std::array<juce::ToggleButton, 8> rhythmToSeq1Toggles, rhythmToSeq2Toggles, rhythmOctaveToggles;

    // Patch bay.
    juce::Label patchBayTitleLabel;
    std::array<juce::ComboBox, 8> patchSourceBoxes, patchDestinationBoxes;
    std::array<juce::Slider, 8> patchAmountSliders;

    juce::Label seq1ActiveLabel, seq2ActiveLabel;

    std::array<int, 8> lastRhythmPulseCounts{};
    std::array<int, 8> rhythmLedHoldTicks{};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QDVostrelAudioProcessorEditor)
};
