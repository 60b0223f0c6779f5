#pragma once

// The settings of the patches the benchmark and the sound tests render, as plain values, so that an
// in-process test sets them through the processor and a host test through the bundle's parameters.

#include <iterator>
#include <vector>

namespace BenchmarkPatches
{
struct ParameterSetting
{
    const char* id;
    float value; // plain value: a choice index, a level, 0 or 1 for a switch
};

// The sequencer plays on its own from the manual tempo, so no host transport and no key is needed.
inline constexpr ParameterSetting freeRunningTransport[] = {
    {"daw_sync", 0.0f},
    {"manual_play", 1.0f},
    {"manual_tempo", 120.0f},
};

// For a render against a host transport instead: the clock follows the host's position.
inline constexpr ParameterSetting hostTransport[] = {
    {"daw_sync", 1.0f},
};

// Everything that costs per sample switched on at once: all eight routes busy, pitch modulated
// every sample through the scale quantiser, PWM on both oscillators, sequenced sub-dividers, a
// modulated rhythm division, synced LFOs and a filter close to self-oscillation.
inline constexpr ParameterSetting heavyPatch[] = {
    {"vco1_wave", 0.0f}, // square: the route below sets the width of main and subs
    {"vco2_wave", 1.0f}, // pulse: the route below takes over from SUB1's saw
    {"vco1_sub1_div", 3.0f},
    {"vco1_sub2_div", 5.0f},
    {"vco2_sub1_div", 2.0f},
    {"vco2_sub2_div", 7.0f},
    {"seq1_assign_sub1", 1.0f},
    {"seq1_assign_sub2", 1.0f},
    {"seq2_assign_sub1", 1.0f},
    {"seq2_assign_sub2", 1.0f},
    {"scale_root", 9.0f},
    {"quantize_mode", 3.0f}, // Minor
    {"filter_cutoff", 900.0f},
    {"filter_resonance", 0.9f},
    {"filter_drive", 2.5f},
    {"vcf_eg_amount", 0.5f},
    {"rhythm5_to_seq1", 1.0f},
    {"rhythm6_to_seq2", 1.0f},
    {"rhythm1_octave", 1.0f},
    {"seq1_step3_octave", 1.0f},
    {"seq2_step6_octave", -1.0f},
    {"lfo1_sync", 1.0f},
    {"lfo1_rate", 8.0f / 14.0f}, // a quarter note
    {"lfo1_wave", 0.0f},         // sine
    {"lfo2_sync", 1.0f},
    {"lfo2_rate", 11.0f / 14.0f}, // an eighth-note triplet
    {"lfo2_wave", 1.0f},          // saw up
    // Sources: Off 0, SEQ1 CV 1, SEQ2 CV 2, VCF EG 3, Rhythm 1..4 4..7, VCA EG 8, Rhythm 5..8 12..15,
    // LFO 1 16, LFO 2 17.
    {"patch1_source", 16.0f},
    {"patch1_destination", 18.0f}, // VCO1 PWM
    {"patch1_amount", 0.6f},
    {"patch2_source", 17.0f},
    {"patch2_destination", 19.0f}, // VCO2 PWM
    {"patch2_amount", -0.5f},
    {"patch3_source", 16.0f},
    {"patch3_destination", 2.0f}, // VCO2 pitch
    {"patch3_amount", 0.1f},
    {"patch4_source", 3.0f},
    {"patch4_destination", 7.0f}, // filter cutoff
    {"patch4_amount", 0.7f},
    {"patch5_source", 8.0f},
    {"patch5_destination", 13.0f}, // VCO1 SUB1 level
    {"patch5_amount", -0.4f},
    {"patch6_source", 6.0f},
    {"patch6_destination", 24.0f}, // SEQ1 step
    {"patch6_amount", 0.5f},
    {"patch7_source", 12.0f},
    {"patch7_destination", 47.0f}, // rhythm 2 division
    {"patch7_amount", 0.4f},
    {"patch8_source", 2.0f},
    {"patch8_destination", 4.0f}, // VCO1 SUB2 division
    {"patch8_amount", 0.3f},
};

// Routes of every kind the fast form treats apart: all four events, the envelope times, an LFO rate,
// a rhythm division and a continuous destination, on top of the power-on sound.
inline constexpr ParameterSetting everyRouteKind[] = {
    {"patch1_source", 6.0f},  {"patch1_destination", 20.0f}, {"patch1_amount", 1.0f},  // Rhythm 3 -> TRIGGER
    {"patch2_source", 16.0f}, {"patch2_destination", 22.0f}, {"patch2_amount", 0.8f},  // LFO 1 -> SEQ2 CLOCK
    {"patch3_source", 1.0f},  {"patch3_destination", 23.0f}, {"patch3_amount", 0.9f},  // SEQ1 CV -> RESET
    {"patch4_source", 17.0f}, {"patch4_destination", 42.0f}, {"patch4_amount", 0.7f},  // LFO 2 -> VCF ATTACK
    {"patch5_source", 3.0f},  {"patch5_destination", 45.0f}, {"patch5_amount", -0.5f}, // VCF EG -> VCA DECAY
    {"patch6_source", 16.0f}, {"patch6_destination", 55.0f}, {"patch6_amount", 0.5f},  // LFO 1 -> LFO 2 RATE
    {"patch7_source", 11.0f}, {"patch7_destination", 46.0f}, {"patch7_amount", 0.3f},  // Gate -> RHYTHM 1 DIV
    {"patch8_source", 8.0f},  {"patch8_destination", 8.0f},  {"patch8_amount", 0.4f},  // VCA EG -> resonance
    {"lfo1_rate", 0.8f},      {"lfo2_wave", 2.0f},
};

enum class Patch
{
    powerOn,
    heavy
};

inline const char* patchName(Patch patch)
{
    return patch == Patch::heavy ? "heavy" : "poweron";
}

// The settings that make the patch on a fresh instance, in the order they are applied: the
// power-on patch is what construction leaves, with the sequencer running on the manual tempo.
inline std::vector<ParameterSetting> settingsOf(Patch patch)
{
    std::vector<ParameterSetting> settings(std::begin(freeRunningTransport), std::end(freeRunningTransport));
    if (patch == Patch::heavy)
        settings.insert(settings.end(), std::begin(heavyPatch), std::end(heavyPatch));
    return settings;
}
} // namespace BenchmarkPatches
