#pragma once

// The tempi the clock, the gates and the synced LFOs follow: the manual tempo's range, and the range
// a host's tempo is held to.
namespace TempoRange
{
constexpr double minimum = 20.0;   // BPM
constexpr double maximum = 3000.0; // BPM
} // namespace TempoRange
