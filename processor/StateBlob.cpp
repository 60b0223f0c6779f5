#include "processor/PluginProcessor.h"

// The saved state: eighteen fixed groups, G0 to G17 in the order they are written (439 bytes), of
// little-endian int32, float32 and one-byte bools, then the preset name as UTF-8 with a closing 0 byte.
// There is no header or version: the reader knows what a blob holds only from how many bytes remain
// when it reaches each group, so a blob cut after any group still loads, and the later groups fall
// back to their parameters' defaults.

namespace
{
using Processor = QDVostrelAudioProcessor;

class BlobWriter
{
public:
    explicit BlobWriter(juce::MemoryBlock& destination) : out(destination, true) {}

    bool group(int) { return true; }

    template <typename Store>
    void integer(const std::atomic<int>& value, const Store&)
    {
        out.writeInt(value.load());
    }
    template <typename Store>
    void real(const std::atomic<float>& value, const Store&)
    {
        out.writeFloat(value.load());
    }
    void flag(const std::atomic<bool>& value) { out.writeBool(value.load()); }
    void name(const juce::String& text) { out.writeString(text); }

private:
    juce::MemoryOutputStream out;
};

class BlobReader
{
public:
    BlobReader(const void* data, int size) : in(data, size_t(size), false) {}

    // A group is read only when all of its bytes are there.
    bool group(int bytes) { return in.getNumBytesRemaining() >= bytes; }

    // Past the end of the data an int or float reads as 0, a bool as false.
    template <typename Store>
    void integer(const std::atomic<int>&, const Store& store)
    {
        store(in.readInt());
    }
    // NaN passes no clamp, so the field keeps the value it has.
    template <typename Store>
    void real(const std::atomic<float>&, const Store& store)
    {
        const float v = in.readFloat();
        if (!std::isnan(v))
            store(v);
    }
    // Any non-zero byte is true.
    void flag(std::atomic<bool>& value) { value.store(in.readBool()); }
    // Up to the first 0 byte, or to the end of the data when there is none.
    juce::String name() { return in.getNumBytesRemaining() >= 1 ? in.readString() : juce::String(); }

private:
    juce::MemoryInputStream in;
};

// The older scale numbering knew only Off, Chromatic and Major, twice over.
int scaleModeFromLegacy(int legacy)
{
    return legacy == 1 || legacy == 3 ? 1 : legacy == 2 || legacy == 4 ? 2 : 0;
}

// An absent later group gives each of its fields the default of its parameter.
template <typename T>
void takeDefault(Processor& p, std::atomic<T>& value)
{
    for (const auto& row : ParameterTable::rows())
        if (row.engineValueIn(p).holds(&value))
            return ParameterTable::storeEngineValue(p, row, row.hostDefault);
    jassertfalse;
}

// One description of the fixed groups serves both directions. The writer emits every field and never
// takes a default; the reader clamps through the setters and gives absent groups from G8 on their
// parameters' defaults. G1 to G7 have none: when absent, their fields keep what they hold.
template <typename Io>
void transferFixedGroups(Processor& p, Io& io)
{
    // G0, the two oscillators: read whatever is there.
    io.integer(p.vco1Wave, [&p](int v) { p.setVcoWave(0, v); });
    io.real(p.vco1Main, [&p](float v) { p.setVcoMainLevel(0, v); });
    io.integer(p.vco1Sub1Div, [&p](int v) { p.setVcoSubDivision(0, 0, v); });
    io.real(p.vco1Sub1Level, [&p](float v) { p.setVcoSubLevel(0, 0, v); });
    io.integer(p.vco1Sub2Div, [&p](int v) { p.setVcoSubDivision(0, 1, v); });
    io.real(p.vco1Sub2Level, [&p](float v) { p.setVcoSubLevel(0, 1, v); });
    io.integer(p.vco2Wave, [&p](int v) { p.setVcoWave(1, v); });
    io.real(p.vco2Tune, [&p](float v) { p.setVcoTune(1, v); });
    io.real(p.vco2Main, [&p](float v) { p.setVcoMainLevel(1, v); });
    io.integer(p.vco2Sub1Div, [&p](int v) { p.setVcoSubDivision(1, 0, v); });
    io.real(p.vco2Sub1Level, [&p](float v) { p.setVcoSubLevel(1, 0, v); });
    io.integer(p.vco2Sub2Div, [&p](int v) { p.setVcoSubDivision(1, 1, v); });
    io.real(p.vco2Sub2Level, [&p](float v) { p.setVcoSubLevel(1, 1, v); });

    if (io.group(12)) // G1
    {
        io.real(p.filterCutoff, [&p](float v) { p.setFilterCutoff(v); });
        io.real(p.filterResonance, [&p](float v) { p.setFilterResonance(v); });
        io.real(p.filterDrive, [&p](float v) { p.setFilterDrive(v); });
    }

    if (io.group(20)) // G2
    {
        io.real(p.vcfEgAmount, [&p](float v) { p.setVcfEgAmount(v); });
        io.real(p.vcfAttack, [&p](float v) { p.setVcfAttack(v); });
        io.real(p.vcfDecay, [&p](float v) { p.setVcfDecay(v); });
        io.real(p.vcaAttack, [&p](float v) { p.setVcaAttack(v); });
        io.real(p.vcaDecay, [&p](float v) { p.setVcaDecay(v); });
    }

    // G3. The scale mode is written here in the current numbering and read in the older one; the
    // current numbering follows in G7 and overrides it.
    if (io.group(8))
    {
        io.real(p.vco1Tune, [&p](float v) { p.setVcoTune(0, v); });
        io.integer(p.quantizeMode,
                   [&p](int legacy)
                   {
                       p.setQuantizeMode(scaleModeFromLegacy(legacy));
                       p.setScaleRoot(0);
                   });
    }

    auto rhythm = [&p, &io](int r)
    {
        io.integer(p.rhythmDivision[r], [&p, r](int v) { p.setRhythmDivision(r, v); });
        io.flag(p.rhythmToSeq1[r]);
        io.flag(p.rhythmToSeq2[r]);
    };

    if (io.group(65)) // G4
    {
        io.flag(p.manualPlay);
        io.real(p.manualTempo, [&p](float v) { p.setManualTempo(v); });
        io.integer(p.seqOctaveRange, [&p](int v) { p.setSeqOctaveRange(v); });
        for (int seq = 0; seq < 2; ++seq)
            for (int k = 0; k < 4; ++k)
                io.real(seq == 0 ? p.seq1Step[k] : p.seq2Step[k],
                        [&p, seq, k](float v) { p.setSeqStepValue(seq, k, v); });
        for (int r = 0; r < 4; ++r)
            rhythm(r);
    }

    if (io.group(1)) // G5
        io.flag(p.dawSync);

    if (io.group(6)) // G6
        for (auto* assign : {&p.seq1AssignOsc, &p.seq1AssignSub1, &p.seq1AssignSub2, &p.seq2AssignOsc,
                             &p.seq2AssignSub1, &p.seq2AssignSub2})
            io.flag(*assign);

    if (io.group(8)) // G7
    {
        io.integer(p.scaleRoot, [&p](int v) { p.setScaleRoot(v); });
        io.integer(p.quantizeMode, [&p](int v) { p.setQuantizeMode(v); });
    }

    // From here on an absent group has defaults.
    if (io.group(96)) // G8
    {
        for (int slot = 0; slot < 8; ++slot)
        {
            io.integer(p.patchSource[slot], [&p, slot](int v) { p.setPatchSource(slot, v); });
            io.integer(p.patchDestination[slot], [&p, slot](int v) { p.setPatchDestination(slot, v); });
            io.real(p.patchAmount[slot], [&p, slot](float v) { p.setPatchAmount(slot, v); });
        }
    }
    else
    {
        for (int slot = 0; slot < 8; ++slot)
        {
            takeDefault(p, p.patchSource[slot]);
            takeDefault(p, p.patchDestination[slot]);
            takeDefault(p, p.patchAmount[slot]);
        }
    }

    if (io.group(4)) // G9
        io.real(p.masterVolume, [&p](float v) { p.setMasterVolume(v); });
    else
        takeDefault(p, p.masterVolume);

    // G10. Steps 5 to 8 came with the longer sequencers; without them the steps keep their values.
    if (io.group(40))
    {
        for (int seq = 0; seq < 2; ++seq)
            for (int k = 4; k < 8; ++k)
                io.real(seq == 0 ? p.seq1Step[k] : p.seq2Step[k],
                        [&p, seq, k](float v) { p.setSeqStepValue(seq, k, v); });
        io.integer(p.seq1Length, [&p](int v) { p.setSeqLength(0, v); });
        io.integer(p.seq2Length, [&p](int v) { p.setSeqLength(1, v); });
    }
    else
    {
        takeDefault(p, p.seq1Length);
        takeDefault(p, p.seq2Length);
    }

    if (io.group(24)) // G11
    {
        for (int r = 4; r < 8; ++r)
            rhythm(r);
    }
    else
    {
        for (int r = 4; r < 8; ++r)
        {
            takeDefault(p, p.rhythmDivision[r]);
            takeDefault(p, p.rhythmToSeq1[r]);
            takeDefault(p, p.rhythmToSeq2[r]);
        }
    }

    if (io.group(8)) // G12
    {
        io.integer(p.seq1Direction, [&p](int v) { p.setSeqDirection(0, v); });
        io.integer(p.seq2Direction, [&p](int v) { p.setSeqDirection(1, v); });
    }
    else
    {
        takeDefault(p, p.seq1Direction);
        takeDefault(p, p.seq2Direction);
    }

    if (io.group(72)) // G13
    {
        for (int k = 0; k < 8; ++k)
        {
            io.integer(p.seq1StepOctave[k], [&p, k](int v) { p.setSeqStepOctave(0, k, v); });
            io.integer(p.seq2StepOctave[k], [&p, k](int v) { p.setSeqStepOctave(1, k, v); });
        }
        for (int r = 0; r < 8; ++r)
            io.flag(p.rhythmOctave[r]);
    }
    else
    {
        for (int k = 0; k < 8; ++k)
        {
            takeDefault(p, p.seq1StepOctave[k]);
            takeDefault(p, p.seq2StepOctave[k]);
            takeDefault(p, p.rhythmOctave[k]);
        }
    }

    // G14: the divider itself (1, 2, 4 or 8), not the choice index.
    if (io.group(4))
        io.integer(p.rhythmClockDivider, [&p](int v) { p.setRhythmClockDivider(v); });
    else
        takeDefault(p, p.rhythmClockDivider);

    if (io.group(1)) // G15
        io.flag(p.vco2FollowsSeq1);
    else
        takeDefault(p, p.vco2FollowsSeq1);

    for (int lfo = 0; lfo < 2; ++lfo)
    {
        if (io.group(9)) // G16, G17
        {
            io.real(p.lfoRate[lfo], [&p, lfo](float v) { p.setLfoRate(lfo, v); });
            io.flag(p.lfoSync[lfo]);
            io.integer(p.lfoWave[lfo], [&p, lfo](int v) { p.setLfoWave(lfo, v); });
        }
        else
        {
            takeDefault(p, p.lfoRate[lfo]);
            takeDefault(p, p.lfoSync[lfo]);
            takeDefault(p, p.lfoWave[lfo]);
        }
    }
}
} // namespace

void QDVostrelAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    // Automation that no block has copied yet belongs in the saved state too.
    syncEngineFromParameters();
    BlobWriter writer(destData);
    transferFixedGroups(*this, writer);
    writer.name(getCurrentPresetName()); // G18
}

void QDVostrelAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    BlobReader reader(data, sizeInBytes);
    transferFixedGroups(*this, reader);
    setCurrentPresetName(reader.name());

    // The audio thread rebuilds the voice and restarts the clock from the new values.
    clockResetRequest.store(true);
    voiceResetRequest.store(true);
    pushEngineToParameters();
}
