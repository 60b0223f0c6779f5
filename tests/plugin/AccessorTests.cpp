/*
 * Tests QDVostrelAudioProcessor directly, with no host or bundle involved. It checks that the
 * setters clamp values into their ranges and that out-of-range indices are ignored on both reads
 * and writes. It also covers the power-on values, the reset requests that DAW sync raises, the
 * preset name and the fixed answers given to a host. Each TEST_F gets a new processor from the
 * fixture, so no test sees another's changes.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// One clamping check: a setter that writes an out-of-range value and a getter that reads the
// result back. The getter returns double so int and float accessors fit in one table. Float
// expectations are written as float literals, so after widening both sides hold the same float and
// EXPECT_DOUBLE_EQ can match them.
struct ClampCase
{
    const char* name;
    std::function<void(QDVostrelAudioProcessor&)> set;
    std::function<double(const QDVostrelAudioProcessor&)> get;
    double expected;
};

class Accessors : public ::testing::Test
{
protected:
    // Built fresh for each test, so the power-on checks below see an untouched processor.
    QDVostrelAudioProcessor processor;
};
} // namespace

TEST_F(Accessors, SettersClampIntoTheirRanges)
{
    using P = QDVostrelAudioProcessor;
    // The clock divider cases expect rounding down to one of 1, 2, 4 or 8: 3 gives 2, both 5 and 7
    // give 4, 100 caps at 8 and 0 lifts to 1. The other cases each probe a single bound, such as a
    // manual tempo of 4000 held at 3000 and a patch destination of 60 held at 55.
    const ClampCase cases[] = {
        {"clock divider 0", [](P& p) { p.setRhythmClockDivider(0); },
         [](const P& p) { return p.getRhythmClockDivider(); }, 1},
        {"clock divider 1", [](P& p) { p.setRhythmClockDivider(1); },
         [](const P& p) { return p.getRhythmClockDivider(); }, 1},
        {"clock divider 3", [](P& p) { p.setRhythmClockDivider(3); },
         [](const P& p) { return p.getRhythmClockDivider(); }, 2},
        {"clock divider 5", [](P& p) { p.setRhythmClockDivider(5); },
         [](const P& p) { return p.getRhythmClockDivider(); }, 4},
        {"clock divider 7", [](P& p) { p.setRhythmClockDivider(7); },
         [](const P& p) { return p.getRhythmClockDivider(); }, 4},
        {"clock divider 100", [](P& p) { p.setRhythmClockDivider(100); },
         [](const P& p) { return p.getRhythmClockDivider(); }, 8},
        {"sub division 0", [](P& p) { p.setVcoSubDivision(0, 0, 0); },
         [](const P& p) { return p.getVcoSubDivision(0, 0); }, 1},
        {"sub division -5", [](P& p) { p.setVcoSubDivision(1, 1, -5); },
         [](const P& p) { return p.getVcoSubDivision(1, 1); }, 1},
        {"sub division 17", [](P& p) { p.setVcoSubDivision(1, 0, 17); },
         [](const P& p) { return p.getVcoSubDivision(1, 0); }, 16},
        {"seq length 0", [](P& p) { p.setSeqLength(0, 0); }, [](const P& p) { return p.getSeqLength(0); }, 1},
        {"seq length 9", [](P& p) { p.setSeqLength(1, 9); }, [](const P& p) { return p.getSeqLength(1); }, 8},
        {"patch destination -3", [](P& p) { p.setPatchDestination(2, -3); },
         [](const P& p) { return p.getPatchDestination(2); }, 0},
        {"patch destination 60", [](P& p) { p.setPatchDestination(2, 60); },
         [](const P& p) { return p.getPatchDestination(2); }, 55},
        {"patch source 18", [](P& p) { p.setPatchSource(7, 18); },
         [](const P& p) { return p.getPatchSource(7); }, 17},
        {"vcf decay 0.001", [](P& p) { p.setVcfDecay(0.001f); }, [](const P& p) { return p.getVcfDecay(); },
         0.005f},
        {"vcf attack 0.0005", [](P& p) { p.setVcfAttack(0.0005f); },
         [](const P& p) { return p.getVcfAttack(); }, 0.001f},
        {"vca decay 11", [](P& p) { p.setVcaDecay(11.0f); }, [](const P& p) { return p.getVcaDecay(); },
         10.0f},
        {"manual tempo 10", [](P& p) { p.setManualTempo(10.0f); },
         [](const P& p) { return p.getManualTempo(); }, 20.0f},
        {"manual tempo 4000", [](P& p) { p.setManualTempo(4000.0f); },
         [](const P& p) { return p.getManualTempo(); }, 3000.0f},
        {"scale root 12", [](P& p) { p.setScaleRoot(12); }, [](const P& p) { return p.getScaleRoot(); }, 11},
        {"quantize mode -1", [](P& p) { p.setQuantizeMode(-1); },
         [](const P& p) { return p.getQuantizeMode(); }, 0},
        {"cutoff 5", [](P& p) { p.setFilterCutoff(5.0f); }, [](const P& p) { return p.getFilterCutoff(); },
         20.0f},
        {"drive 9", [](P& p) { p.setFilterDrive(9.0f); }, [](const P& p) { return p.getFilterDrive(); },
         4.0f},
        {"eg amount -2", [](P& p) { p.setVcfEgAmount(-2.0f); }, [](const P& p) { return p.getVcfEgAmount(); },
         -1.0f},
        {"tune 30", [](P& p) { p.setVcoTune(0, 30.0f); }, [](const P& p) { return p.getVcoTune(0); }, 24.0f},
        {"wave 3", [](P& p) { p.setVcoWave(1, 3); }, [](const P& p) { return p.getVcoWave(1); }, 2},
        {"step value 1.5", [](P& p) { p.setSeqStepValue(1, 7, 1.5f); },
         [](const P& p) { return p.getSeqStepValue(1, 7); }, 1.0f},
        {"step octave -3", [](P& p) { p.setSeqStepOctave(0, 0, -3); },
         [](const P& p) { return p.getSeqStepOctave(0, 0); }, -2},
        {"direction 4", [](P& p) { p.setSeqDirection(0, 4); },
         [](const P& p) { return p.getSeqDirection(0); }, 3},
        {"octave range 3", [](P& p) { p.setSeqOctaveRange(3); },
         [](const P& p) { return p.getSeqOctaveRange(); }, 2},
        {"lfo rate 2", [](P& p) { p.setLfoRate(1, 2.0f); }, [](const P& p) { return p.getLfoRate(1); }, 1.0f},
        {"lfo wave 5", [](P& p) { p.setLfoWave(0, 5); }, [](const P& p) { return p.getLfoWave(0); }, 2},
        {"rhythm division 0", [](P& p) { p.setRhythmDivision(3, 0); },
         [](const P& p) { return p.getRhythmDivision(3); }, 1},
        {"rhythm division 20", [](P& p) { p.setRhythmDivision(3, 20); },
         [](const P& p) { return p.getRhythmDivision(3); }, 16},
        {"patch amount -1.5", [](P& p) { p.setPatchAmount(0, -1.5f); },
         [](const P& p) { return p.getPatchAmount(0); }, -1.0f},
    };
    for (const auto& c : cases)
    {
        c.set(processor);
        EXPECT_DOUBLE_EQ(c.get(processor), c.expected) << c.name;
    }
}

TEST_F(Accessors, IndicesOutOfRangeGiveNeutralValuesAndChangeNothing)
{
    // Indices that are too high or negative read back as neutral values: division 1, step value 0,
    // wave 0, no assignment and no pulses.
    EXPECT_EQ(processor.getRhythmDivision(8), 1);
    EXPECT_EQ(processor.getRhythmDivision(-1), 1);
    EXPECT_EQ(processor.getSeqStepValue(0, 8), 0.0f);
    EXPECT_EQ(processor.getSeqStepValue(2, 0), 0.0f);
    EXPECT_EQ(processor.getLfoDisplayValue(2), 0.0f);
    EXPECT_EQ(processor.getVcoWave(2), 0);
    EXPECT_FALSE(processor.getSeqAssign(0, 3));
    EXPECT_EQ(processor.getRhythmPulseCount(8), 0);

    // Snapshot of all eight patch amounts, compared after the bad writes to show that none of them
    // landed in a neighbouring slot.
    float amounts[8];
    for (int i = 0; i < 8; ++i)
        amounts[i] = processor.getPatchAmount(i);
    processor.setPatchAmount(8, 0.5f);
    processor.setPatchAmount(-1, 0.5f);
    // Sub index 2 is past the two subs of a VCO. The checks below expect both subs of VCO1 to keep
    // their power-on divisions of 2 and 3.
    processor.setVcoSubDivision(0, 2, 5);
    processor.setSeqStepValue(0, 8, 0.5f);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(processor.getPatchAmount(i), amounts[i]);
    EXPECT_EQ(processor.getVcoSubDivision(0, 0), 2);
    EXPECT_EQ(processor.getVcoSubDivision(0, 1), 3);
}

// Exact comparisons, because the getters are expected to return the stored constants and not
// values rounded through a normalised range. The cutoff of 7000 is the value the host shows as
// 7000 Hz, against a declared default of 602 Hz.
TEST_F(Accessors, PowerOnValuesDifferFromParameterDefaults)
{
    EXPECT_EQ(processor.getFilterCutoff(), 7000.0f);
    EXPECT_EQ(processor.getFilterResonance(), 0.22f);
    EXPECT_EQ(processor.getFilterDrive(), 1.55f);
    EXPECT_EQ(processor.getVcfAttack(), 0.005f);
    EXPECT_EQ(processor.getVcaAttack(), 0.005f);
    EXPECT_EQ(processor.getVcfDecay(), 0.35f);
    EXPECT_EQ(processor.getVcaDecay(), 0.45f);
    EXPECT_EQ(processor.getSeqStepValue(0, 1), 0.25f);
    EXPECT_EQ(processor.getSeqStepValue(1, 3), 0.5f);
    EXPECT_TRUE(processor.getDawSync());
    EXPECT_EQ(processor.getHostTempo(), 120.0f);
}

// Sync starts on, so this call sequence turns it off and then on again. exchange(false) reads each
// request and clears it, so the false second reads show nothing stays pending after one read, even
// though setDawSync was called twice.
TEST_F(Accessors, DawSyncRaisesBothRequestsOnceHowEverOftenItIsSet)
{
    processor.setDawSync(false);
    processor.setDawSync(true);
    EXPECT_TRUE(processor.hostLockResetRequest.exchange(false));
    EXPECT_TRUE(processor.clockResetRequest.exchange(false));
    EXPECT_FALSE(processor.hostLockResetRequest.exchange(false));
    EXPECT_FALSE(processor.clockResetRequest.exchange(false));
}

TEST_F(Accessors, PresetNameIsKeptAsGiven)
{
    // The name starts empty, and later comes back unchanged even with a non-ASCII letter and a
    // slash in it.
    EXPECT_TRUE(processor.getCurrentPresetName().isEmpty());
    processor.setCurrentPresetName(juce::String::fromUTF8("Bässe / 01"));
    EXPECT_EQ(processor.getCurrentPresetName(), juce::String::fromUTF8("Bässe / 01"));
}

// Needs no fixture because these answers are fixed. There is a single program whose name stays
// empty even after changeProgramName.
TEST(ProcessorShell, HostFacingAnswers)
{
    QDVostrelAudioProcessor processor;
    EXPECT_EQ(processor.getName(), "TALVORN");
    EXPECT_TRUE(std::isinf(processor.getTailLengthSeconds()));
    EXPECT_TRUE(processor.acceptsMidi());
    EXPECT_TRUE(processor.producesMidi());
    EXPECT_FALSE(processor.isMidiEffect());
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    processor.setCurrentProgram(0);
    processor.changeProgramName(0, "x");
    EXPECT_TRUE(processor.getProgramName(0).isEmpty());
    EXPECT_EQ(processor.getLatencySamples(), 0);

    // One layout is reused for all four checks, and only its output bus is replaced each time:
    // mono and stereo must be accepted, 5.1 and a disabled bus rejected.
    juce::AudioProcessor::BusesLayout layout;
    for (const auto& set : {juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo()})
    {
        layout.outputBuses = {set};
        EXPECT_TRUE(processor.checkBusesLayoutSupported(layout)) << set.getDescription();
    }
    for (const auto& set : {juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::disabled()})
    {
        layout.outputBuses = {set};
        EXPECT_FALSE(processor.checkBusesLayoutSupported(layout)) << set.getDescription();
    }
}
