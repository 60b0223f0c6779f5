#pragma once

// A busy session for the audio thread: the sequencers at their fastest with every rhythm routed,
// patch-bay clocks, triggers and resets, MIDI-heavy blocks of 1 to 8192 samples with long sysex,
// a transport that plays, jumps, stops, loses its position and runs backwards, DAW Sync switched
// off and on, while a second thread loads states, saves them, presses RESET ALL and renames the
// preset. The checks that use it watch what the rendering thread does inside processBlock.

#include <string>

namespace realtime
{

struct Watch
{
    // Called on the rendering thread right before and right after each processBlock.
    void (*enter)(long long block) = nullptr;
    void (*exit)(long long block) = nullptr;
};

struct Report
{
    long long blocks = 0;
    long long samples = 0;
    long long midiEventsIn = 0;
    long long sequencerNotesOut = 0;
    int mostNotesInOneBlock = 0;
    long long stateLoads = 0;
    long long stateSaves = 0;
    long long resets = 0;
    long long transportJumps = 0;
    std::string failure; // empty when every sample was finite and within [-2, 2]

    std::string summary() const;
};

Report runScenario(const Watch& watch);

// The phase the block belongs to, for messages.
const char* phaseName(long long block);

} // namespace realtime
