#pragma once

// How the first 30 ms of a note sound at 48 kHz: its energy and its brightness, the share of that
// energy above 1 kHz. A note that starts on its patch matches the same note played later; one that
// glides in from an old patch is brighter or louder.

#include "tests/support/GoldenRenders.h"
#include "tests/support/PatchSettings.h"

#include <cmath>

namespace NoteStart
{
constexpr int window = 1440; // 30 ms at 48 kHz

// A dark, quiet patch, far from the power-on sound: a glide from that sound shows as a bright,
// loud first note.
inline constexpr BenchmarkPatches::ParameterSetting darkQuietPatch[] = {
    {"filter_cutoff", 200.0f}, {"filter_resonance", 0.6f}, {"filter_drive", 3.0f}, {"vco1_main", 0.3f},
    {"master_volume", 0.5f},   {"vca_decay", 0.05f},       {"vcf_decay", 0.05f},   {"daw_sync", 0.0f},
};

// Note 48 at sample 0, released at firstNoteOff, and again at secondNote, when the first has died
// away; renderLength holds whole 512-sample blocks past the second note's window.
constexpr int firstNoteOff = 12000;
constexpr int secondNote = 24000;
constexpr int renderLength = 26112;

inline double energyDb(const float* x)
{
    double sum = 0.0;
    for (int i = 0; i < window; ++i)
        sum += double(x[i]) * x[i];
    return 10.0 * std::log10(sum);
}

// Energy above 1 kHz, through a second-order Butterworth high-pass, against the whole.
inline double brightnessDb(const float* x)
{
    auto highPass = GoldenRenders::Band::make(GoldenRenders::Band::highPass, 1000.0, 0.7071);
    double sum = 0.0;
    for (int i = 0; i < window; ++i)
    {
        const double y = highPass.process(x[i]);
        sum += y * y;
    }
    return 10.0 * std::log10(sum) - energyDb(x);
}
} // namespace NoteStart
