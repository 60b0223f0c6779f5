/*
 * Tests the value texts: how each value format rounds and changes units, how typed text is parsed
 * with its unit, the semitone texts of the step knobs, the logarithmic cutoff travel and the
 * rhythm clock ids. The pure functions are checked through tables. The KnobTexts fixture then
 * opens an editor on a real processor and reaches its private sliders through QDEditorTestAccess
 * member pointers. It either sets a slider value and reads the Label child that shows it, or types
 * into that box and reads the slider back. Processor settings that shape a text, such as the
 * octave range and LFO sync, are made before the editor opens.
 */
#include "EditorControlAccess.h"
#include "editor/ValueTexts.h"

#include <cmath>
#include <functional>

using Access = QDEditorTestAccess;

namespace
{
// Takes the first Label child as the value box. If there is none, it records a test failure and
// returns an empty string.
juce::String valueBoxText(juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* box = dynamic_cast<juce::Label*>(child))
            return box->getText();
    ADD_FAILURE() << "the slider has no value box";
    return {};
}
} // namespace

TEST(ValueTexts, EveryFormatRoundsAndSwitchesUnitsAtItsEdges)
{
    using Format = std::function<juce::String(double)>;
    // Wrapping each function in std::function lets one table hold formats whose own signatures
    // differ.
    const Format cutoff = valueTexts::cutoffTextFromValue;
    const Format twoDecimals = valueTexts::twoDecimalsTextFromValue;
    const Format envTime = valueTexts::envTimeTextFromValue;
    const Format division = valueTexts::divisionTextFromValue;
    // The cast truncates toward zero before formatting.
    const Format stepOctave = [](double v) { return valueTexts::formatStepOctave((int)v); };

    // The unit is chosen before rounding. Cutoff 999.6 rounds to "1000 Hz", but 1000 shows "1.00
    // kHz". Likewise, 9999 shows "10.00 kHz" while 10000 drops to one decimal. Env times switch
    // the same way at 10 ms and 1 s. Octave steps are clamped to -2..+2, and positive values carry
    // a plus sign.
    const struct
    {
        const Format& format;
        double value;
        const char* text;
    } cases[] = {
        {cutoff, 20.0, "20 Hz"},       {cutoff, 602.0, "602 Hz"},     {cutoff, 999.4, "999 Hz"},
        {cutoff, 999.6, "1000 Hz"},    {cutoff, 1000.0, "1.00 kHz"},  {cutoff, 2500.0, "2.50 kHz"},
        {cutoff, 9999.0, "10.00 kHz"}, {cutoff, 10000.0, "10.0 kHz"}, {cutoff, 18000.0, "18.0 kHz"},
        {twoDecimals, 2.25, "2.25"},   {twoDecimals, 0.22, "0.22"},   {twoDecimals, 0.0, "0.00"},
        {envTime, 0.001, "1.0 ms"},    {envTime, 0.0099, "9.9 ms"},   {envTime, 0.35, "350 ms"},
        {envTime, 0.628, "628 ms"},    {envTime, 0.9996, "1000 ms"},  {envTime, 1.0, "1.00 s"},
        {envTime, 9.999, "10.00 s"},   {envTime, 10.0, "10.0 s"},     {division, 2.0, "/2"},
        {division, 16.0, "/16"},       {stepOctave, -7.0, "-2"},      {stepOctave, -2.0, "-2"},
        {stepOctave, -1.0, "-1"},      {stepOctave, 0.0, "0"},        {stepOctave, 1.0, "+1"},
        {stepOctave, 2.0, "+2"},       {stepOctave, 5.0, "+2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.format(c.value), c.text) << c.value;
}

TEST(ValueTexts, TypedTextIsReadWithItsUnit)
{
    using Parser = std::function<double(const juce::String&)>;
    const Parser cutoff = valueTexts::cutoffValueFromText;
    const Parser envTime = valueTexts::envTimeValueFromText;
    const Parser division = valueTexts::divisionValueFromText;

    // Units are matched regardless of case: "k" multiplies by 1000, and "ms" divides by 1000. A
    // bare env time is taken as it is, so "350" gives 350. Divisions read as if only digits
    // counted ("1/3" gives 13, "2.5" gives 25, then 16) and are clamped to 1..16. Text with no
    // digits gives 1.
    const struct
    {
        const Parser& parse;
        const char* text;
        double value;
    } cases[] = {
        {cutoff, "2.5k", 2500.0},  {cutoff, "2.50 kHz", 2500.0}, {cutoff, "2.5 KHZ", 2500.0},
        {cutoff, "440", 440.0},    {cutoff, "  440 Hz ", 440.0}, {cutoff, "Hz", 0.0},
        {envTime, "350 ms", 0.35}, {envTime, "350", 350.0},      {envTime, "5", 5.0},
        {envTime, "5 ms", 0.005},  {envTime, "5MS", 0.005},      {envTime, "1.5 s", 1.5},
        {division, "/7", 7.0},     {division, "-5", 5.0},        {division, "1/3", 13.0},
        {division, "40", 16.0},    {division, "2.5", 16.0},      {division, "0", 1.0},
        {division, "none", 1.0},   {division, "", 1.0},          {division, "99999999999999", 16.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.parse(c.text), c.value) << c.text;
}

TEST(ValueTexts, StepTextsCountSemitonesOfTheOctaveRange)
{
    // The semitone count is value × 12 × octaves, with 1, 2 and 5 octaves for ranges 0, 1 and 2.
    // So 0.5 at range 2 gives +30. Ties round to even: 3/24 at range 0 is 1.5, which gives +2.
    const struct
    {
        double value;
        int range;
        const char* text;
    } cases[] = {
        {0.5, 0, "+6 st"},        {0.5, 1, "+12 st"},       {0.5, 2, "+30 st"}, {-1.0, 0, "-12 st"},
        {-1.0, 1, "-24 st"},      {-1.0, 2, "-60 st"},      {0.0, 1, "0 st"},   {7.0 / 24.0, 1, "+7 st"},
        {1.0 / 24.0, 0, "0 st"}, // half a semitone: ties go to even
        {3.0 / 24.0, 0, "+2 st"}, {-1.0 / 24.0, 0, "0 st"}, {2.0, 0, "+12 st"}, // clamped to the range
        {0.5, 3, "+6 st"},        {0.5, -1, "+6 st"}, // an unknown range counts as one octave
    };
    for (const auto& c : cases)
        EXPECT_EQ(valueTexts::stepTextFromValue(c.value, c.range), c.text)
            << c.value << " at range " << c.range;

    // Every whole semitone reads back as itself, so typing a knob's own text changes nothing.
    for (int range = 0; range < 3; ++range)
    {
        // Full semitones either side of zero: 12, 24 or 60.
        const int span = 12 * valueTexts::stepOctaves(range);
        EXPECT_DOUBLE_EQ(valueTexts::stepSemitoneSize(range), 1.0 / span);
        for (int semitone = -span; semitone <= span; ++semitone)
        {
            const double value = (double)semitone / span;
            const auto text = valueTexts::stepTextFromValue(value, range);
            // Parsing a knob's own text must return exactly the value that produced it.
            EXPECT_DOUBLE_EQ(valueTexts::stepValueFromText(text, range), value) << text;
        }
    }
    EXPECT_DOUBLE_EQ(valueTexts::stepValueFromText("+7 st", 1), 7.0 / 24.0);
    // Typed numbers are semitones, rounded to whole ones and clamped: "7.6" becomes 8 of 12, "100"
    // becomes 1.0, and text with no number becomes 0.
    EXPECT_DOUBLE_EQ(valueTexts::stepValueFromText("7.6", 0), 8.0 / 12.0);
    EXPECT_DOUBLE_EQ(valueTexts::stepValueFromText("100", 0), 1.0);
    EXPECT_DOUBLE_EQ(valueTexts::stepValueFromText("-1e300", 2), -1.0);
    EXPECT_DOUBLE_EQ(valueTexts::stepValueFromText("up", 0), 0.0);
}

TEST(ValueTexts, CutoffKnobTravelsLogarithmically)
{
    // The ratio of end to start is 900, so position p maps to 20 × 900^p.
    const double start = 20.0, end = 18000.0;
    // Half the travel is the geometric mean of the ends: 20 x sqrt(900) = 600 Hz.
    EXPECT_NEAR(valueTexts::logRangeFrom0To1(start, end, 0.5), 600.0, 1e-9);
    EXPECT_NEAR(valueTexts::logRangeTo0To1(start, end, 602.0), std::log(602.0 / 20.0) / std::log(900.0),
                1e-12);
    EXPECT_NEAR(valueTexts::logRangeTo0To1(start, end, 602.0), 0.5005, 5e-5);

    // Eighths of travel survive the mapping there and back within 1e-12.
    for (double position = 0.0; position <= 1.0; position += 0.125)
        EXPECT_NEAR(
            valueTexts::logRangeTo0To1(start, end, valueTexts::logRangeFrom0To1(start, end, position)),
            position, 1e-12);

    // Positions outside 0..1 and frequencies outside the range are clamped to the ends. Snap
    // clamps too, and leaves an in-range 440 unchanged.
    EXPECT_DOUBLE_EQ(valueTexts::logRangeFrom0To1(start, end, -0.5), start);
    EXPECT_DOUBLE_EQ(valueTexts::logRangeFrom0To1(start, end, 1.5), end);
    EXPECT_DOUBLE_EQ(valueTexts::logRangeTo0To1(start, end, 5.0), 0.0);
    EXPECT_DOUBLE_EQ(valueTexts::logRangeTo0To1(start, end, 1.0e6), 1.0);
    EXPECT_DOUBLE_EQ(valueTexts::logRangeSnap(start, end, 1.0e6), end);
    EXPECT_DOUBLE_EQ(valueTexts::logRangeSnap(start, end, 440.0), 440.0);
}

TEST(ValueTexts, RhythmClockItemOfEachDivider)
{
    // Dividers of 1 or less give id 1, 2–3 give 2, 4–7 give 3, and 8 and above give 4.
    const struct
    {
        int divider, id;
    } cases[] = {{-3, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {7, 3}, {8, 4}, {64, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(valueTexts::rhythmClockIdFromDivider(c.divider), c.id) << c.divider;
}

// Members are built in declaration order, so the folders exist before the processor and are
// destroyed after it.
class KnobTexts : public ::testing::Test
{
protected:
    ScopedTestFolders folders;
    QDVostrelAudioProcessor processor;
};

TEST_F(KnobTexts, EachKnobShowsItsValueInItsOwnFormat)
{
    // Set before the editor opens, so the step knobs count two octaves: 0.5 shows "+12 st".
    processor.setSeqOctaveRange(1);
    const auto editor = openEditorWithoutTimer(processor);
    auto& e = *editor;

    const struct
    {
        juce::Slider& slider;
        double value;
        const char* text;
    } cases[] = {
        {e.*Access::vco1TuneSlider, 7.0, "7 st"}, // no sign, unlike the step knobs
        {e.*Access::vco2TuneSlider, -12.0, "-12 st"},
        {e.*Access::vco1LevelSlider, 0.58, "0.58"},
        {e.*Access::masterVolumeSlider, 1.0, "1.00"},
        {e.*Access::vco1Sub1DivSlider, 1.0, "/1"},
        {(e.*Access::rhythmDivisionSliders)[7], 16.0, "/16"},
        {e.*Access::cutoffSlider, 9999.0, "10.00 kHz"},
        {e.*Access::cutoffSlider, 602.0, "602 Hz"},
        {e.*Access::resonanceSlider, 0.22, "0.22"},
        {e.*Access::driveSlider, 2.25, "2.25"},
        {e.*Access::vcfEgAmountSlider, -0.35, "-0.35"},
        {e.*Access::vcfEgAmountSlider, 0.0, "0.00"},
        {e.*Access::vcfAttackSlider, 0.001, "1.0 ms"},
        {e.*Access::vcaDecaySlider, 0.9996, "1000 ms"},
        {e.*Access::vcfDecaySlider, 9.999, "10.00 s"},
        {(e.*Access::seq1StepSliders)[0], 0.5, "+12 st"},
        {(e.*Access::seq2StepSliders)[7], -1.0, "-24 st"},
        {(e.*Access::patchAmountSliders)[3], -0.5, "-0.50"},
    };
    for (const auto& c : cases)
    {
        // Only the slider changes, so the box shows its own format with no processor round trip.
        c.slider.setValue(c.value, juce::dontSendNotification);
        EXPECT_EQ(valueBoxText(c.slider), c.text) << c.value;
    }

    // A step knob that the window opens at 0, its value unchanged, already shows its own text.
    EXPECT_EQ(processor.getSeqStepValue(1, 0), 0.0f);
    EXPECT_EQ(valueBoxText((e.*Access::seq2StepSliders)[0]), "0 st");
}

TEST_F(KnobTexts, TypedTextSetsTheKnob)
{
    // Through the parameter: each typed value's callback copies every parameter into the engine.
    processor.setParameterById("seq_octave_range", 1.0f);
    ASSERT_EQ(processor.getSeqOctaveRange(), 1);
    const auto editor = openEditorWithoutTimer(processor);
    auto& e = *editor;

    // Typed text goes through the knob's parser and then its slider range. "5" on cutoff clamps to
    // 20, and "350" on VCA decay is read as 350 seconds and clamps to 10. "5" on an LFO rate is a
    // knob position, clamped to 1.
    const struct
    {
        juce::Slider& slider;
        const char* typed;
        double value;
    } cases[] = {
        {e.*Access::cutoffSlider, "2.5k", 2500.0},
        {e.*Access::cutoffSlider, "5", 20.0}, // the range clamps
        {e.*Access::vcfAttackSlider, "5 ms", 0.005},
        {e.*Access::vcfAttackSlider, "5", 5.0},
        {e.*Access::vcaDecaySlider, "350", 10.0},
        {e.*Access::vco1Sub2DivSlider, "1/3", 13.0},
        {(e.*Access::rhythmDivisionSliders)[2], "0", 1.0},
        {e.*Access::vco2TuneSlider, "+7 st", 7.0},
        {(e.*Access::seq1StepSliders)[4], "+7 st", 7.0 / 24.0},
        {(e.*Access::lfoRateSliders)[0], "5", 1.0}, // a knob position, not 5 Hz
        {(e.*Access::lfoRateSliders)[1], "0.25", 0.25},
    };
    for (const auto& c : cases)
    {
        typeIntoValueBox(c.slider, c.typed);
        EXPECT_NEAR(c.slider.getValue(), c.value, 1e-9) << c.typed;
    }
}

TEST_F(KnobTexts, LfoRateShowsADivisionWhileSyncedAndHertzOtherwise)
{
    // A synced rate shows a division: position 0 shows "4 BAR", and 1 shows "1/32".
    processor.setLfoRate(0, 0.0f);
    processor.setLfoSync(0, true);
    processor.setLfoRate(1, 1.0f);
    processor.setLfoSync(1, true);
    const auto editor = openEditorWithoutTimer(processor);
    auto& rates = editor.get()->*Access::lfoRateSliders;
    EXPECT_EQ(valueBoxText(rates[0]), "4 BAR");
    EXPECT_EQ(valueBoxText(rates[1]), "1/32");

    const struct
    {
        float rate;
        bool synced;
        const char* text;
    } cases[] = {{0.0f, false, "0.02 Hz"}, {0.3f, false, "0.16 Hz"}, {0.56f, false, "0.96 Hz"},
                 {1.0f, false, "20.0 Hz"}, {0.45f, true, "1/2"},     {0.56f, true, "1/4"}};
    for (const auto& c : cases)
    {
        // The text renders the engine's stored rate and mode, not the value handed to it.
        processor.setLfoRate(0, c.rate);
        processor.setLfoSync(0, c.synced);
        // The slider's value is not touched, so the box must be asked to redraw its text.
        rates[0].updateText();
        EXPECT_EQ(valueBoxText(rates[0]), c.text) << c.rate;
        // The box text must match the processor's own rate text exactly.
        EXPECT_EQ(valueBoxText(rates[0]), processor.lfoRateText(0));
    }
}
