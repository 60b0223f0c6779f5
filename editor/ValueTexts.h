#pragma once

#include <juce_core/juce_core.h>

// The texts the knobs show and the readers of what a user types into their boxes. Plain functions
// of their arguments: whatever they need of the engine (the octave range) is passed in.
namespace valueTexts
{
// CUTOFF: "602 Hz", "2.50 kHz", "10.0 kHz"; typed text with a "k" anywhere counts in kHz.
juce::String cutoffTextFromValue(double hz);
double cutoffValueFromText(const juce::String& text);

// The CUTOFF knob travels logarithmically over its range: half way is the geometric mean.
double logRangeFrom0To1(double start, double end, double position);
double logRangeTo0To1(double start, double end, double value);
double logRangeSnap(double start, double end, double value);

// RESONANCE and DRIVE: "2.25", no unit.
juce::String twoDecimalsTextFromValue(double value);

// Envelope times: "1.0 ms", "350 ms", "1.00 s", "10.0 s"; typed text with "ms" counts in ms.
juce::String envTimeTextFromValue(double seconds);
double envTimeValueFromText(const juce::String& text);

// Sub-oscillator and rhythm divisions: "/7". Only the digits of typed text count.
juce::String divisionTextFromValue(double value);
double divisionValueFromText(const juce::String& text);

// A step knob's -1..1 spans 1, 2 or 5 octaves either way, by the SEQ OCT choice (0, 1, 2).
int stepOctaves(int seqOctaveRange);
double stepSemitoneSize(int seqOctaveRange);
// Whole semitones with their sign: "+7 st", "0 st", "-12 st".
juce::String stepTextFromValue(double value, int seqOctaveRange);
double stepValueFromText(const juce::String& text, int seqOctaveRange);

// The step octave number between the arrows: "-2" … "0" … "+2", whatever the value.
juce::String formatStepOctave(int stepOctave);

// RHY CLOCK item of a clock divider: 1 "1x", 2 "/2", 3 "/4", 4 "/8".
int rhythmClockIdFromDivider(int divider);
} // namespace valueTexts
