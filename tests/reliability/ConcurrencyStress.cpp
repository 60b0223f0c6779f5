// One thread renders blocks with MIDI, host automation and a transport that jumps, while another
// does what the editor and the host's state calls do, as fast as it can: every setter of the
// accessor API, setParameterById with every ID, RESET ALL, state saves and loads, the preset name
// and the editor's reads of the published values. Built with ThreadSanitizer, which reports any
// data race between the two.
// Usage: concurrency_stress [--seconds S]

#include "processor/PluginProcessor.h"
#include "tests/support/FakePlayHead.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Processor = QDVostrelAudioProcessor;

// Every setter, called with an index and a value that run through and beyond its range.
using Setter = void (*)(Processor&, int, float);
const Setter setters[] = {
    [](Processor& p, int i, float v) { p.setVcoWave(i % 3 - 1, int(v)); },
    [](Processor& p, int i, float v) { p.setVcoTune(i % 3, v); },
    [](Processor& p, int i, float v) { p.setVcoMainLevel(i % 2, v / 10.0f); },
    [](Processor& p, int i, float v) { p.setVcoSubDivision(i % 2, i % 3, int(v)); },
    [](Processor& p, int i, float v) { p.setVcoSubLevel(i % 2, i % 3, v / 10.0f); },
    [](Processor& p, int, float v) { p.setScaleRoot(int(v)); },
    [](Processor& p, int, float v) { p.setQuantizeMode(int(v)); },
    [](Processor& p, int, float v) { p.setFilterCutoff(v * 1000.0f); },
    [](Processor& p, int, float v) { p.setFilterResonance(v / 10.0f); },
    [](Processor& p, int, float v) { p.setFilterDrive(v); },
    [](Processor& p, int, float v) { p.setMasterVolume(v / 10.0f); },
    [](Processor& p, int, float v) { p.setVcfEgAmount(v / 10.0f); },
    [](Processor& p, int, float v) { p.setVcfAttack(v); },
    [](Processor& p, int, float v) { p.setVcfDecay(v); },
    [](Processor& p, int, float v) { p.setVcaAttack(v); },
    [](Processor& p, int, float v) { p.setVcaDecay(v); },
    [](Processor& p, int i, float) { p.setManualPlay(i % 2 == 0); },
    [](Processor& p, int, float v) { p.setManualTempo(v * 200.0f); },
    [](Processor& p, int, float v) { p.setRhythmClockDivider(int(v)); },
    [](Processor& p, int, float v) { p.setSeqOctaveRange(int(v)); },
    [](Processor& p, int i, float v) { p.setSeqStepValue(i % 2, i % 9, v / 5.0f - 1.0f); },
    [](Processor& p, int i, float v) { p.setSeqStepOctave(i % 2, i % 9, int(v) - 5); },
    [](Processor& p, int i, float v) { p.setSeqLength(i % 2, int(v)); },
    [](Processor& p, int i, float v) { p.setSeqDirection(i % 2, int(v)); },
    [](Processor& p, int i, float) { p.setSeqAssign(i % 2, i % 4, i % 3 == 0); },
    [](Processor& p, int i, float) { p.setVco2FollowsSeq1(i % 2 == 0); },
    [](Processor& p, int i, float v) { p.setLfoRate(i % 3, v / 10.0f); },
    [](Processor& p, int i, float) { p.setLfoSync(i % 3, i % 2 == 0); },
    [](Processor& p, int i, float v) { p.setLfoWave(i % 3, int(v)); },
    [](Processor& p, int i, float v) { p.setRhythmDivision(i % 9, int(v) * 2); },
    [](Processor& p, int i, float) { p.setRhythmToSeq(i % 9, i % 2, i % 3 != 0); },
    [](Processor& p, int i, float) { p.setRhythmOctave(i % 9, i % 2 == 0); },
    [](Processor& p, int i, float v) { p.setPatchSource(i % 9, int(v) * 2); },
    [](Processor& p, int i, float v) { p.setPatchDestination(i % 9, int(v) * 6); },
    [](Processor& p, int i, float v) { p.setPatchAmount(i % 9, v / 5.0f - 1.0f); },
    [](Processor& p, int i, float) { p.setDawSync(i % 7 != 0); },
};

// What the editor's refresh timer reads; the sum only keeps the reads from being dropped.
float readPublished(const Processor& p)
{
    float sum = p.getHostTempo() + (p.isHostPlaying() ? 1.0f : 0.0f);
    for (int k = 0; k < 2; ++k)
        sum += float(p.getCurrentSeqStep(k)) + p.getLfoDisplayValue(k) + float(p.lfoRateText(k).length());
    for (int r = 0; r < 8; ++r)
        sum += float(p.getRhythmPulseCount(r)) + float(p.getRhythmDivision(r));
    return sum + p.getFilterCutoff() + float(p.getCurrentPresetName().length());
}

volatile float editorReads = 0.0f;
} // namespace

int main(int argc, char** argv)
{
    double seconds = 4.0;
    if (argc == 3 && std::strcmp(argv[1], "--seconds") == 0)
        seconds = std::stod(argv[2]);

    Processor processor;
    // Read and moved on the audio thread only, as a host's transport is.
    FakePlayHead transport;
    transport.playing = true;
    transport.bpm = 600.0;
    processor.setPlayHead(&transport);
    processor.setRateAndBufferSizeDetails(48000.0, 1024);
    processor.prepareToPlay(48000.0, 1024);

    std::vector<juce::String> ids;
    for (const auto& entry : processor.parametersById)
        ids.push_back(entry.first);

    std::atomic<bool> done{false};
    long long setterCalls = 0, parameterSets = 0, resets = 0, stateLoads = 0, stateSaves = 0, names = 0;
    std::thread messageThread(
        [&]
        {
            juce::MemoryBlock state;
            for (int k = 0; !done.load(); ++k)
            {
                const float value = float(k % 11);
                for (const auto setter : setters)
                    setter(processor, k, value);
                setterCalls += long(std::size(setters));

                processor.setParameterById(ids[size_t(k) % ids.size()], value * 1000.0f - 500.0f);
                ++parameterSets;
                editorReads = readPublished(processor);

                if (k % 5 == 0)
                {
                    state.reset();
                    processor.getStateInformation(state);
                    ++stateSaves;
                }
                if (k % 5 == 2)
                {
                    // The whole blob, or one cut short at a point that moves through every group.
                    const int size = k % 3 == 0 ? int(state.getSize()) : k % int(state.getSize() + 1);
                    processor.setStateInformation(state.getData(), size);
                    ++stateLoads;
                }
                if (k % 97 == 0)
                {
                    processor.resetToInitPatch();
                    ++resets;
                }
                if (k % 3 == 0)
                {
                    processor.setCurrentPresetName("Preset " + juce::String(k));
                    ++names;
                }
            }
        });

    // The audio thread.
    auto& parameters = processor.getParameters();
    juce::AudioBuffer<float> buffer(2, 1024);
    juce::MidiBuffer midi;
    midi.ensureSize(1 << 14);
    long long blocks = 0;
    bool finite = true;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds)
    {
        const int numSamples = 64 << (blocks % 5);
        buffer.setSize(2, numSamples, false, false, true);
        midi.clear();
        midi.addEvent(juce::MidiMessage::noteOn(1, 40 + int(blocks % 40), juce::uint8(100)), 0);
        midi.addEvent(juce::MidiMessage::noteOff(1, 40 + int((blocks + 39) % 40)), numSamples / 2);
        // Host automation, as the VST3 wrapper applies it before each block.
        parameters[int(blocks % parameters.size())]->setValue(float(blocks % 10) / 9.0f);
        processor.processBlock(buffer, midi);
        for (int i = 0; i < numSamples; ++i)
            finite = finite && std::abs(buffer.getSample(0, i)) <= 2.0f;
        transport.ppq = blocks % 200 == 199 ? 0.0 : *transport.ppq + numSamples * 10.0 / 48000.0;
        ++blocks;
    }
    done.store(true);
    messageThread.join();

    std::printf(
        "concurrency stress: %lld blocks rendered while the other thread made %lld setter calls, %lld "
        "setParameterById calls, %lld RESET ALL, %lld state saves, %lld state loads and %lld preset "
        "names\n",
        blocks, setterCalls, parameterSets, resets, stateSaves, stateLoads, names);
    if (!finite)
    {
        std::printf("concurrency stress: a sample was not finite or outside [-2, 2]\n");
        return 1;
    }
    return 0;
}
