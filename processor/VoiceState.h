#pragma once

#include <algorithm>
#include <iterator>

// The voice and the sample engine's memory between samples, owned by the audio thread (and by
// prepareToPlay while processing is off). Each kind of reset says here what it clears; the processor
// adds what belongs to the DSP parts (clock, envelopes, pitch) around it.
struct VoiceState
{
    static constexpr double middleC = 261.625565;

    // The key, the sequencer gate and the gate the patch bay sees (keyGate or seqGate).
    bool keyGate = false;
    bool seqGate = false;
    bool gate = false;
    int seqGateCountdown = 0;
    int heldNote = -1;
    // The last note-on: the sources "Velocity" and "Keytrack" and the base of the MIDI-out notes.
    float velocity = 1.0f;
    int lastNote = 60;
    double baseFrequency = middleC;

    // The sequencer notes sounding on the MIDI output (SEQ1, SEQ2), -1 for none, and their note-offs.
    int midiOutNote[2]{-1, -1};
    int midiOutCountdown[2]{0, 0};

    // The current steps' values and the semitones they move each oscillator by.
    float seqPitchOffset[2]{};
    float currentStepValue[2]{};
    // Semitones the rhythm OCT latch adds to VCO1 / VCO2.
    float latchedOctaveOffset[2]{};

    // The sample engine: each rhythm's gate, each route's event edge, the patch bay's pitch offsets,
    // and the envelope-time offsets of the last sample (VCF attack, VCF decay, VCA attack, VCA decay),
    // which a sub-block's first sample runs with, so a route to a time does not hear the block size.
    int rhythmGateCountdown[8]{};
    bool patchEventHigh[8]{};
    float modPitchOffset[2]{};
    float envelopeTimeOffset[4]{};

    // The lock of the clock to the host's position.
    bool hostLocked = false;
    double expectedNextPpq = -1.0;

    // prepareToPlay: both gates closed, the host lock dropped and the engine's memory cleared. A held
    // key, the last note, its velocity and pitch, the steps and a sounding MIDI-out note are kept.
    void prepare() noexcept
    {
        closeGates();
        dropHostLock();
        clearRhythmGates();
        clearModulation();
        clear(latchedOctaveOffset);
        clear(seqPitchOffset);
    }

    // After a state load: no key, middle C at full velocity, the gates closed, the host lock dropped,
    // the engine's memory and the steps cleared. The latch waits for the clock reset that follows; a
    // sounding MIDI-out note still gets its note-off.
    void resetVoice() noexcept
    {
        closeGates();
        heldNote = -1;
        baseFrequency = middleC;
        lastNote = 60;
        velocity = 1.0f;
        clearRhythmGates();
        clearModulation();
        clear(seqPitchOffset);
        clear(currentStepValue);
        dropHostLock();
    }

    // RESET ALL: the engine's memory, the latch and the steps; a held key stays held. The sequencer
    // gate is released by the processor, which also silences the envelopes.
    void resetAllTail() noexcept
    {
        clearRhythmGates();
        clearModulation();
        clear(latchedOctaveOffset);
        clear(seqPitchOffset);
        clear(currentStepValue);
    }

    // The clock restarting: the rhythm gates, the event edges and the latch.
    void resetClock() noexcept
    {
        clearRhythmGates();
        clear(latchedOctaveOffset);
    }

    // The rhythm gates and the routes' event edges, as a restart of the sequencers clears them.
    void clearRhythmGates() noexcept
    {
        clear(rhythmGateCountdown);
        clear(patchEventHigh);
    }

    void dropHostLock() noexcept
    {
        hostLocked = false;
        expectedNextPpq = -1.0;
    }

    void releaseSequencerGate() noexcept
    {
        seqGateCountdown = 0;
        if (seqGate)
        {
            seqGate = false;
            gate = keyGate;
        }
    }

private:
    void closeGates() noexcept
    {
        keyGate = seqGate = gate = false;
        seqGateCountdown = 0;
    }

    void clearModulation() noexcept
    {
        clear(modPitchOffset);
        clear(envelopeTimeOffset);
    }

    template <typename T, size_t N>
    static void clear(T (&values)[N]) noexcept
    {
        std::fill(std::begin(values), std::end(values), T{});
    }
};
