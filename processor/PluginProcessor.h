/*
 * Declares the processor that owns the engine values and the host parameters bound to them. The
 * message thread writes the std::atomic engine values through clamping setters or through the
 * parameters. Each row's binding pairs a parameter with its engine value, and the sample engine
 * holds a SubBlockSnapshot of those values per sub-block. Each output sample then runs through
 * clock and events, modulation, pitch, oscillators and mix, and filter and output. Request flags
 * carry one-shot actions to the audio thread, and the audio thread publishes step, pulse, LFO and
 * host transport values back for the editor.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/ParameterTable.h"
#include "processor/VoiceState.h"

#include "processor/dsp/AdEnvelope.h"
#include "processor/dsp/LadderFilter.h"
#include "processor/dsp/Maths.h"
#include "processor/dsp/PatchBay.h"
#include "processor/dsp/RhythmClock.h"
#include "processor/dsp/ScaleQuantizer.h"
#include "processor/dsp/VcoCore.h"

#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <string>
#include <vector>

// The instrument's one audio processor. Everything the message thread may change lives in the
// std::atomic engine values below; the DSP parts, ramps and voice state belong to the audio thread.
class QDVostrelAudioProcessor : public juce::AudioProcessor
{
public:
    // The constructor seeds, creates, binds, then pushes the engine values to the parameters
    // (PluginProcessor.cpp).
    QDVostrelAudioProcessor();
    ~QDVostrelAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override { return "TALVORN"; }
    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    // An infinite tail: the output does not end a fixed time after the input stops.
    double getTailLengthSeconds() const override { return std::numeric_limits<double>::infinity(); }
    bool acceptsMidi() const override { return true; }
    // The MIDI produced is the sequencer notes collected in sequencerMidiOut.
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    // There is a single unnamed program; the preset name is held apart in presetName.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    //==============================================================================
    // Accessor API: getters return the engine value, setters clamp into the range of the value's
    // parameter (ParameterTable.h) and store. An index out of range gives the neutral value (a rhythm
    // division: 1) and makes a setter do nothing.
    int getVcoWave(int vco) const { return load(vcoPick(vco, vco1Wave, vco2Wave), 0); }
    // Clamps into 0 to 2, the three waveform items, so 5 stores 2; a vco other than 0 or 1 stores
    // nothing.
    void setVcoWave(int vco, int v)
    {
        store(vcoPick(vco, vco1Wave, vco2Wave), ParameterTable::ranges::waveform.clamp(v));
    }
    // Semitones; an unknown vco reads 0.
    float getVcoTune(int vco) const { return load(vcoPick(vco, vco1Tune, vco2Tune), 0.0f); }
    // The float clamp keeps fractions: the row's interval of 1 steps only the host parameter, so
    // 3.4 is stored as 3.4 here.
    void setVcoTune(int vco, float v)
    {
        store(vcoPick(vco, vco1Tune, vco2Tune), ParameterTable::ranges::tune.clamp(v));
    }
    float getVcoMainLevel(int vco) const { return load(vcoPick(vco, vco1Main, vco2Main), 0.0f); }
    void setVcoMainLevel(int vco, float v)
    {
        store(vcoPick(vco, vco1Main, vco2Main), ParameterTable::ranges::level.clamp(v));
    }
    // The neutral value here is 0, not the rhythm division's 1; sub must be 0 or 1.
    int getVcoSubDivision(int vco, int sub) const { return load(subDivision(vco, sub), 0); }
    void setVcoSubDivision(int vco, int sub, int v)
    {
        // Clamped into DivisionRange's bounds, the same bounds the host parameter has.
        store(subDivision(vco, sub), ParameterTable::ranges::division.clamp(v));
    }
    float getVcoSubLevel(int vco, int sub) const { return load(subLevel(vco, sub), 0.0f); }
    void setVcoSubLevel(int vco, int sub, float v)
    {
        store(subLevel(vco, sub), ParameterTable::ranges::level.clamp(v));
    }

    // A plain member with no index, so this getter has no neutral case.
    int getScaleRoot() const { return scaleRoot.load(); }
    // 0 to 11, the twelve root note items from C to B.
    void setScaleRoot(int v) { scaleRoot.store(ParameterTable::ranges::rootNote.clamp(v)); }
    int getQuantizeMode() const { return quantizeMode.load(); }
    // 0 to 7, where 0 is Off in the scale list.
    void setQuantizeMode(int v) { quantizeMode.store(ParameterTable::ranges::scale.clamp(v)); }
    float getFilterCutoff() const { return filterCutoff.load(); }
    // Goes through store() rather than .store() so that a NaN cutoff leaves the old value in
    // place.
    void setFilterCutoff(float v) { store(&filterCutoff, ParameterTable::ranges::cutoff.clamp(v)); }
    float getFilterResonance() const { return filterResonance.load(); }
    void setFilterResonance(float v) { store(&filterResonance, ParameterTable::ranges::resonance.clamp(v)); }
    float getFilterDrive() const { return filterDrive.load(); }
    void setFilterDrive(float v) { store(&filterDrive, ParameterTable::ranges::drive.clamp(v)); }
    float getMasterVolume() const { return masterVolume.load(); }
    void setMasterVolume(float v) { store(&masterVolume, ParameterTable::ranges::level.clamp(v)); }
    float getVcfEgAmount() const { return vcfEgAmount.load(); }
    // -1 to 1, so a negative amount moves the cutoff the other way from the envelope.
    void setVcfEgAmount(float v) { store(&vcfEgAmount, ParameterTable::ranges::bipolar.clamp(v)); }
    float getVcfAttack() const { return vcfAttack.load(); }
    // Attack and decay clamp to different minimums (AdEnvelope's minimumAttackTime and
    // minimumDecayTime) but share maximumTime.
    void setVcfAttack(float v) { store(&vcfAttack, ParameterTable::ranges::attackTime.clamp(v)); }
    float getVcfDecay() const { return vcfDecay.load(); }
    void setVcfDecay(float v) { store(&vcfDecay, ParameterTable::ranges::decayTime.clamp(v)); }
    float getVcaAttack() const { return vcaAttack.load(); }
    void setVcaAttack(float v) { store(&vcaAttack, ParameterTable::ranges::attackTime.clamp(v)); }
    float getVcaDecay() const { return vcaDecay.load(); }
    void setVcaDecay(float v) { store(&vcaDecay, ParameterTable::ranges::decayTime.clamp(v)); }
    bool getManualPlay() const { return manualPlay.load(); }
    // Flags have no range, so they are stored as given.
    void setManualPlay(bool v) { manualPlay.store(v); }
    float getManualTempo() const { return manualTempo.load(); }
    // Clamped into TempoRange's bounds.
    void setManualTempo(float v) { store(&manualTempo, ParameterTable::ranges::tempo.clamp(v)); }
    int getRhythmClockDivider() const { return rhythmClockDivider.load(); }
    // This setter snaps rather than clamps: 3 stores 2, 6 stores 4, 100 stores 8, and 0 or a
    // negative stores 1.
    void setRhythmClockDivider(int v) { rhythmClockDivider.store(snapClockDivider(v)); }
    // The engine holds the choice index 0 to 2 of the octave range items, not a number of octaves.
    int getSeqOctaveRange() const { return seqOctaveRange.load(); }
    void setSeqOctaveRange(int v) { seqOctaveRange.store(ParameterTable::ranges::octaveRange.clamp(v)); }

    float getSeqStepValue(int seq, int step) const { return load(stepValue(seq, step), 0.0f); }
    void setSeqStepValue(int seq, int step, float v)
    {
        // Continuous from -1 to 1; there is no interval to snap to.
        store(stepValue(seq, step), ParameterTable::ranges::stepValue.clamp(v));
    }
    int getSeqStepOctave(int seq, int step) const { return load(stepOctave(seq, step), 0); }
    void setSeqStepOctave(int seq, int step, int v)
    {
        // -2 to 2 octaves per step, clamped.
        store(stepOctave(seq, step), ParameterTable::ranges::stepOctave.clamp(v));
    }
    // vcoPick works for any pair of members: index 0 picks seq1 and 1 picks seq2; the length runs
    // from 1 to 8.
    int getSeqLength(int seq) const { return load(vcoPick(seq, seq1Length, seq2Length), 0); }
    void setSeqLength(int seq, int v)
    {
        store(vcoPick(seq, seq1Length, seq2Length), ParameterTable::ranges::seqLength.clamp(v));
    }
    int getSeqDirection(int seq) const { return load(vcoPick(seq, seq1Direction, seq2Direction), 0); }
    void setSeqDirection(int seq, int v)
    {
        // 0 to 3: Forward, Reverse, Pendulum, Random.
        store(vcoPick(seq, seq1Direction, seq2Direction), ParameterTable::ranges::direction.clamp(v));
    }
    // target 0 is the oscillator, 1 is SUB1, 2 is SUB2.
    bool getSeqAssign(int seq, int target) const { return load(seqAssign(seq, target), false); }
    void setSeqAssign(int seq, int target, bool v) { store(seqAssign(seq, target), v); }
    bool getVco2FollowsSeq1() const { return vco2FollowsSeq1.load(); }
    void setVco2FollowsSeq1(bool v) { vco2FollowsSeq1.store(v); }

    // The LFO index, 0 or 1, is checked by at(). The rate is the 0 to 1 value of ranges::lfoRate.
    float getLfoRate(int lfo) const { return load(at(lfoRate, lfo), 0.0f); }
    void setLfoRate(int lfo, float v) { store(at(lfoRate, lfo), ParameterTable::ranges::lfoRate.clamp(v)); }
    bool getLfoSync(int lfo) const { return load(at(lfoSync, lfo), false); }
    void setLfoSync(int lfo, bool v) { store(at(lfoSync, lfo), v); }
    int getLfoWave(int lfo) const { return load(at(lfoWave, lfo), 0); }
    void setLfoWave(int lfo, int v) { store(at(lfoWave, lfo), ParameterTable::ranges::lfoWave.clamp(v)); }

    int getRhythmDivision(int rhythm) const { return load(at(rhythmDivision, rhythm), 1); }
    void setRhythmDivision(int rhythm, int v)
    {
        store(at(rhythmDivision, rhythm), ParameterTable::ranges::division.clamp(v));
    }
    // Both the rhythm (0 to 7) and the seq (0 or 1) are checked; either one out of range reads
    // false.
    bool getRhythmToSeq(int rhythm, int seq) const { return load(rhythmRoute(rhythm, seq), false); }
    void setRhythmToSeq(int rhythm, int seq, bool v) { store(rhythmRoute(rhythm, seq), v); }
    bool getRhythmOctave(int rhythm) const { return load(at(rhythmOctave, rhythm), false); }
    void setRhythmOctave(int rhythm, bool v) { store(at(rhythmOctave, rhythm), v); }

    // slot 0 to 7 picks one of the eight routes; the value is an index into patchSourceItems.
    int getPatchSource(int slot) const { return load(at(patchSource, slot), 0); }
    void setPatchSource(int slot, int v)
    {
        store(at(patchSource, slot), ParameterTable::ranges::patchSource.clamp(v));
    }
    int getPatchDestination(int slot) const { return load(at(patchDestination, slot), 0); }
    void setPatchDestination(int slot, int v)
    {
        // The destination is an index into patchDestinationItems, clamped to the list's length.
        store(at(patchDestination, slot), ParameterTable::ranges::patchDestination.clamp(v));
    }
    float getPatchAmount(int slot) const { return load(at(patchAmount, slot), 0.0f); }
    void setPatchAmount(int slot, float v)
    {
        // -1 to 1, so a route can invert its source.
        store(at(patchAmount, slot), ParameterTable::ranges::bipolar.clamp(v));
    }

    bool getDawSync() const { return dawSync.load(); }
    // Besides the mode, this raises the host-lock and clock reset requests for the audio thread,
    // even when v matches the mode already held.
    void setDawSync(bool v)
    {
        dawSync.store(v);
        hostLockResetRequest.store(true);
        clockResetRequest.store(true);
    }

    // Published activity values, written by the audio thread.
    int getCurrentSeqStep(int seq) const { return load(at(currentSeqStep, seq), 0); }
    // Indexes are checked as in the setters; an unknown rhythm or LFO reads 0.
    int getRhythmPulseCount(int rhythm) const { return load(at(rhythmPulseCount, rhythm), 0); }
    float getLfoDisplayValue(int lfo) const { return load(at(lfoDisplayValue, lfo), 0.0f); }
    // Reads 120 until the audio thread first writes hostTempo.
    float getHostTempo() const { return hostTempo.load(); }
    bool isHostPlaying() const { return hostPlaying.load(); }

    juce::String getCurrentPresetName() const
    {
        // presetName is a juce::String, not an atomic, so both accessors take presetNameLock; the
        // getter returns a copy made under the lock.
        const juce::ScopedLock lock(presetNameLock);
        return presetName;
    }
    void setCurrentPresetName(const juce::String& name)
    {
        const juce::ScopedLock lock(presetNameLock);
        presetName = name;
    }

    // Snaps any integer to one of the clock dividers 1, 2, 4 or 8.
    static int snapClockDivider(int v)
    {
        // The divider goes through its choice and back: 5 gives choice 2, which gives 4, and 8 or
        // more gives 8.
        return ParameterTable::dividerOfChoice(ParameterTable::choiceOfDivider(v));
    }

private:
    // nullptr is how the resolvers mark an index out of range; it reads as the caller's neutral
    // value.
    template <typename T>
    static T load(const std::atomic<T>* value, T neutral)
    {
        return value != nullptr ? value->load() : neutral;
    }
    // Used for the int and bool values; the setters have already clamped the value where its row
    // has a range.
    template <typename T>
    static void store(std::atomic<T>* value, T v)
    {
        if (value != nullptr)
            value->store(v);
    }
    // A NaN passes no clamp: the setter keeps the value it has instead.
    static void store(std::atomic<float>* value, float v)
    {
        // As a non-template exact match, this overload wins over the template for every float
        // setter, so all of them pass through the NaN check.
        if (value != nullptr && !std::isnan(v))
            value->store(v);
    }

    template <typename T>
    static std::atomic<T>* vcoPick(int index, std::atomic<T>& first, std::atomic<T>& second)
    {
        // Serves any pair of members, not only the oscillators: the sequencers' length and
        // direction use it too.
        return index == 0 ? &first : index == 1 ? &second : nullptr;
    }
    // The const overload lets the const getters resolve without const_cast.
    template <typename T>
    static const std::atomic<T>* vcoPick(int index, const std::atomic<T>& first, const std::atomic<T>& second)
    {
        return index == 0 ? &first : index == 1 ? &second : nullptr;
    }
    template <typename T, size_t N>
    static std::atomic<T>* at(std::atomic<T> (&values)[N], int index)
    {
        // N is deduced from the array, so the bound follows the member's size: 8 for the rhythm,
        // step and patch families, 2 for the LFOs.
        return index >= 0 && index < int(N) ? &values[index] : nullptr;
    }
    template <typename T, size_t N>
    static const std::atomic<T>* at(const std::atomic<T> (&values)[N], int index)
    {
        return index >= 0 && index < int(N) ? &values[index] : nullptr;
    }
    // These two-index resolvers are defined in PluginProcessor.cpp; each gives nullptr for any
    // index out of range.
    std::atomic<int>* subDivision(int vco, int sub) const;
    std::atomic<float>* subLevel(int vco, int sub) const;
    std::atomic<float>* stepValue(int seq, int step) const;
    std::atomic<int>* stepOctave(int seq, int step) const;
    std::atomic<bool>* seqAssign(int seq, int target) const;
    std::atomic<bool>* rhythmRoute(int rhythm, int seq) const;

public:
    //==============================================================================
    // DSP parts and voice pitch (audio thread, and prepareToPlay).
    VcoCore vco1, vco2;
    LadderFilter filter;
    AdEnvelope vcfEnvelope, vcaEnvelope;
    RhythmClock clock;
    VoiceState voice;
    // The sample engine and the pitch run the fast maths; the reference form (standard library
    // maths, as the formulas read) is there to compare renders with. Set before prepareToPlay.
    bool useReferenceMaths = false;
    // The fast form also comes compiled for processors with AVX2 and FMA, taken when the processor
    // has them; switching this off keeps the plain x86-64 build of it (to compare the two).
    bool useWideInstructions = true;
    // The CPU check behind processorHasWideInstructions, which is taken once per instance.
    static bool hasWideInstructions() noexcept;
    // Holds the last pitches computed in the fast form.
    ScaleQuantizer::PitchMemo pitchMemo; // the fast form's last pitches

    // Level ramps: velocity over 5 ms, the six oscillator levels and the master over 20 ms.
    juce::SmoothedValue<float> smoothedVelocity, smoothedVco1Main, smoothedVco1Sub1, smoothedVco1Sub2,
        smoothedVco2Main, smoothedVco2Sub1, smoothedVco2Sub2, smoothedMaster;
    // False from construction and from every prepareToPlay until the engine renders a sample.
    bool renderedSincePrepare = false;

    // Engine values and request flags. The engine values start at zero; the constructor gives them
    // their power-on values from the parameter table.
    std::atomic<int> vco1Wave{};
    // Tune in semitones; Main and the Sub levels run from 0 to 1 as ranges::level.
    std::atomic<float> vco1Tune{};
    std::atomic<float> vco1Main{};
    std::atomic<int> vco1Sub1Div{};
    std::atomic<float> vco1Sub1Level{};
    std::atomic<int> vco1Sub2Div{};
    std::atomic<float> vco1Sub2Level{};
    std::atomic<int> vco2Wave{};
    std::atomic<float> vco2Tune{};
    std::atomic<float> vco2Main{};
    std::atomic<int> vco2Sub1Div{};
    std::atomic<float> vco2Sub1Level{};
    std::atomic<int> vco2Sub2Div{};
    std::atomic<float> vco2Sub2Level{};
    std::atomic<int> scaleRoot{};
    std::atomic<int> quantizeMode{};
    std::atomic<float> filterCutoff{};
    std::atomic<float> filterResonance{};
    std::atomic<float> filterDrive{};
    std::atomic<float> masterVolume{};
    std::atomic<float> vcfEgAmount{};
    std::atomic<float> vcfAttack{};
    std::atomic<float> vcfDecay{};
    std::atomic<float> vcaAttack{};
    std::atomic<float> vcaDecay{};
    std::atomic<bool> manualPlay{};
    // One-shot requests, false until raised. setDawSync raises hostLockResetRequest and
    // clockResetRequest.
    std::atomic<bool> clockResetRequest{false};
    std::atomic<bool> voiceResetRequest{false};
    std::atomic<bool> resetAllRequest{false};
    std::atomic<bool> hostLockResetRequest{false};
    std::atomic<float> manualTempo{};
    std::atomic<int> rhythmClockDivider{};
    std::atomic<int> seqOctaveRange{};
    // One -1 to 1 value per step; stepValue(seq, step) picks the array by seq.
    std::atomic<float> seq1Step[8]{};
    std::atomic<float> seq2Step[8]{};
    std::atomic<int> seq1Length{};
    std::atomic<int> seq2Length{};
    std::atomic<int> seq1Direction{};
    std::atomic<int> seq2Direction{};
    std::atomic<bool> seq1AssignOsc{};
    std::atomic<bool> seq1AssignSub1{};
    std::atomic<bool> seq1AssignSub2{};
    std::atomic<bool> seq2AssignOsc{};
    std::atomic<bool> seq2AssignSub1{};
    std::atomic<bool> seq2AssignSub2{};
    std::atomic<bool> vco2FollowsSeq1{};
    // Indexed by LFO 0 or 1 through at().
    std::atomic<float> lfoRate[2]{};
    std::atomic<bool> lfoSync[2]{};
    std::atomic<int> lfoWave[2]{};

    // LFO working state (audio thread) and the value shown by the editor.
    double lfoPhase[2]{};
    // Audio-thread working values; only lfoDisplayValue is shared with the editor.
    float lfoValue[2]{};
    float lfoRateModulation[2]{};
    // The published copy the editor reads through getLfoDisplayValue.
    std::atomic<float> lfoDisplayValue[2]{{0.0f}, {0.0f}};

private:
    // Private, so only the two preset name accessors, which both lock, can reach it.
    juce::String presetName;
    juce::CriticalSection presetNameLock;

public:
    // One entry per rhythm; rhythmRoute picks rhythmToSeq1 or rhythmToSeq2 by the seq index.
    std::atomic<int> rhythmDivision[8]{};
    std::atomic<bool> rhythmToSeq1[8]{};
    std::atomic<bool> rhythmToSeq2[8]{};
    std::atomic<int> seq1StepOctave[8]{};
    std::atomic<int> seq2StepOctave[8]{};
    std::atomic<bool> rhythmOctave[8]{};

    // Index i across these three arrays is one route: a source index, a destination index and a
    // bipolar amount.
    std::atomic<int> patchSource[8]{};
    std::atomic<int> patchDestination[8]{};
    std::atomic<float> patchAmount[8]{};

    // Published for the editor.
    std::atomic<int> currentSeqStep[2]{{0}, {0}};
    // Written through setDawSync so that its reset requests go with each change.
    std::atomic<bool> dawSync{};
    std::atomic<bool> hostPlaying{false};
    std::atomic<float> hostTempo{120.0f};
    // One pulse count per rhythm, published for the editor.
    std::atomic<int> rhythmPulseCount[8]{};

    double sampleRate = 44100.0;

    // Block transport (audio thread), rewritten at the start of every block.
    bool blockPpqValid = false;
    bool blockPlaying = false;
    double blockStartPpq = 0.0;
    double ppqPerSample = 0.0;
    double blockTempo = 120.0;

    // The sequencer notes of one block; its storage is reserved in prepareToPlay.
    juce::MidiBuffer sequencerMidiOut;

    std::map<std::string, juce::RangedAudioParameter*> parametersById;

    // Non-owning: the base class owns the parameter objects once they are registered.
    juce::AudioParameterChoice* vco1WaveParam = nullptr;
    // Each typed pointer is set by its row's attach function in createParameters.
    juce::AudioParameterFloat* vco1TuneParam = nullptr;
    juce::AudioParameterFloat* vco1MainParam = nullptr;
    juce::AudioParameterInt* vco1Sub1DivParam = nullptr;
    juce::AudioParameterFloat* vco1Sub1LevelParam = nullptr;
    juce::AudioParameterInt* vco1Sub2DivParam = nullptr;
    juce::AudioParameterFloat* vco1Sub2LevelParam = nullptr;
    juce::AudioParameterChoice* vco2WaveParam = nullptr;
    juce::AudioParameterFloat* vco2TuneParam = nullptr;
    juce::AudioParameterFloat* vco2MainParam = nullptr;
    juce::AudioParameterInt* vco2Sub1DivParam = nullptr;
    juce::AudioParameterFloat* vco2Sub1LevelParam = nullptr;
    juce::AudioParameterInt* vco2Sub2DivParam = nullptr;
    juce::AudioParameterFloat* vco2Sub2LevelParam = nullptr;
    juce::AudioParameterChoice* scaleRootParam = nullptr;
    juce::AudioParameterChoice* quantizeModeParam = nullptr;
    juce::AudioParameterFloat* filterCutoffParam = nullptr;
    juce::AudioParameterFloat* filterResonanceParam = nullptr;
    juce::AudioParameterFloat* filterDriveParam = nullptr;
    juce::AudioParameterFloat* masterVolumeParam = nullptr;
    juce::AudioParameterFloat* vcfEgAmountParam = nullptr;
    juce::AudioParameterFloat* vcfAttackParam = nullptr;
    juce::AudioParameterFloat* vcfDecayParam = nullptr;
    juce::AudioParameterFloat* vcaAttackParam = nullptr;
    juce::AudioParameterFloat* vcaDecayParam = nullptr;
    juce::AudioParameterBool* dawSyncParam = nullptr;
    juce::AudioParameterBool* manualPlayParam = nullptr;
    juce::AudioParameterFloat* manualTempoParam = nullptr;
    juce::AudioParameterChoice* seqOctaveRangeParam = nullptr;
    juce::AudioParameterChoice* rhythmClockDivParam = nullptr;
    // The arrays of pointers are zero-initialised like the single pointers, and element i matches
    // element i of the engine array of the same family.
    juce::AudioParameterFloat* seq1StepParams[8]{};
    juce::AudioParameterFloat* seq2StepParams[8]{};
    juce::AudioParameterInt* seq1LengthParam = nullptr;
    juce::AudioParameterInt* seq2LengthParam = nullptr;
    juce::AudioParameterChoice* seq1DirectionParam = nullptr;
    juce::AudioParameterChoice* seq2DirectionParam = nullptr;
    juce::AudioParameterBool* seq1AssignOscParam = nullptr;
    juce::AudioParameterBool* seq1AssignSub1Param = nullptr;
    juce::AudioParameterBool* seq1AssignSub2Param = nullptr;
    juce::AudioParameterBool* seq2AssignOscParam = nullptr;
    juce::AudioParameterBool* seq2AssignSub1Param = nullptr;
    juce::AudioParameterBool* seq2AssignSub2Param = nullptr;
    juce::AudioParameterBool* vco2FollowsSeq1Param = nullptr;
    juce::AudioParameterFloat* lfoRateParams[2]{};
    juce::AudioParameterBool* lfoSyncParams[2]{};
    juce::AudioParameterChoice* lfoWaveParams[2]{};
    juce::AudioParameterInt* rhythmDivisionParams[8]{};
    juce::AudioParameterBool* rhythmToSeq1Params[8]{};
    juce::AudioParameterBool* rhythmToSeq2Params[8]{};
    juce::AudioParameterInt* seq1StepOctaveParams[8]{};
    juce::AudioParameterInt* seq2StepOctaveParams[8]{};
    juce::AudioParameterBool* rhythmOctaveParams[8]{};
    juce::AudioParameterChoice* patchSourceParams[8]{};
    juce::AudioParameterChoice* patchDestinationParams[8]{};
    juce::AudioParameterFloat* patchAmountParams[8]{};

    //==============================================================================
    // Block processing and the voice (audio thread).
    void applyPendingVoiceReset();
    void applyClockSettings();
    void applyResetAllTail();
    void readHostTransport(int numSamples);
    void handleMidiMessage(const juce::MidiMessage& message);
    void resetSequencersToStart();
    void releaseSequencerGate();
    void startSequencerGate(double tempo, int division);
    void triggerEnvelopes();
    // The gate is open while either a key or the sequencer holds it; call this after changing
    // either one.
    void updateGate() { voice.gate = voice.keyGate || voice.seqGate; }
    void renderSubBlock(juce::AudioBuffer<float>& buffer, int start, int num, juce::MidiBuffer& midiOut);

    // Sequencer steps and pitch.
    void selectSequencerSteps(int seq1StepIndex, int seq2StepIndex);
    int gateLengthSamples(double tempo, int division) const;
    // Static: the result depends only on its two arguments.
    static int modulatedDivision(int division, float modulation);
    int sequencedSubDivision(int divider, float stepValue, bool assigned) const;
    float stepValueToSemitones(float stepValue) const;
    void updateOscillatorPitch();

    // LFO rates, safe on the message thread: they read only engine values.
    double lfoRateHz(int lfo, double tempo, float modulation) const;
    // Static: maps a knob value to a sync index without touching any engine value.
    static int lfoSyncIndex(float knobValue);
    juce::String lfoRateText(int lfo) const;

    //==============================================================================
    // Parameter synchronisation and RESET ALL.
    void registerParameter(const juce::String& id, juce::RangedAudioParameter* parameter);
    void syncEngineFromParameters();
    void pushEngineToParameters();
    void setParameterById(const juce::String& id, float value);
    void setParameterByIdNoSync(const juce::String& id, float value);
    // RESET ALL: sets the rows in ParameterTable::resetOrder, leaving DAW Sync in the mode it has.
    void resetToInitPatch();

private:
    // What the sample engine holds fixed for one sub-block.
    struct SubBlockSnapshot
    {
        // Route i here is routeSource[i], routeDestination[i] and routeAmount[i], held fixed for
        // the sub-block even if the atomics change meanwhile.
        int routeSource[8];
        int routeDestination[8];
        float routeAmount[8];
        bool pwmRouted[2];
        RhythmClock::Divisions rhythmDivisions; // the knobs, 1..16
        RhythmClock::Routing toSeq1, toSeq2;
        bool octaveFlags[8];
        // A shortcut for any of octaveFlags being set, so the loop need not scan all eight.
        bool anyOctaveFlag;
        bool anyDivisionRoute;
        int subDivider[2][2]; // the knobs, 1..16
        // Paired element for element with subDivider.
        bool subAssigned[2][2];
        // What the fast form may skip: the routes that can move an offset, apart and for the divisions.
        PatchBay::ActiveRoutes continuousRoutes, divisionRoutes;
        bool anyEventRoute;
        bool anyEnvelopeTimeRoute;
    };
    // Maths selects the fast or the reference maths for the whole sub-block.
    template <typename Maths>
    void renderSubBlockWith(juce::AudioBuffer<float>& buffer, int start, int num, juce::MidiBuffer& midiOut);
    // Taken only when useWideInstructions is set and processorHasWideInstructions is true.
    void renderSubBlockWide(juce::AudioBuffer<float>& buffer, int start, int num, juce::MidiBuffer& midiOut);
    // A default member initialiser, so the CPU check runs once, at construction.
    const bool processorHasWideInstructions = hasWideInstructions();
    void takeSnapshot(SubBlockSnapshot& snapshot) const;
    template <typename Maths>
    RhythmClock::Divisions modulatedRhythmDivisions(const SubBlockSnapshot& snapshot) const;
    ModulationSources modulationSources() const;

    // The stages of one output sample, in the order renderSubBlockWith runs them (SampleEngine.cpp).
    struct SubBlockRun;
    struct SampleModulation;
    struct VoiceMix;
    // Gives the ClockTick of sample i, which modulation and latchStepOctaves then read.
    template <typename Maths>
    ClockTick clockAndEvents(SubBlockRun& run, int i);
    // Writes the offsets it evaluates into evaluated as well as returning the sample's modulation.
    template <typename Maths>
    SampleModulation modulation(SubBlockRun& run, int i, const ClockTick& tick, ModulationOffsets& evaluated);
    // Fills subDividers, which oscillatorsAndMix then takes as const, so pitch must run first for
    // each sample.
    template <typename Maths>
    void pitch(SubBlockRun& run, const SampleModulation& m, int (&subDividers)[2][2]);
    template <typename Maths>
    VoiceMix oscillatorsAndMix(SubBlockRun& run, const SampleModulation& m, const int (&subDividers)[2][2]);
    // Takes both the sample's modulation and the oscillator mix, so it runs after both of them.
    template <typename Maths>
    void filterAndOutput(SubBlockRun& run, int i, const SampleModulation& m, const VoiceMix& mix);
    template <typename Maths>
    void runFilterPart(SubBlockRun& run, int part);
    template <typename Maths>
    void finishFilteredSample(SubBlockRun& run);

    // position is the sample offset within the block at which the note-offs go into midiOut.
    void sendSequencerNoteOffs(int position, juce::MidiBuffer& midiOut);
    void sendSequencerNoteOn(int sequencer, int position, int length, juce::MidiBuffer& midiOut);
    int sequencerMidiNote(int sequencer) const;
    void latchStepOctaves(const SubBlockSnapshot& snapshot, const ClockTick& tick);
    void applyEnvelopeTimes(const float knobTimes[4]);

    // The constructor calls createParameters, then bindParameters; bindParameters needs the
    // parameters that createParameters makes.
    void createParameters();
    void bindParameters();

    // One entry per parameter except DAW Sync, which is copied last with change detection.
    struct ParameterBinding
    {
        // Selects the conversion that storeEngineValue and parameterValueOf apply between the
        // parameter and the engine value.
        ParameterTable::Kind kind;
        juce::RangedAudioParameter* parameter;
        ParameterTable::EngineValue engine;
    };
    // DAW Sync has no entry here, so a loop over these bindings never copies it.
    std::vector<ParameterBinding> parameterBindings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QDVostrelAudioProcessor)
};
