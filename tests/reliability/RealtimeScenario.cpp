/*
 * Drives one processor through 1560 blocks split into six transport phases on the calling thread,
 * while a second thread keeps loading, saving and resetting its state. Before the loop, the
 * processor gets the busy patch and that state is saved, so the second thread can load it again.
 * For each block, the loop sets its size from a fixed list, fills host MIDI, sets up the transport
 * for the phase and applies automation. It runs processBlock between the watch's enter and exit
 * calls, checks the output, and advances a private song position. The Report collects counts from
 * both threads and is returned only after the second thread has joined. Checking stops at the
 * first sample outside [-2, 2].
 */
#include "RealtimeScenario.h"

#include "processor/PluginProcessor.h"
#include "tests/support/FakePlayHead.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

namespace realtime
{
namespace
{
constexpr double sampleRate = 48000.0;
// Both the buffer and prepareToPlay are sized for this block, the largest in blockSizes.
constexpr int largestBlock = 8192;
// Sixteenths at 3000 BPM: a sequencer step every 5 ms.
constexpr double fastestTempo = 3000.0;

enum class Motion
{
    forward,
    // Sixteen beats back, clamped at zero.
    jumping, // forward, and back four bars every 32 blocks
    backward
};

struct Phase
{
    const char* name;
    // The six counts add up to 1560 blocks in total.
    int blocks;
    bool dawSync;
    bool playing;
    // When this is false, the play head reports no position. The local position still advances, so
    // it is further on when a later phase has one again.
    bool hasPosition;
    Motion motion;
};

constexpr Phase phases[] = {
    {"DAW playing, jumping back every 32 blocks", 600, true, true, true, Motion::jumping},
    {"DAW stopped", 60, true, false, true, Motion::forward},
    {"DAW playing without a position", 150, true, true, false, Motion::forward},
    {"DAW Sync off, manual play", 300, false, true, true, Motion::forward},
    {"DAW playing backwards", 150, true, true, true, Motion::backward},
    {"DAW playing on from a jump", 300, true, true, true, Motion::jumping},
};

// Eleven sizes, picked by block % 11, so block 0 has 1 sample and block 10 has 8192.
constexpr int blockSizes[] = {1, 17, 64, 128, 256, 441, 512, 1024, 2048, 4096, largestBlock};

// Subtracts each phase's length in turn. For example, block 700 passes the first phase (600), then
// the second (60), and lands at 40 in "DAW playing without a position". Blocks past the end get
// the last phase.
const Phase& phaseOf(long long block)
{
    for (const auto& phase : phases)
    {
        if (block < phase.blocks)
            return phase;
        block -= phase.blocks;
    }
    return phases[std::size(phases) - 1];
}

// Every rhythm at division 1 on both sequencers with its OCT latch, sequenced sub dividers, and
// patch routes that clock, trigger and reset the sequencers and move the rhythm divisions.
void applyBusyPatch(QDVostrelAudioProcessor& p)
{
    struct Setting
    {
        const char* id;
        float value;
    };
    static constexpr Setting settings[] = {
        {"manual_tempo", float(fastestTempo)},
        {"manual_play", 1},
        {"seq1_direction", 3},
        {"seq2_direction", 2},
        {"seq1_assign_sub1", 1},
        {"seq2_assign_sub2", 1},
        {"vco2_follows_seq1", 1},
        {"quantize_mode", 3},
        {"lfo1_rate", 1},
        {"lfo2_rate", 0.8f},
        {"patch1_source", 16}, // LFO 1 clocks SEQ1
        {"patch1_destination", 21},
        {"patch1_amount", 1},
        {"patch2_source", 12}, // Rhythm 5 clocks SEQ2
        {"patch2_destination", 22},
        {"patch2_amount", 1},
        {"patch3_source", 17}, // LFO 2 moves rhythm 1's division
        {"patch3_destination", 46},
        {"patch3_amount", 0.5f},
        {"patch4_source", 11}, // the gate triggers the envelopes
        {"patch4_destination", 20},
        {"patch4_amount", 1},
        {"patch5_source", 1}, // SEQ1 CV moves VCO1
        {"patch5_destination", 1},
        {"patch5_amount", 0.5f},
        {"patch6_source", 15}, // Rhythm 8 resets both sequencers
        {"patch6_destination", 23},
        {"patch6_amount", 1},
    };
    // Everything goes through parameter IDs, as a host or state load would set it.
    for (const auto& setting : settings)
        p.setParameterById(setting.id, setting.value);
    // Rhythm 8 runs at division 16 and the others at 1. Step r of SEQ1 gets octave r % 5 - 2, so
    // steps 1 to 4 get -1, 0, 1 and 2, and step 5 gets -2.
    for (int r = 1; r <= 8; ++r)
    {
        const auto stem = "rhythm" + juce::String(r);
        p.setParameterById(stem + "_division", r == 8 ? 16.0f : 1.0f);
        p.setParameterById(stem + "_to_seq1", 1.0f);
        p.setParameterById(stem + "_to_seq2", 1.0f);
        p.setParameterById(stem + "_octave", 1.0f);
        p.setParameterById("seq1_step" + juce::String(r) + "_octave", float(r % 5 - 2));
    }
}

// Notes, controllers, every kind of channel and system message, long sysex, and events before
// and after the block, as a host may hand them over.
void fillHostMidi(juce::MidiBuffer& midi, long long block, int numSamples, long long& count)
{
    // Built on the first call and reused on later ones. It holds 3000 bytes, with the first and
    // last bytes being the start and end bytes of a sysex message.
    static std::vector<juce::uint8> sysex;
    if (sysex.empty())
    {
        sysex.assign(3000, 0x11);
        sysex.front() = 0xf0;
        sysex.back() = 0xf7;
    }
    // In a one-sample block, last is 0, so every event lands on sample 0.
    const int last = std::max(numSamples - 1, 0);
    const int note = 36 + int(block % 48);
    const int channel = 1 + int(block % 16);
    midi.clear();
    midi.addEvent(juce::MidiMessage::noteOn(channel, note, juce::uint8(20 + block % 100)), 0);
    // Releases the note below, wrapping from 36 to 83, the top of the range the note-on cycles
    // through.
    midi.addEvent(juce::MidiMessage::noteOff(channel, note == 36 ? 83 : note - 1), last / 3);
    midi.addEvent(juce::MidiMessage::pitchWheel(channel, int(block * 97 % 16384)), last / 2);
    midi.addEvent(juce::MidiMessage::channelPressureChange(channel, 64), last / 2);
    midi.addEvent(juce::MidiMessage::controllerEvent(channel, 1, int(block % 128)), last / 2);
    midi.addEvent(juce::MidiMessage::programChange(channel, 3), last);
    for (int k = 0; k < 4; ++k)
        midi.addEvent(juce::MidiMessage::midiClock(), last * k / 4);
    if (block % 7 == 0)
        midi.addEvent(juce::MidiMessage::allNotesOff(channel), last);
    if (block % 11 == 0)
        midi.addEvent(juce::MidiMessage::allSoundOff(channel), last / 4);
    if (block % 5 == 0)
        midi.addEvent(sysex.data(), 1024, last / 2); // an unterminated kilobyte
    if (block % 13 == 0)
        midi.addEvent(sysex.data(), int(sysex.size()), 0);
    if (block % 9 == 0)
    {
        // These events fall 5 samples before the block and 100 samples after it.
        midi.addEvent(juce::MidiMessage::noteOn(channel, 90, juce::uint8(90)), -5);
        midi.addEvent(juce::MidiMessage::noteOff(channel, 90), numSamples + 100);
    }
    // Adds the number of events actually in the buffer, so the optional messages are counted only
    // when the block adds them.
    count += midi.getNumEvents();
}

bool outputInRange(const juce::AudioBuffer<float>& buffer, std::string& failure)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (!(std::abs(buffer.getSample(c, i)) <= 2.0f))
            {
                failure = "sample " + std::to_string(i) + " is " + std::to_string(buffer.getSample(c, i));
                return false;
            }
    return true;
}
} // namespace

const char* phaseName(long long block)
{
    return phaseOf(block).name;
}

std::string Report::summary() const
{
    return juce::String::formatted("%lld blocks, %lld samples at 48 kHz, %lld MIDI events in, %lld sequencer "
                                   "notes out (up to %d in one block), %lld transport jumps; on the other "
                                   "thread meanwhile %lld state loads, %lld saves, %lld RESET ALL",
                                   blocks, samples, midiEventsIn, sequencerNotesOut, mostNotesInOneBlock,
                                   transportJumps, stateLoads, stateSaves, resets)
        .toStdString();
}

Report runScenario(const Watch& watch)
{
    Report report;
    QDVostrelAudioProcessor processor;
    FakePlayHead transport;
    transport.bpm = fastestTempo;
    double ppq = 0.0;
    processor.setPlayHead(&transport);
    processor.setRateAndBufferSizeDetails(sampleRate, largestBlock);
    processor.prepareToPlay(sampleRate, largestBlock);
    applyBusyPatch(processor);
    // The busy patch's state, which the message thread loads whole or cut to half its size.
    juce::MemoryBlock busyState;
    processor.getStateInformation(busyState);

    // The host's buffers, with room for everything this session sends and receives.
    juce::AudioBuffer<float> buffer(2, largestBlock);
    juce::MidiBuffer midi;
    // Reserves 64 KiB, so MIDI events added during the run have room without the buffer growing.
    midi.ensureSize(1 << 16);

    // The message thread: state loads (whole and cut short), saves, RESET ALL followed by the busy
    // patch again, preset names and knob moves.
    std::atomic<bool> done{false};
    std::thread messageThread(
        [&]
        {
            for (long long k = 0; !done.load(); ++k)
            {
                // Runs through six actions in turn, with a 2 ms pause after each one. Case 3
                // applies the busy patch again after the reset, so the rendering thread goes back
                // to being busy.
                switch (k % 6)
                {
                case 0:
                    processor.setStateInformation(busyState.getData(), int(busyState.getSize()));
                    ++report.stateLoads;
                    break;
                case 1:
                {
                    juce::MemoryBlock saved;
                    processor.getStateInformation(saved);
                    ++report.stateSaves;
                    break;
                }
                case 2:
                    processor.setCurrentPresetName("Busy " + juce::String(k));
                    break;
                case 3:
                    processor.resetToInitPatch();
                    applyBusyPatch(processor);
                    ++report.resets;
                    break;
                case 4:
                    processor.setStateInformation(busyState.getData(), int(busyState.getSize()) / 2);
                    ++report.stateLoads;
                    break;
                default:
                    processor.setParameterById("filter_cutoff", float(200 + k % 9000));
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });

    // at() throws if an ID is missing.
    auto* dawSync = processor.parametersById.at("daw_sync");
    auto* cutoff = processor.parametersById.at("filter_cutoff");
    auto* stepOne = processor.parametersById.at("seq1_step1");

    long long totalBlocks = 0;
    for (const auto& phase : phases)
        totalBlocks += phase.blocks;

    for (long long block = 0; block < totalBlocks; ++block)
    {
        const auto& phase = phaseOf(block);
        const int numSamples = blockSizes[block % std::size(blockSizes)];
        // The last argument asks JUCE to avoid reallocating. Since no block is larger than
        // largestBlock, resizing reuses the buffer's memory.
        buffer.setSize(2, numSamples, false, false, true);
        fillHostMidi(midi, block, numSamples, report.midiEventsIn);
        transport.playing = phase.playing;
        // The transport is set up before enter, so the watch covers only the automation and
        // processBlock.
        transport.ppq = phase.hasPosition ? std::optional<double>(ppq) : std::nullopt;

        watch.enter(block);
        // Host automation, which the VST3 wrapper applies on the audio thread before the block.
        dawSync->setValue(phase.dawSync ? 1.0f : 0.0f);
        // Values are normalised. The cutoff runs from 0 to 0.99 in steps of 0.01, and step one
        // runs from 0 to 1 in sixteenths.
        cutoff->setValue(float(block % 100) / 100.0f);
        stepOne->setValue(float(block % 17) / 16.0f);
        processor.processBlock(buffer, midi);
        watch.exit(block);

        if (!outputInRange(buffer, report.failure))
        {
            report.failure = "block " + std::to_string(block) + " (" + phase.name + "): " + report.failure;
            break;
        }
        // Events left in the MIDI buffer after processBlock are counted as sequencer notes out.
        const int notes = midi.getNumEvents();
        report.sequencerNotesOut += notes;
        report.mostNotesInOneBlock = std::max(report.mostNotesInOneBlock, notes);
        ++report.blocks;
        report.samples += numSamples;

        // For example, 1024 samples at 3000 BPM give 1024 × 50 / 48000 ≈ 1.07 beats. The position
        // moves only while the transport plays.
        const double beats = numSamples * fastestTempo / 60.0 / sampleRate;
        if (phase.playing && phase.motion == Motion::backward)
            ppq -= beats;
        else if (phase.playing)
            ppq += beats;
        // Fires on blocks 31, 63 and so on, but only in jumping phases. For example, a position of
        // 10 beats drops to 0, not -6.
        if (phase.motion == Motion::jumping && block % 32 == 31)
        {
            ppq = std::max(0.0, ppq - 16.0);
            ++report.transportJumps;
        }
    }

    // After join returns, the message thread's counter updates in the report are visible to this
    // thread.
    done.store(true);
    messageThread.join();
    return report;
}

} // namespace realtime
