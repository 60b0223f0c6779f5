#pragma once

// A hostile host driven by a script of bytes: it prepares the instrument at any rate from 1 Hz to
// 384 kHz, renders blocks of 0 to 8192 samples in mono or stereo with random and malformed MIDI,
// automates every parameter with any normalised value (NaN and infinities included), moves a
// transport that jumps, stops, runs backwards or reports non-finite or no tempo and position,
// loads and saves states and presses RESET ALL. After every block each output sample must be
// finite and within [-2, 2] and the MIDI out must hold only the sequencer voices' notes inside the
// block. The libFuzzer target feeds it fuzzed bytes, the stress run seeded random bytes.

#include "processor/PluginProcessor.h"
#include "tests/support/FakePlayHead.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace hostile
{

// What a script made the host do, summed over scripts.
struct Coverage
{
    long long scripts = 0;
    long long blocks = 0;
    long long samples = 0;
    long long monoBlocks = 0;
    long long emptyBlocks = 0;
    long long prepares = 0;
    double lowestRate = 0.0;
    double highestRate = 0.0;
    int largestBlock = 0;
    long long midiEvents = 0;
    long long sysexEvents = 0;
    long long outOfBlockEvents = 0;
    long long automations = 0;
    long long nonFiniteAutomations = 0;
    long long transportChanges = 0;
    long long nonFiniteTransports = 0;
    long long absentTransports = 0;
    long long stateLoads = 0;
    long long resets = 0;
    long long sequencerNotesOut = 0;

    void add(const Coverage& other);
    std::string summary() const;
};

// A transport the script sets: present or absent values, and how it moves between blocks.
struct ScriptPlayHead : FakePlayHead
{
    enum class Motion
    {
        forward,  // advances by the block's length at its tempo
        backward, // runs back by the same amount
        frozen,   // reports the same position every block
        jumping   // lands somewhere else every block
    };

    Motion motion = Motion::forward;
    std::uint64_t jumpState = 1;

    void advance(int numSamples, double sampleRate);
};

class HostScript
{
public:
    // The script ends once it has rendered this many samples (an empty block counts as one), so
    // that every input stays quick.
    explicit HostScript(long long sampleBudget);

    // Plays the whole script. Returns an empty string, or what went wrong.
    std::string run(const std::uint8_t* data, std::size_t size);

    // After the script: prepared at 48 kHz and back on the INIT patch, a held key sounds.
    std::string checkStillPlays();

    const Coverage& coverage() const { return stats; }

private:
    struct Reader
    {
        const std::uint8_t* data;
        std::size_t size;
        std::size_t position = 0;

        bool done() const { return position >= size; }
        std::uint8_t byte() { return position < size ? data[position++] : 0; }
        std::uint16_t word() { return std::uint16_t(byte() | (byte() << 8)); }
        double unit() { return word() / 65535.0; }
    };

    void prepare(Reader& in);
    std::string block(Reader& in);
    void automate(Reader& in);
    void setTransport(Reader& in);
    void loadState(Reader& in);
    void editorCalls(Reader& in);

    void addMidiEvent(Reader& in, int numSamples);
    std::string renderAndCheck(int numChannels, int numSamples);

    QDVostrelAudioProcessor processor;
    ScriptPlayHead playHead;
    double sampleRate = 48000.0;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    juce::MemoryBlock savedState;
    long long samplesLeft;
    Coverage stats;
};

} // namespace hostile
