// Any bytes given to setStateInformation leave every engine value in its range, every parameter at a
// finite normalised value, and the instrument playing finite samples within [-2, 2].

#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace
{
// Marked noreturn, so checkRange needs no code after its call. The value is printed with %g, which
// also shows NaN and infinities readably.
[[noreturn]] void fail(const char* what, double value)
{
    std::fprintf(stderr, "state blob fuzz: %s = %g\n", what, value);
    std::abort();
}

// Both bounds are inclusive. For example, vco1Tune at 24.0 passes but 24.01 fails.
void checkRange(const char* what, double value, double lo, double hi)
{
    if (!(value >= lo && value <= hi)) // also false for NaN
        fail(what, value);
}

// Engine values are read straight from the processor's atomics, not through its parameters. This
// catches a value that a state load wrote without going through a parameter. Every host-visible
// parameter's normalised value is then checked too.
void checkEngineValues(const QDVostrelAudioProcessor& p)
{
    // value points at the first atomic. count elements are read as value[i], so a scalar has count
    // 1 and an array names its length.
    struct IntRange
    {
        const char* name;
        const std::atomic<int>* value;
        int count, lo, hi;
    };
    // For example, patchDestination has 8 slots, each of which must lie in 0..55.
    const IntRange ints[] = {
        {"vco1Wave", &p.vco1Wave, 1, 0, 2},
        {"vco2Wave", &p.vco2Wave, 1, 0, 2},
        {"vco1Sub1Div", &p.vco1Sub1Div, 1, 1, 16},
        {"vco1Sub2Div", &p.vco1Sub2Div, 1, 1, 16},
        {"vco2Sub1Div", &p.vco2Sub1Div, 1, 1, 16},
        {"vco2Sub2Div", &p.vco2Sub2Div, 1, 1, 16},
        {"scaleRoot", &p.scaleRoot, 1, 0, 11},
        {"quantizeMode", &p.quantizeMode, 1, 0, 7},
        {"seqOctaveRange", &p.seqOctaveRange, 1, 0, 2},
        {"seq1Length", &p.seq1Length, 1, 1, 8},
        {"seq2Length", &p.seq2Length, 1, 1, 8},
        {"seq1Direction", &p.seq1Direction, 1, 0, 3},
        {"seq2Direction", &p.seq2Direction, 1, 0, 3},
        {"lfoWave", p.lfoWave, 2, 0, 2},
        {"rhythmDivision", p.rhythmDivision, 8, 1, 16},
        {"seq1StepOctave", p.seq1StepOctave, 8, -2, 2},
        {"seq2StepOctave", p.seq2StepOctave, 8, -2, 2},
        {"patchSource", p.patchSource, 8, 0, 17},
        {"patchDestination", p.patchDestination, 8, 0, 55},
    };
    for (const auto& range : ints)
        for (int i = 0; i < range.count; ++i)
            checkRange(range.name, range.value[i].load(), range.lo, range.hi);

    // A range check would not do here: 3 lies inside 1..8 but is not an allowed divider.
    const int divider = p.rhythmClockDivider.load();
    if (divider != 1 && divider != 2 && divider != 4 && divider != 8)
        fail("rhythmClockDivider", divider);

    struct FloatRange
    {
        const char* name;
        const std::atomic<float>* value;
        int count;
        float lo, hi;
    };
    // Some lower bounds are above zero. For example, vcfAttack must stay at or above 0.001 and
    // filterCutoff at or above 20.
    const FloatRange floats[] = {
        {"vco1Tune", &p.vco1Tune, 1, -24.0f, 24.0f},
        {"vco2Tune", &p.vco2Tune, 1, -24.0f, 24.0f},
        {"vco1Main", &p.vco1Main, 1, 0.0f, 1.0f},
        {"vco2Main", &p.vco2Main, 1, 0.0f, 1.0f},
        {"vco1Sub1Level", &p.vco1Sub1Level, 1, 0.0f, 1.0f},
        {"vco1Sub2Level", &p.vco1Sub2Level, 1, 0.0f, 1.0f},
        {"vco2Sub1Level", &p.vco2Sub1Level, 1, 0.0f, 1.0f},
        {"vco2Sub2Level", &p.vco2Sub2Level, 1, 0.0f, 1.0f},
        {"filterCutoff", &p.filterCutoff, 1, 20.0f, 18000.0f},
        {"filterResonance", &p.filterResonance, 1, 0.0f, 1.0f},
        {"filterDrive", &p.filterDrive, 1, 0.5f, 4.0f},
        {"masterVolume", &p.masterVolume, 1, 0.0f, 1.0f},
        {"vcfEgAmount", &p.vcfEgAmount, 1, -1.0f, 1.0f},
        {"vcfAttack", &p.vcfAttack, 1, 0.001f, 10.0f},
        {"vcfDecay", &p.vcfDecay, 1, 0.005f, 10.0f},
        {"vcaAttack", &p.vcaAttack, 1, 0.001f, 10.0f},
        {"vcaDecay", &p.vcaDecay, 1, 0.005f, 10.0f},
        {"manualTempo", &p.manualTempo, 1, 20.0f, 3000.0f},
        {"seq1Step", p.seq1Step, 8, -1.0f, 1.0f},
        {"seq2Step", p.seq2Step, 8, -1.0f, 1.0f},
        {"lfoRate", p.lfoRate, 2, 0.0f, 1.0f},
        {"patchAmount", p.patchAmount, 8, -1.0f, 1.0f},
    };
    for (const auto& range : floats)
        for (int i = 0; i < range.count; ++i)
            checkRange(range.name, range.value[i].load(), range.lo, range.hi);

    // getValue is the normalised value, so every parameter must lie in [0, 1], and NaN fails.
    for (auto* parameter : p.getParameters())
        checkRange("normalised parameter value", parameter->getValue(), 0.0, 1.0);
}

void renderAndCheck(QDVostrelAudioProcessor& p)
{
    // Two short blocks: the first takes the requested resets, and a key pressed in it keeps the
    // voice sounding whatever the sequencers do.
    constexpr int blockSize = 128;
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    // Audio from both blocks is checked, so both the block that takes the resets and the block
    // after it must stay in [-2, 2].
    for (int block = 0; block < 2; ++block)
    {
        midi.clear();
        // The key lands at offset 17 inside the first 128-sample block.
        if (block == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 48, 0.9f), 17);
        p.processBlock(buffer, midi);
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < blockSize; ++i)
                checkRange("output sample", buffer.getSample(channel, i), -2.0, 2.0);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The processor is prepared at 48 kHz with 128-sample blocks before any state arrives, so each
    // load hits an instance that is already running.
    QDVostrelAudioProcessor processor;
    processor.setRateAndBufferSizeDetails(48000.0, 128);
    processor.prepareToPlay(48000.0, 128);

    // The whole input is taken as one blob. An empty input is passed as a size of 0.
    processor.setStateInformation(data, int(size));
    checkEngineValues(processor);
    renderAndCheck(processor);

    // A second load over the first one: the groups a short blob leaves alone now hold fuzzed values.
    processor.setStateInformation(data + size / 2, int(size - size / 2));
    checkEngineValues(processor);
    renderAndCheck(processor);
    // Checked once more after rendering, so that playing cannot push a loaded value out of range
    // either.
    checkEngineValues(processor);
    return 0;
}
