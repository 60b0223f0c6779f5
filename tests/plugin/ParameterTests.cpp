/*
 * Checks the plugin's parameters against their table and against what a host would observe: host
 * order, IDs and names, the values a new instance shows next to its declared defaults, skew
 * centres, value texts, conversions into engine values, gesture notifications, RESET ALL and the
 * editor control bound to each row. The Parameters fixture attaches one HostRecorder to every
 * parameter in SetUp and detaches it in TearDown. Each test can then read the ordered stream of
 * value changes and gesture begins and ends. plain and plainDefault read a parameter's current and
 * default value in its own units. The ParameterTable tests walk every row, and a death test checks
 * that an unknown ID ends the program.
 */
#include "EditorControlAccess.h"
#include "processor/ParameterTable.h"
#include "processor/PluginProcessor.h"
#include "processor/dsp/PatchBay.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace
{
// Records what a host would see from each parameter.
struct HostRecorder : juce::AudioProcessorParameter::Listener
{
    // One notification: the parameter's host index plus a letter for its kind, so tests can check
    // both the order and which parameter sent it.
    struct Event
    {
        int index;
        char kind; // 'v' value, 'b' gesture begin, 'e' gesture end
    };
    // Appended in arrival order across all parameters; tests clear it when they need only the
    // events of a later step.
    std::vector<Event> events;

    // The new value is dropped; the tests only check that a change was sent and by which index.
    void parameterValueChanged(int index, float) override { events.push_back({index, 'v'}); }
    void parameterGestureChanged(int index, bool starting) override
    {
        // starting picks 'b' for a gesture begin and 'e' for its end, so a begin, value, end
        // sequence reads as b, v, e.
        events.push_back({index, starting ? 'b' : 'e'});
    }
};

juce::RangedAudioParameter* parameter(QDVostrelAudioProcessor& p, const char* id)
{
    // map::at throws std::out_of_range for an ID missing from parametersById, so a misspelt ID
    // fails the test instead of giving a null pointer.
    return p.parametersById.at(id);
}

float plain(QDVostrelAudioProcessor& p, const char* id)
{
    auto* param = parameter(p, id);
    // Float parameters return the plain value directly through get(); choices and bools go through
    // their normalised value, converted back by their own range.
    if (auto* f = dynamic_cast<juce::AudioParameterFloat*>(param))
        return f->get();
    return param->convertFrom0to1(param->getValue());
}

float plainDefault(QDVostrelAudioProcessor& p, const char* id)
{
    auto* param = parameter(p, id);
    // getDefaultValue is normalised, so converting it back gives the declared default in plain
    // units, with float rounding on skewed ranges.
    return param->convertFrom0to1(param->getDefaultValue());
}

class Parameters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every parameter shares the one recorder, so events from different parameters interleave
        // in the order the processor sends them.
        for (auto* param : processor.getParameters())
            param->addListener(&recorder);
    }
    void TearDown() override
    {
        // recorder is declared after processor and so is destroyed first; removing it here keeps
        // the parameters from calling a listener that no longer exists.
        for (auto* param : processor.getParameters())
            param->removeListener(&recorder);
    }
    QDVostrelAudioProcessor processor;
    HostRecorder recorder;
};
} // namespace

TEST_F(Parameters, HostOrderNamesAndIds)
{
    const auto& params = processor.getParameters();
    // Both the host list and the ID map must hold exactly the table's count, so no parameter is
    // missing or shares an ID with another.
    ASSERT_EQ(params.size(), ParameterTable::numParameters);
    EXPECT_EQ(processor.parametersById.size(), size_t(ParameterTable::numParameters));

    struct Expected
    {
        int index;
        const char* id;
        const char* name;
    };
    // Spot checks on the host order. The order does not follow the sections: SEQ2 Step 1 is at 29
    // but SEQ2 Step 8 at 86, and Rhythm 1 OCT comes far after Rhythm 1 Division. Each entry
    // therefore pins its own position.
    const Expected expected[] = {
        {0, "vco1_wave", "VCO1 Wave"},
        {13, "vco2_sub2_level", "VCO2 SUB2 Level"},
        {15, "quantize_mode", "Scale"},
        {16, "filter_cutoff", "Filter Cutoff"},
        {24, "daw_sync", "DAW Sync"},
        {29, "seq2_step1", "SEQ2 Step 1"},
        {36, "seq1_assign_osc", "SEQ1 Assign OSC1"},
        {39, "seq2_assign_osc", "SEQ2 Assign OSC2"},
        {42, "rhythm1_division", "Rhythm 1 Division"},
        {53, "rhythm4_to_seq2", "Rhythm 4 to SEQ2"},
        {54, "patch1_source", "Patch 1 Source"},
        {77, "patch8_amount", "Patch 8 Amount"},
        {78, "master_volume", "Master Volume"},
        {86, "seq2_step8", "SEQ2 Step 8"},
        {87, "seq1_length", "SEQ1 Length"},
        {100, "rhythm8_to_seq2", "Rhythm 8 to SEQ2"},
        {101, "seq1_direction", "SEQ1 Direction"},
        {105, "rhythm1_octave", "Rhythm 1 OCT"},
        {125, "seq2_step8_octave", "SEQ2 Step 8 Octave"},
        {127, "rhythm_clock_div", "Rhythm Clock"},
        {128, "vco2_follows_seq1", "VCO2 Follows SEQ1"},
        {134, "lfo2_wave", "LFO 2 Wave"},
    };
    for (const auto& e : expected)
    {
        // A null here means the entry is not a ranged parameter; ASSERT ends the test before the
        // pointer is used.
        auto* param = dynamic_cast<juce::RangedAudioParameter*>(params[e.index]);
        ASSERT_NE(param, nullptr);
        EXPECT_EQ(param->getParameterID(), e.id) << e.index;
        // getName(100) allows up to 100 characters, more than any expected name, so no name comes
        // back shortened.
        EXPECT_EQ(param->getName(100), e.name) << e.index;
        // The map must return the very object the host list holds, not an equal copy.
        EXPECT_EQ(processor.parametersById.at(e.id), param);
    }
    for (auto* p : params)
        EXPECT_EQ(dynamic_cast<juce::RangedAudioParameter*>(p)->getVersionHint(), 1);
}

TEST_F(Parameters, FreshInstanceShowsPowerOnValuesWhileDefaultsStayAsDeclared)
{
    struct Case
    {
        const char* id;
        float shown;
        float defaultValue;
    };
    // The first eight rows show a value that differs from their declared default, e.g.
    // filter_cutoff shows 7000 Hz but declares 602 Hz. In the last six rows the two agree, e.g.
    // vco2_tune at 7.
    const Case cases[] = {
        {"filter_cutoff", 7000, 602},
        {"filter_resonance", 0.22f, 0},
        {"filter_drive", 1.55f, 2.25f},
        {"vcf_attack", 0.005f, 0.001f},
        {"vcf_decay", 0.35f, 0.628f},
        {"vca_decay", 0.45f, 0.483f},
        {"seq1_step2", 0.25f, 0},
        {"seq2_step4", 0.5f, 0},
        {"vco2_tune", 7, 7},
        {"vco1_tune", 0, 0},
        {"rhythm8_division", 11, 11},
        {"daw_sync", 1, 1},
        {"lfo1_rate", 0.56f, 0.56f},
        {"vco1_wave", 2, 2},
    };
    for (const auto& c : cases)
    {
        // The normalised round trip of a skewed range costs a few float ulps.
        EXPECT_NEAR(plain(processor, c.id), c.shown, 1e-6f * std::max(1.0f, c.shown)) << c.id;
        // A fixed 2e-4 for every default, whatever its size.
        EXPECT_NEAR(plainDefault(processor, c.id), c.defaultValue, 2e-4f) << c.id;
    }
    // The recorder was attached after construction, so this shows only that the reads above sent
    // the host nothing.
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(Parameters, SkewCentresSitAtHalfTravel)
{
    // Half of the normalised travel must land on each range's skew centre, e.g. the cutoff's
    // midpoint is 1000 Hz, within 1e-2.
    for (const auto& [id, centre] : {std::pair<const char*, float>{"filter_cutoff", 1000.0f},
                                     {"vcf_attack", 1.0f},
                                     {"vca_decay", 1.0f},
                                     {"manual_tempo", 180.0f}})
        EXPECT_NEAR(parameter(processor, id)->getNormalisableRange().convertFrom0to1(0.5f), centre, 1e-2f)
            << id;
}

TEST_F(Parameters, ValueTexts)
{
    using namespace ParameterTable;
    struct Case
    {
        juce::String text;
        const char* expected;
    };
    // Each text function takes a plain value and a length limit, here 0. The expected texts pin
    // the format changes. Cutoff is whole Hz, so 602.5 also reads 602 Hz. Times of 1 and 5 ms show
    // one decimal in ms. From 10 ms to 628 ms they show whole ms. 1 s and 2.5 s show two decimals
    // in seconds, and 10 s shows one.
    const Case cases[] = {
        {cutoffValueToText(602.0f, 0), "602 Hz"},     {cutoffValueToText(20.0f, 0), "20 Hz"},
        {cutoffValueToText(18000.0f, 0), "18000 Hz"}, {cutoffValueToText(602.5f, 0), "602 Hz"},
        {tempoValueToText(120.0f, 0), "120.0 BPM"},   {twoDecimalValueToText(0.5f, 0), "0.50"},
        {timeValueToText(0.628f, 0), "628 ms"},       {timeValueToText(2.5f, 0), "2.50 s"},
        {timeValueToText(10.0f, 0), "10.0 s"},        {timeValueToText(0.001f, 0), "1.0 ms"},
        {timeValueToText(0.005f, 0), "5.0 ms"},       {timeValueToText(0.01f, 0), "10 ms"},
        {timeValueToText(1.0f, 0), "1.00 s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected);

    // Hosts reach the same texts through the parameter objects.
    EXPECT_EQ(parameter(processor, "filter_cutoff")
                  ->getText(parameter(processor, "filter_cutoff")->getDefaultValue(), 0),
              "602 Hz");
    // A new instance holds wave 2, as checked above, and its choice text is what the host reads.
    EXPECT_EQ(parameter(processor, "vco1_wave")->getCurrentValueAsText(), "Saw");
    // Normalised 1.0 is the end of the range, so this names the last destination item.
    EXPECT_EQ(parameter(processor, "patch1_destination")->getText(1.0f, 0), "LFO 2 RATE");
}

TEST_F(Parameters, ConversionsIntoEngineValues)
{
    struct Case
    {
        const char* id;
        float value;
        std::function<float(const QDVostrelAudioProcessor&)> engine;
        float expected;
    };
    using P = QDVostrelAudioProcessor;
    // Each row sets a plain value by ID and reads the engine getter. The clock divider choice maps
    // index 0 to 1, 2 to 4 and 3 to 8. Out-of-range values are clamped: seq1_length 12 becomes 8
    // and filter_cutoff 5 becomes 20 Hz. The sub divider 7.4 snaps to 7.
    const Case cases[] = {
        {"rhythm_clock_div", 2, [](const P& p) { return float(p.getRhythmClockDivider()); }, 4},
        {"rhythm_clock_div", 3, [](const P& p) { return float(p.getRhythmClockDivider()); }, 8},
        {"rhythm_clock_div", 0, [](const P& p) { return float(p.getRhythmClockDivider()); }, 1},
        {"seq1_length", 12, [](const P& p) { return float(p.getSeqLength(0)); }, 8},
        {"seq2_step3_octave", -1, [](const P& p) { return float(p.getSeqStepOctave(1, 2)); }, -1},
        {"vco1_sub1_div", 7.4f, [](const P& p) { return float(p.getVcoSubDivision(0, 0)); }, 7},
        {"patch3_destination", 42, [](const P& p) { return float(p.getPatchDestination(2)); }, 42},
        {"filter_cutoff", 5, [](const P& p) { return p.getFilterCutoff(); }, 20},
        {"seq1_step5", -0.3f, [](const P& p) { return p.getSeqStepValue(0, 4); }, -0.3f},
        {"rhythm6_octave", 1, [](const P& p) { return float(p.getRhythmOctave(5)); }, 1},
        {"lfo2_sync", 1, [](const P& p) { return float(p.getLfoSync(1)); }, 1},
    };
    for (const auto& c : cases)
    {
        processor.setParameterById(c.id, c.value);
        // The engine is read straight after the set, so setParameterById itself must carry the
        // value into the engine.
        EXPECT_NEAR(c.engine(processor), c.expected, 1e-6f) << c.id << " " << c.value;
    }
    // The clamp happens in the parameter too: the host also reads 8, not 12.
    EXPECT_EQ(plain(processor, "seq1_length"), 8.0f);

    // A divider the parameter cannot hold is shown as the nearest lower choice.
    processor.rhythmClockDivider = 3;
    processor.pushEngineToParameters();
    EXPECT_EQ(dynamic_cast<juce::AudioParameterChoice*>(parameter(processor, "rhythm_clock_div"))->getIndex(),
              1);

    // Bools read true from 0.5 on.
    auto* route = parameter(processor, "rhythm5_to_seq1");
    for (const auto& [normalised, expected] : {std::pair<float, bool>{0.5f, true}, {0.49f, false}})
    {
        // setValue changes only the parameter, so each pass syncs explicitly before reading route
        // rhythm 5 to SEQ1, which is index 4 and sequencer 0.
        route->setValue(normalised);
        processor.syncEngineFromParameters();
        EXPECT_EQ(processor.getRhythmToSeq(4, 0), expected) << normalised;
    }
}

TEST_F(Parameters, SetParameterByIdNotifiesTheHostInsideAGesture)
{
    processor.setParameterById("filter_resonance", 0.5f);
    // One set through the processor sends exactly three events, a value change wrapped in a
    // gesture; 17 is filter_resonance's host index.
    ASSERT_EQ(recorder.events.size(), 3u);
    EXPECT_EQ(recorder.events[0].kind, 'b');
    EXPECT_EQ(recorder.events[1].kind, 'v');
    EXPECT_EQ(recorder.events[2].kind, 'e');
    EXPECT_EQ(recorder.events[1].index, 17);
    EXPECT_FLOAT_EQ(processor.getFilterResonance(), 0.5f);
}

TEST_F(Parameters, UnknownIdChangesAndNotifiesNothing)
{
    processor.setFilterCutoff(1234.0f); // an engine value the parameters do not hold yet
    // The syncing setter and the NoSync one both ignore IDs absent from the map without throwing,
    // whether misspelt or empty.
    processor.setParameterById("filter_cutof", 100.0f);
    processor.setParameterByIdNoSync("", 1.0f);
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(processor.getFilterCutoff(), 1234.0f); // no sync ran
}

TEST_F(Parameters, DawSyncChangeRaisesEachRequestOnce)
{
    // Turning DAW Sync off raises both requests, and exchange(false) reads and clears each one.
    processor.setParameterById("daw_sync", 0.0f);
    EXPECT_TRUE(processor.hostLockResetRequest.exchange(false));
    EXPECT_TRUE(processor.clockResetRequest.exchange(false));
    // After a sync and a change to another parameter, neither flag is raised again. The requests
    // therefore follow a change of daw_sync, not every sync.
    processor.syncEngineFromParameters();
    processor.setParameterById("master_volume", 0.3f);
    EXPECT_FALSE(processor.hostLockResetRequest.load());
    EXPECT_FALSE(processor.clockResetRequest.load());
    EXPECT_FALSE(processor.getDawSync());
}

TEST_F(Parameters, ResetAllLeavesTheInitPatchAndKeepsDawSync)
{
    // Run once with DAW Sync off and once with it on, to show RESET ALL keeps either state.
    for (bool sync : {false, true})
    {
        processor.setParameterById("daw_sync", sync ? 1.0f : 0.0f);
        processor.setParameterById("patch2_source", 5);
        processor.setParameterById("patch2_amount", 0.7f);
        processor.setParameterById("seq1_step3_octave", 2);
        // The flags and events are cleared so that only what resetToInitPatch raises is checked.
        processor.clockResetRequest = false;
        processor.resetAllRequest = false;
        recorder.events.clear();

        processor.resetToInitPatch();

        EXPECT_EQ(processor.getDawSync(), sync);
        EXPECT_TRUE(processor.clockResetRequest.load());
        EXPECT_TRUE(processor.resetAllRequest.load());
        // Every one of the 135 parameters got exactly one gesture, DAW Sync last.
        int begins = 0;
        for (const auto& e : recorder.events)
            begins += e.kind == 'b';
        EXPECT_EQ(begins, ParameterTable::numParameters);
        // Index 24 is daw_sync: its gesture still comes last, even though its value is kept.
        EXPECT_EQ(recorder.events.back().index, 24);

        // i counts the eight steps of each sequencer, the eight patch routes and the eight rhythms
        // at once; s picks SEQ1 or SEQ2.
        for (int i = 0; i < 8; ++i)
        {
            for (int s = 0; s < 2; ++s)
            {
                EXPECT_EQ(processor.getSeqStepValue(s, i), 0.0f);
                EXPECT_EQ(processor.getSeqStepOctave(s, i), 0);
                EXPECT_FALSE(processor.getRhythmToSeq(i, s));
            }
            EXPECT_EQ(processor.getPatchSource(i), 0);
            EXPECT_EQ(processor.getPatchDestination(i), 0);
            EXPECT_EQ(processor.getPatchAmount(i), 0.0f);
            EXPECT_FALSE(processor.getRhythmOctave(i));
        }
        // The rhythm divisions return to this fixed set, not to one shared value.
        const int divisions[8] = {2, 3, 3, 5, 5, 7, 8, 11};
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(processor.getRhythmDivision(r), divisions[r]);
        // RESET ALL gives the declared defaults, not the power-on values: cutoff 602 Hz, drive
        // 2.25 and VCA decay 0.483, where a new instance showed 7000, 1.55 and 0.45.
        EXPECT_FLOAT_EQ(processor.getFilterCutoff(), 602.0f);
        EXPECT_FLOAT_EQ(processor.getFilterDrive(), 2.25f);
        EXPECT_FLOAT_EQ(processor.getVcoMainLevel(0), 0.5f);
        EXPECT_FLOAT_EQ(processor.getVcoMainLevel(1), 0.5f);
        EXPECT_EQ(processor.getVcoSubLevel(1, 1), 0.0f);
        EXPECT_EQ(processor.getVcoTune(1), 0.0f);
        EXPECT_FLOAT_EQ(processor.getVcaDecay(), 0.483f);
        EXPECT_FLOAT_EQ(processor.getLfoRate(0), 0.56f);
        EXPECT_FLOAT_EQ(processor.getLfoRate(1), 0.3f);
        // Divider 1 is choice index 0.
        EXPECT_EQ(processor.getRhythmClockDivider(), 1);
        EXPECT_TRUE(processor.getSeqAssign(0, 0));
        EXPECT_TRUE(processor.getSeqAssign(1, 0));
        EXPECT_FALSE(processor.getManualPlay());
    }
}

namespace
{
using Editor = QDVostrelAudioProcessorEditor;

juce::String numbered(const char* stem, int number, const char* suffix = "")
{
    // E.g. numbered("patch", 3, "_source") gives "patch3_source".
    return stem + juce::String(number) + suffix;
}

// The combo boxes by the parameter each one sets.
std::map<juce::String, juce::ComboBox*> boxesByParameter(Editor& e)
{
    using A = QDEditorTestAccess;
    // Pointers to members from QDEditorTestAccess reach the editor's private boxes. The map is
    // keyed by parameter ID so each table row can look up its box.
    std::map<juce::String, juce::ComboBox*> boxes{
        {"vco1_wave", &(e.*A::vco1WaveBox)},
        {"vco2_wave", &(e.*A::vco2WaveBox)},
        {"scale_root", &(e.*A::rootKeyBox)},
        {"quantize_mode", &(e.*A::scaleBox)},
        {"seq_octave_range", &(e.*A::seqOctaveRangeBox)},
        {"rhythm_clock_div", &(e.*A::rhythmClockBox)},
        {"seq1_length", &(e.*A::seq1LengthBox)},
        {"seq2_length", &(e.*A::seq2LengthBox)},
        {"seq1_direction", &(e.*A::seq1DirectionBox)},
        {"seq2_direction", &(e.*A::seq2DirectionBox)},
    };
    for (int p = 1; p <= 8; ++p)
    {
        // IDs count from 1 while the box arrays count from 0.
        boxes[numbered("patch", p, "_source")] = &(e.*A::patchSourceBoxes)[size_t(p - 1)];
        boxes[numbered("patch", p, "_destination")] = &(e.*A::patchDestinationBoxes)[size_t(p - 1)];
    }
    for (int n = 1; n <= 2; ++n)
        boxes[numbered("lfo", n, "_wave")] = &(e.*A::lfoWaveBoxes)[size_t(n - 1)];
    return boxes;
}

// RESET ALL's order, which hosts see, written out apart from the table.
std::vector<juce::String> resetAllOrder()
{
    // Gesture begins must match this list exactly, so the nesting of each loop sets the
    // interleaving. The steps go seq1_step1, seq2_step1, seq1_step1_octave, seq2_step1_octave,
    // then step 2. In all the groups add up to 2 + 14 + 13 + 32 + 17 + 32 + 24 + 1 = 135 IDs.
    std::vector<juce::String> order{"scale_root", "quantize_mode"};
    for (const char* vco : {"vco1", "vco2"})
        for (const char* suffix :
             {"_wave", "_tune", "_main", "_sub1_div", "_sub1_level", "_sub2_div", "_sub2_level"})
            order.push_back(juce::String(vco) + suffix);
    for (const char* id : {"filter_cutoff", "filter_resonance", "filter_drive", "vcf_eg_amount", "vcf_attack",
                           "vcf_decay", "vca_attack", "vca_decay", "master_volume", "manual_play",
                           "manual_tempo", "rhythm_clock_div", "seq_octave_range"})
        order.push_back(id);
    for (int k = 1; k <= 8; ++k)
        for (const char* suffix : {"", "_octave"})
            for (const char* stem : {"seq1_step", "seq2_step"})
                order.push_back(numbered(stem, k, suffix));
    for (const char* id :
         {"seq1_length", "seq2_length", "seq1_direction", "seq2_direction", "seq1_assign_osc",
          "seq1_assign_sub1", "seq1_assign_sub2", "seq2_assign_osc", "seq2_assign_sub1", "seq2_assign_sub2",
          "vco2_follows_seq1", "lfo1_rate", "lfo1_sync", "lfo1_wave", "lfo2_rate", "lfo2_sync", "lfo2_wave"})
        order.push_back(id);
    for (int r = 1; r <= 8; ++r)
        for (const char* suffix : {"_division", "_to_seq1", "_to_seq2", "_octave"})
            order.push_back(numbered("rhythm", r, suffix));
    for (int p = 1; p <= 8; ++p)
        for (const char* suffix : {"_source", "_destination", "_amount"})
            order.push_back(numbered("patch", p, suffix));
    // daw_sync last, matching the final gesture index 24 checked in the fixture test.
    order.push_back("daw_sync");
    return order;
}
} // namespace

// What a host sees of each parameter is in the committed listing (GoldenTests.cpp); here, what a new
// instance plays is what it shows, what RESET ALL gives each parameter, and what the editor's control
// for it travels and returns to.
TEST(ParameterTable, EngineResetAllAndEditorFollowEveryRow)
{
    using Kind = ParameterTable::Kind;
    ScopedTestFolders folders;
    QDVostrelAudioProcessor processor;
    const auto& rows = ParameterTable::rows();
    const auto& params = processor.getParameters();
    ASSERT_EQ(rows.size(), size_t(ParameterTable::numParameters));
    // Only the table's rows are walked, so the host list needs at least that many entries.
    ASSERT_GE(params.size(), ParameterTable::numParameters);

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE(row.id);
        auto* param = dynamic_cast<juce::RangedAudioParameter*>(params[int(i)]);
        ASSERT_NE(param, nullptr);
        EXPECT_EQ(processor.parametersById.at(row.id.toStdString()), param);
        // The engine starts from the value the parameter shows (the round trip of a skewed range costs
        // a few float ulps).
        const float shown = hostValueOf(processor, row.id);
        // engineValueIn reads the engine's value for the row, and parameterValueOf turns it into
        // the parameter's units by kind. A mismatch means the engine did not start from what the
        // host shows.
        EXPECT_NEAR(ParameterTable::parameterValueOf(row.engineValueIn(processor), row.kind), shown,
                    2e-4f * std::max(1.0f, std::abs(shown)));
    }

    // RESET ALL: every parameter but DAW Sync goes to its INIT value, in RESET ALL's own order.
    processor.setParameterById("daw_sync", 0.0f);
    {
        // The recorder lives only in this block, and only gesture starts are kept, compared by ID
        // with the hand-written order.
        ParameterRecorder recorder(processor);
        processor.resetToInitPatch();
        std::vector<juce::String> gestures;
        for (const auto& event : recorder.events)
            if (event.kind == ParameterRecorder::Event::gestureStart)
                gestures.push_back(event.id);
        EXPECT_EQ(gestures, resetAllOrder());
    }
    for (const auto& row : rows)
    {
        // keptByReset marks the rows RESET ALL leaves alone; their values are checked separately,
        // as with daw_sync below.
        if (!row.keptByReset())
        {
            EXPECT_NEAR(hostValueOf(processor, row.id), row.init, 2e-4 * std::max(1.0, row.init)) << row.id;
        }
    }
    // DAW Sync keeps the 0 set before the reset, although its declared value is 1.
    EXPECT_EQ(hostValueOf(processor, "daw_sync"), 0.0f);

    // The editor's knobs travel their parameters' ranges and return to the INIT values.
    const auto editor = openEditorWithoutTimer(processor);
    ASSERT_NE(editor, nullptr);
    const auto knobs = knobsByParameter(*editor);
    const auto boxes = boxesByParameter(*editor);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.id);
        // Each row is matched first to a knob, then to a combo box; a row with neither must be a
        // flag or an octave step.
        if (const auto knob = knobs.find(row.id); knob != knobs.end())
        {
            auto& slider = *knob->second;
            EXPECT_EQ(slider.getMinimum(), row.range.minimum);
            EXPECT_EQ(slider.getMaximum(), row.range.maximum);
            EXPECT_EQ(slider.getInterval(), row.range.interval);
            EXPECT_TRUE(slider.isDoubleClickReturnEnabled());
            // Double-click must return to the INIT value, not to the power-on value.
            EXPECT_EQ(slider.getDoubleClickReturnValue(), row.init);
            // The envelope times keep the parameters' skew; the cutoff knob travels logarithmically
            // and the tempo strip linearly, by design.
            if (row.text == &ParameterTable::timeValueToText)
            {
                // Only rows with the time text check the skew: half the slider's length must reach
                // the range's skew centre, e.g. 1.0 s for vcf_attack.
                EXPECT_NEAR(slider.proportionOfLengthToValue(0.5), row.range.skewCentre, 1e-9);
            }
        }
        else if (const auto box = boxes.find(row.id); box != boxes.end())
        {
            // One item per whole value of the range, e.g. 0 to 7 needs 8 items.
            EXPECT_EQ(box->second->getNumItems(), int(row.range.maximum - row.range.minimum) + 1);
        }
        else
        {
            // Set by toggles and arrows, which have no range of their own.
            EXPECT_TRUE(row.kind == Kind::flag || row.id.endsWith("_octave"));
        }
    }
}

// The engine's destination numbers and the host's destination items are written apart; each number
// must name its item, so that a route plays the destination its host text and caption say.
TEST(ParameterTable, EveryEngineDestinationNamesItsHostItem)
{
    namespace D = PatchDestination;
    // Keyed by engine number, so two destinations sharing a number would collapse into one entry
    // and fail the size check below.
    std::map<int, std::string> expected = {
        {D::off, "Off"},
        {D::vco1Pitch, "VCO1 Pitch"},
        {D::vco2Pitch, "VCO2 Pitch"},
        {D::filterCutoff, "Filter Cutoff"},
        {D::filterResonance, "Filter Resonance"},
        {D::filterDrive, "Filter Drive"},
        {D::vcfEgAmount, "VCF EG Amount"},
        {D::masterVolume, "Master Volume"},
        {D::vco1Pwm, "VCO1 PWM"},
        {D::vco2Pwm, "VCO2 PWM"},
        {D::trigger, "TRIGGER"},
        {D::seq1Clock, "SEQ1 CLOCK"},
        {D::seq2Clock, "SEQ2 CLOCK"},
        {D::reset, "RESET"},
        {D::seq1Step, "SEQ1 STEP"},
        {D::seq2Step, "SEQ2 STEP"},
        {D::vcfAttack, "VCF ATTACK"},
        {D::vcfDecay, "VCF DECAY"},
        {D::vcaAttack, "VCA ATTACK"},
        {D::vcaDecay, "VCA DECAY"},
        {D::lfo1Rate, "LFO 1 RATE"},
        {D::lfo2Rate, "LFO 2 RATE"},
    };
    // The families the engine numbers from their first member.
    const char* subDividers[] = {"VCO1 SUB1 Div", "VCO1 SUB2 Div", "VCO2 SUB1 Div", "VCO2 SUB2 Div"};
    for (int k = 0; k < 4; ++k)
        expected[D::vco1Sub1Div + k] = subDividers[k];
    const char* levels[] = {"VCO1 Main Level", "VCO1 SUB1 Level", "VCO1 SUB2 Level",
                            "VCO2 Main Level", "VCO2 SUB1 Level", "VCO2 SUB2 Level"};
    for (int k = 0; k < 6; ++k)
        expected[D::vco1MainLevel + k] = levels[k];
    for (int k = 0; k < 8; ++k)
    {
        // k runs 0 to 7 while the names count 1 to 8.
        const auto number = std::to_string(k + 1);
        expected[D::seq1Step1 + k] = "SEQ1 STEP " + number;
        expected[D::seq2Step1 + k] = "SEQ2 STEP " + number;
        expected[D::rhythm1Div + k] = "RHYTHM " + number + " DIV";
    }

    // Every item is named by exactly one engine number.
    const int items = int(std::size(ParameterTable::patchDestinationItems));
    // The keys are distinct, there are as many as items, the smallest is 0 and each is below
    // items. Together this makes the keys exactly 0 to items - 1, each naming one item.
    ASSERT_EQ(int(expected.size()), items);
    EXPECT_EQ(expected.begin()->first, 0);
    EXPECT_EQ(D::last, items - 1);
    for (const auto& [destination, name] : expected)
    {
        ASSERT_LT(destination, items) << name;
        EXPECT_EQ(ParameterTable::patchDestinationItems[destination], name) << "destination " << destination;
    }
}

// The editor looks its knobs' ranges and homes up by ID; a misspelt ID must not quietly hand out
// the first row's.
TEST(ParameterTableDeathTest, UnknownIdStopsTheProgram)
{
    // The threadsafe style re-runs the test binary to execute the statement instead of forking the
    // running process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A known ID returns a reference into the table itself, and lfo2_wave is its last row.
    EXPECT_EQ(&ParameterTable::row("lfo2_wave"), &ParameterTable::rows().back());
    // The empty pattern matches any output; the only requirement is that the process dies.
    EXPECT_DEATH(ParameterTable::row("filter_cutof"), "");
}
