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
    void paint(juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    static constexpr int designWidth = 1540;
    static constexpr int designHeight = 1206;
    static constexpr int headerHeight = 76;

    // The maker's site, opened by a click on the logo; the logo's tooltip shows its host name.
    static constexpr const char* makerWebAddress = "https://queldrave.example";

private:
    // The in-process tests reach the controls through these.
    friend struct QDEditorTestAccess;
    friend struct QDPresetBrowserTestAccess;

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

    // The control set, built by the constructor section by section in this order (ControlSet.cpp).
    void setupControls();
    void setupPresetBar();
    void setupRootAndScale();
    void setupOscillatorControls(int vco);
    void setupFilterAndEnvelopeControls();
    void setupTransportControls();
    void setupSequencerLengthAndDirection();
    void setupStepColumns();
    void setupRhythmColumns();
    void setupPatchBay();
    // The attached callbacks of every control (ControlCallbacks.cpp).
    void connectControlCallbacks();
    // The help box of the two "i" buttons.
    void showFineControlInfo();

    // The refresh timer (RefreshTimer.cpp): whether any combo box of the window has its menu open,
    // and the copy of every engine value into its control, without notification.
    bool isAnyComboBoxMenuOpen() const;
    void refreshControlsFromProcessor();

    // The user preset browser (PresetBrowser.cpp): one file per preset in the user's Documents
    // folder, each holding one state blob.
    void connectPresetBarCallbacks();
    juce::File getPresetFolder();
    void rescanUserPresets(const juce::String& nameToSelect);
    void loadSelectedUserPreset();
    static juce::String sanitisePresetName(const juce::String& name);
    void saveUserPreset(const juce::String& name);
    void showSavePresetAsDialog();
    void handleSavePresetAsResult(int result);
    void showDeletePresetDialog();
    void handleDeletePresetResult(int result);
    void deleteSelectedUserPreset();
    void stepUserPreset(int direction);

    // Knob styles and value texts (ControlStyles.cpp). Each style function adds its control.
    void styleRotaryKnob(juce::Slider& slider);
    void setupTuneKnob(juce::Slider& slider);
    void setupLevelKnob(juce::Slider& slider);
    void setupDivisionKnob(juce::Slider& slider);
    void setupFilterKnob(juce::Slider& slider);
    void setupWideKnob(juce::Slider& slider);
    void setupStepKnob(QDSequencerStepSlider& slider);
    void fillWaveBox(juce::ComboBox& box);
    void buildLfoSection();
    static void setupOctaveValueLabel(juce::Label& label);
    static juce::String formatStepOctave(int stepOctave);
    // Texts that depend on engine state besides the value: the octave range and the LFO mode.
    double stepSemitoneSize() const;
    juce::String stepTextFromValue(double value) const;
    double stepValueFromText(const juce::String& text) const;
    juce::String lfoRateTextFromValue(int lfo, double value) const;

    // One block of the layout (EditorLayout.cpp), in body coordinates.
    struct SequencerSectionControls
    {
        // Active line, VCO / SUB 1 / SUB 2 toggles, LENGTH caption and box, DIR caption and box, "i".
        std::array<juce::Component*, 9> headerRow;
        std::array<juce::Label, 8>& stepLabels;
        std::array<QDOctaveArrowButton, 8>& octaveUpButtons;
        std::array<juce::Label, 8>& octaveLabels;
        std::array<QDOctaveArrowButton, 8>& octaveDownButtons;
        std::array<QDSequencerStepSlider, 8>& stepSliders;
        std::array<QDStatusLed, 8>& stepLeds;
    };
    // Wave caption and box, then the captions and knobs of TUNE, SUB1 DIV, SUB2 DIV, VCO VOL,
    // SUB1 VOL, SUB2 VOL, each caption before its knob.
    void layoutOscillatorSection(int x0, const std::array<juce::Component*, 14>& controls);
    void layoutSequencerSection(int firstX, int columnPitch, int knobSize, int y0,
                                const SequencerSectionControls& controls);
    void placeControlsInBody();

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

    // ROOT and SCALE. A double-click on ROOT returns it to C.
    QDDoubleClickResetComboBox rootKeyBox;
    juce::Label rootKeyLabel;
    juce::ComboBox scaleBox;
    juce::Label scaleLabel;

    // Oscillators.
    juce::ComboBox vco1WaveBox;
    QDParameterSlider vco1TuneSlider, vco1LevelSlider, vco1Sub1DivSlider, vco1Sub1LevelSlider,
        vco1Sub2DivSlider, vco1Sub2LevelSlider;
    juce::Label vco1WaveLabel, vco1TuneLabel, vco1LevelLabel, vco1Sub1DivLabel, vco1Sub1LevelLabel,
        vco1Sub2DivLabel, vco1Sub2LevelLabel;
    juce::ComboBox vco2WaveBox;
    QDParameterSlider vco2TuneSlider, vco2LevelSlider, vco2Sub1DivSlider, vco2Sub1LevelSlider,
        vco2Sub2DivSlider, vco2Sub2LevelSlider;
    juce::Label vco2WaveLabel, vco2TuneLabel, vco2LevelLabel, vco2Sub1DivLabel, vco2Sub1LevelLabel,
        vco2Sub2DivLabel, vco2Sub2LevelLabel;

    // Filter, envelopes and master.
    QDParameterSlider cutoffSlider, resonanceSlider, driveSlider;
    juce::Label cutoffLabel, resonanceLabel, driveLabel;
    QDParameterSlider vcfEgAmountSlider, vcfAttackSlider, vcfDecaySlider, vcaAttackSlider, vcaDecaySlider;
    juce::Label vcfEgAmountLabel, vcfAttackLabel, vcfDecayLabel, vcaAttackLabel, vcaDecayLabel;
    QDParameterSlider masterVolumeSlider;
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
    std::array<QDParameterSlider, 2> lfoRateSliders;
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
    std::array<QDParameterSlider, 8> rhythmDivisionSliders;
    std::array<juce::Label, 8> rhythmLabels;
    std::array<QDStatusLed, 8> rhythmLeds;
    std::array<juce::ToggleButton, 8> rhythmToSeq1Toggles, rhythmToSeq2Toggles, rhythmOctaveToggles;

    // Patch bay.
    juce::Label patchBayTitleLabel;
    std::array<juce::ComboBox, 8> patchSourceBoxes, patchDestinationBoxes;
    std::array<QDParameterSlider, 8> patchAmountSliders;

    juce::Label seq1ActiveLabel, seq2ActiveLabel;

    std::array<int, 8> lastRhythmPulseCounts{};
    std::array<int, 8> rhythmLedHoldTicks{};

    // Hands vertical drags over the tempo number on to tempoDragSlider (ControlCallbacks.cpp).
    // Declared after the controls, so it leaves the number before the number goes.
    std::unique_ptr<juce::MouseListener> tempoNumberDragForwarder;

    // Shows the controls' tooltips on hover. A child of the editor itself, added after the controls
    // have moved into the scaled content, so that it draws in window pixels.
    juce::TooltipWindow tooltipWindow{nullptr, 700};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QDVostrelAudioProcessorEditor)
};
