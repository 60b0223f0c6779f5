/*
 * Tests the processor's binary state blob: that a save and load carry every engine value and the
 * preset name, where each field sits, how cut, out-of-range or NaN data loads, and that a load
 * requests resets without notifying the host. engineValues reads every engine atomic into a map
 * keyed by member name, and expectEngine compares such a map against an expected one. Group builds
 * one fixed group of the blob byte by byte, little-endian, recording what loading it stores and
 * what its absence leaves. referenceGroups gives 18 groups totalling 439 bytes; a prefix of them
 * is a blob cut after a group. Tests start from a power-on map, apply each group's stored or
 * absent values in order, then load and compare.
 */
#include "processor/ParameterTable.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<uint8_t>;
using Values = std::vector<std::pair<std::string, double>>;
using EngineValues = std::map<std::string, double>;

// Builds the keys engineValues uses for array members, e.g. indexed("seq1Step", 3) gives
// "seq1Step[3]"; Group field names must match them exactly.
std::string indexed(const char* name, int index)
{
    return std::string(name) + "[" + std::to_string(index) + "]";
}

// Every engine value that the blob carries, by name, as a double (exact for ints, bools and floats).
EngineValues engineValues(const QDVostrelAudioProcessor& p)
{
    // Keys are engine member names, not parameter ids, so expected maps built from Group names and
    // from this map line up.
    EngineValues v;
    // Integer fields; every int32 fits a double exactly.
    const std::pair<const char*, const std::atomic<int>*> ints[] = {
        {"vco1Wave", &p.vco1Wave},
        {"vco1Sub1Div", &p.vco1Sub1Div},
        {"vco1Sub2Div", &p.vco1Sub2Div},
        {"vco2Wave", &p.vco2Wave},
        {"vco2Sub1Div", &p.vco2Sub1Div},
        {"vco2Sub2Div", &p.vco2Sub2Div},
        {"scaleRoot", &p.scaleRoot},
        {"quantizeMode", &p.quantizeMode},
        {"seqOctaveRange", &p.seqOctaveRange},
        {"rhythmClockDivider", &p.rhythmClockDivider},
        {"seq1Length", &p.seq1Length},
        {"seq2Length", &p.seq2Length},
        {"seq1Direction", &p.seq1Direction},
        {"seq2Direction", &p.seq2Direction}};
    // Float fields; a double holds every float exactly, so EXPECT_EQ on the map compares the
    // stored bits' value.
    const std::pair<const char*, const std::atomic<float>*> floats[] = {
        {"vco1Tune", &p.vco1Tune},           {"vco1Main", &p.vco1Main},
        {"vco1Sub1Level", &p.vco1Sub1Level}, {"vco1Sub2Level", &p.vco1Sub2Level},
        {"vco2Tune", &p.vco2Tune},           {"vco2Main", &p.vco2Main},
        {"vco2Sub1Level", &p.vco2Sub1Level}, {"vco2Sub2Level", &p.vco2Sub2Level},
        {"filterCutoff", &p.filterCutoff},   {"filterResonance", &p.filterResonance},
        {"filterDrive", &p.filterDrive},     {"masterVolume", &p.masterVolume},
        {"vcfEgAmount", &p.vcfEgAmount},     {"vcfAttack", &p.vcfAttack},
        {"vcfDecay", &p.vcfDecay},           {"vcaAttack", &p.vcaAttack},
        {"vcaDecay", &p.vcaDecay},           {"manualTempo", &p.manualTempo}};
    // Bool fields become 0.0 or 1.0.
    const std::pair<const char*, const std::atomic<bool>*> bools[] = {
        {"manualPlay", &p.manualPlay},          {"dawSync", &p.dawSync},
        {"seq1AssignOsc", &p.seq1AssignOsc},    {"seq1AssignSub1", &p.seq1AssignSub1},
        {"seq1AssignSub2", &p.seq1AssignSub2},  {"seq2AssignOsc", &p.seq2AssignOsc},
        {"seq2AssignSub1", &p.seq2AssignSub1},  {"seq2AssignSub2", &p.seq2AssignSub2},
        {"vco2FollowsSeq1", &p.vco2FollowsSeq1}};
    for (const auto& [name, value] : ints)
        v[name] = value->load();
    for (const auto& [name, value] : floats)
        v[name] = value->load();
    for (const auto& [name, value] : bools)
        v[name] = value->load();
    // Eight sequencer steps, step octaves, rhythm rows and patch routes, each under its own
    // indexed key.
    for (int k = 0; k < 8; ++k)
    {
        v[indexed("seq1Step", k)] = p.seq1Step[k].load();
        v[indexed("seq2Step", k)] = p.seq2Step[k].load();
        v[indexed("seq1StepOctave", k)] = p.seq1StepOctave[k].load();
        v[indexed("seq2StepOctave", k)] = p.seq2StepOctave[k].load();
        v[indexed("rhythmDivision", k)] = p.rhythmDivision[k].load();
        v[indexed("rhythmToSeq1", k)] = p.rhythmToSeq1[k].load();
        v[indexed("rhythmToSeq2", k)] = p.rhythmToSeq2[k].load();
        v[indexed("rhythmOctave", k)] = p.rhythmOctave[k].load();
        v[indexed("patchSource", k)] = p.patchSource[k].load();
        v[indexed("patchDestination", k)] = p.patchDestination[k].load();
        v[indexed("patchAmount", k)] = p.patchAmount[k].load();
    }
    // The two LFOs.
    for (int n = 0; n < 2; ++n)
    {
        v[indexed("lfoRate", n)] = p.lfoRate[n].load();
        v[indexed("lfoSync", n)] = p.lfoSync[n].load();
        v[indexed("lfoWave", n)] = p.lfoWave[n].load();
    }
    return v;
}

// Writes least significant byte first, e.g. 4 gives 04 00 00 00; going through uint32_t makes the
// shifts well defined for negatives, so -1 gives four 0xff bytes.
void appendInt(Bytes& bytes, int32_t v)
{
    const auto u = uint32_t(v);
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(uint8_t(u >> shift));
}

// Copies the IEEE bit pattern through memcpy, so a NaN's sign and payload reach the blob exactly
// as given.
void appendFloat(Bytes& bytes, float v)
{
    int32_t bits;
    std::memcpy(&bits, &v, 4);
    appendInt(bytes, bits);
}

// Reverse of appendInt: assembles four bytes from offset, lowest first; offset + 4 must lie within
// the data.
int32_t intAt(const uint8_t* bytes, size_t offset)
{
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= uint32_t(bytes[offset + i]) << (8 * i);
    return int32_t(u);
}

// Reinterprets the four bytes intAt reads as a float, the reverse of appendFloat.
float floatAt(const uint8_t* bytes, size_t offset)
{
    const int32_t bits = intAt(bytes, offset);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

// Overwrites four bytes in place, leaving the blob's size unchanged; offset + 4 must lie within
// bytes.
void patchInt(Bytes& bytes, size_t offset, int32_t v)
{
    Bytes encoded;
    appendInt(encoded, v);
    std::copy(encoded.begin(), encoded.end(), bytes.begin() + long(offset));
}

// One fixed group, built byte by byte: what it holds, what reading it stores, and what its absence
// stores (nothing for the first seven groups, whose fields then keep their values).
struct Group
{
    // The group's encoding, in the order the builder calls append.
    Bytes bytes;
    // What loading this group should put in the engine, with bools as 0 or 1.
    Values stored;
    // What the engine should hold when the blob ends before this group; a group with no entries
    // leaves its fields as they were.
    Values absent;
    // Offset within this group's bytes and field name of each float, used by the NaN test to
    // overwrite them.
    std::vector<std::pair<size_t, std::string>> floats;

    // Returns *this so fields chain in blob order.
    Group& i32(const std::string& field, int32_t v)
    {
        appendInt(bytes, v);
        stored.push_back({field, v});
        return *this;
    }
    // The offset is taken before appending, so it points at the float's first byte.
    Group& f32(const std::string& field, float v)
    {
        floats.push_back({bytes.size(), field});
        appendFloat(bytes, v);
        stored.push_back({field, v});
        return *this;
    }
    // One byte; any nonzero byte is expected to load as true, e.g. 255 stores 1.
    Group& b8(const std::string& field, uint8_t v)
    {
        bytes.push_back(v);
        stored.push_back({field, v != 0 ? 1.0 : 0.0});
        return *this;
    }
    // Records only the absent value and appends no bytes.
    Group& otherwise(const std::string& field, double v)
    {
        absent.push_back({field, v});
        return *this;
    }
};

// A complete blob's fixed part with every field away from its power-on value and its default.
std::vector<Group> referenceGroups()
{
    // Group sizes give cut points at 52, 64, 84, 92, 157, 158, 164, 172, 268, 272, 312, 336, 344,
    // 416, 420, 421, 430 and 439 bytes.
    std::vector<Group> g(18);
    g[0].i32("vco1Wave", 1).f32("vco1Main", 0.25f).i32("vco1Sub1Div", 5).f32("vco1Sub1Level", 0.5f);
    g[0].i32("vco1Sub2Div", 7).f32("vco1Sub2Level", 0.75f).i32("vco2Wave", 0).f32("vco2Tune", -3.5f);
    g[0].f32("vco2Main", 0.125f).i32("vco2Sub1Div", 9).f32("vco2Sub1Level", 0.625f);
    g[0].i32("vco2Sub2Div", 11).f32("vco2Sub2Level", 0.875f);
    g[1].f32("filterCutoff", 2500.0f).f32("filterResonance", 0.5f).f32("filterDrive", 3.0f);
    g[2].f32("vcfEgAmount", -0.5f).f32("vcfAttack", 0.25f).f32("vcfDecay", 1.5f);
    g[2].f32("vcaAttack", 0.125f).f32("vcaDecay", 2.5f);
    // The older numbering's 2 is Major, and reading it puts the root on C.
    g[3].f32("vco1Tune", 5.0f).i32("quantizeMode", 2);
    // Pushed with no bytes, as the effect of reading the older quantize field.
    g[3].stored.push_back({"scaleRoot", 0});

    // G4 holds the first four steps of each sequencer and the first four rhythm rows; steps 4 to 7
    // follow in G10 and rows 4 to 7 in G11.
    g[4].b8("manualPlay", 1).f32("manualTempo", 333.0f).i32("seqOctaveRange", 2);
    const float steps1[8] = {-0.75f, 0.5f, -0.125f, 0.875f, -0.625f, 0.375f, -1.0f, 1.0f};
    const float steps2[8] = {0.625f, -0.5f, 0.75f, -0.875f, 0.0625f, -0.6875f, 0.9375f, -0.3125f};
    for (int k = 0; k < 4; ++k)
        g[4].f32(indexed("seq1Step", k), steps1[k]);
    for (int k = 0; k < 4; ++k)
        g[4].f32(indexed("seq2Step", k), steps2[k]);
    const int divisions[8] = {13, 1, 16, 4, 6, 9, 2, 15};
    const uint8_t toSeq1[8] = {0, 0, 1, 1, 1, 0, 1, 1};
    const uint8_t toSeq2[8] = {1, 1, 0, 0, 0, 1, 1, 0};
    for (int r = 0; r < 8; ++r)
    {
        // Each rhythm row is a 4-byte division and two bool bytes, 6 bytes in all.
        auto& group = g[r < 4 ? 4 : 11];
        group.i32(indexed("rhythmDivision", r), divisions[r]);
        group.b8(indexed("rhythmToSeq1", r), toSeq1[r]).b8(indexed("rhythmToSeq2", r), toSeq2[r]);
    }
    g[5].b8("dawSync", 0);
    // Bytes 2 and 255 exercise the nonzero-is-true rule; the byte of 2 lands at offset 160, which
    // the clamping test relies on.
    g[6].b8("seq1AssignOsc", 0).b8("seq1AssignSub1", 1).b8("seq1AssignSub2", 2);
    g[6].b8("seq2AssignOsc", 0).b8("seq2AssignSub1", 255).b8("seq2AssignSub2", 1);
    // G7 follows G3, so applying groups in order lets its scale root and quantize mode replace
    // what G3's older number set.
    g[7].i32("scaleRoot", 9).i32("quantizeMode", 6);

    const int sources[8] = {3, 17, 1, 9, 12, 16, 5, 8};
    const int destinations[8] = {7, 55, 1, 20, 33, 2, 46, 11};
    const float amounts[8] = {0.25f, -1.0f, 0.5f, -0.375f, 1.0f, -0.0625f, 0.75f, -0.875f};
    // Each route is 12 bytes: source, destination, amount; with G8 absent every route loads as 0.
    for (int p = 0; p < 8; ++p)
    {
        g[8].i32(indexed("patchSource", p), sources[p]).i32(indexed("patchDestination", p), destinations[p]);
        g[8].f32(indexed("patchAmount", p), amounts[p]);
        g[8].otherwise(indexed("patchSource", p), 0).otherwise(indexed("patchDestination", p), 0);
        g[8].otherwise(indexed("patchAmount", p), 0);
    }
    // With G9 absent the volume loads as 1.
    g[9].f32("masterVolume", 0.5f).otherwise("masterVolume", 1);
    for (int k = 4; k < 8; ++k)
        g[10].f32(indexed("seq1Step", k), steps1[k]);
    for (int k = 4; k < 8; ++k)
        g[10].f32(indexed("seq2Step", k), steps2[k]);
    // With G10 absent both lengths load as 8.
    g[10].i32("seq1Length", 5).i32("seq2Length", 3).otherwise("seq1Length", 8).otherwise("seq2Length", 8);
    // Absent divisions for rows 4 to 7, e.g. row 4 loads 5 and row 7 loads 11 when G11 is missing.
    const int laterDivisions[4] = {5, 7, 8, 11};
    for (int r = 4; r < 8; ++r)
    {
        g[11].otherwise(indexed("rhythmDivision", r), laterDivisions[r - 4]);
        g[11].otherwise(indexed("rhythmToSeq1", r), 0).otherwise(indexed("rhythmToSeq2", r), 0);
    }
    g[12].i32("seq1Direction", 2).i32("seq2Direction", 3);
    g[12].otherwise("seq1Direction", 0).otherwise("seq2Direction", 0);
    const int octaves1[8] = {-2, -1, 1, 2, -2, 1, -1, 2};
    const int octaves2[8] = {2, 1, -1, -2, 1, -2, 2, -1};
    const uint8_t octaveFlags[8] = {1, 0, 1, 1, 0, 1, 0, 1};
    for (int k = 0; k < 8; ++k)
    {
        g[13].i32(indexed("seq1StepOctave", k), octaves1[k]).i32(indexed("seq2StepOctave", k), octaves2[k]);
        g[13].otherwise(indexed("seq1StepOctave", k), 0).otherwise(indexed("seq2StepOctave", k), 0);
        g[13].otherwise(indexed("rhythmOctave", k), 0);
    }
    // The rhythm octave flags come after all 16 step octaves, so they are G13's last 8 bytes,
    // offsets 408 to 415.
    for (int k = 0; k < 8; ++k)
        g[13].b8(indexed("rhythmOctave", k), octaveFlags[k]);
    // Written as the divider itself, not a choice index; absent it loads as 1.
    g[14].i32("rhythmClockDivider", 8).otherwise("rhythmClockDivider", 1);
    // Byte 7 loads as true.
    g[15].b8("vco2FollowsSeq1", 7).otherwise("vco2FollowsSeq1", 0);
    g[16].f32("lfoRate[0]", 0.9f).b8("lfoSync[0]", 1).i32("lfoWave[0]", 2);
    g[16].otherwise("lfoRate[0]", 0.56f).otherwise("lfoSync[0]", 0).otherwise("lfoWave[0]", 0);
    g[17].f32("lfoRate[1]", 0.1f).b8("lfoSync[1]", 1).i32("lfoWave[1]", 1);
    g[17].otherwise("lfoRate[1]", 0.3f).otherwise("lfoSync[1]", 0).otherwise("lfoWave[1]", 0);
    return g;
}

// Joins the first count groups, a blob cut after group count - 1; the full 18 give 439 bytes with
// no name terminator.
Bytes concatenated(const std::vector<Group>& groups, size_t count)
{
    Bytes bytes;
    for (size_t i = 0; i < count; ++i)
        bytes.insert(bytes.end(), groups[i].bytes.begin(), groups[i].bytes.end());
    return bytes;
}

// Asserts each key exists so a misspelt Group field fails here instead of adding a key
// expectEngine never looks at; the assert returns from apply only.
void apply(EngineValues& values, const Values& changes)
{
    for (const auto& [name, value] : changes)
    {
        ASSERT_EQ(values.count(name), 1u) << name;
        values[name] = value;
    }
}

void load(QDVostrelAudioProcessor& p, const Bytes& bytes)
{
    p.setStateInformation(bytes.data(), int(bytes.size()));
}

// Iterates the loaded engine, so every engine value is checked; expected.at throws for a name the
// expected map lacks.
void expectEngine(const QDVostrelAudioProcessor& p, const EngineValues& expected, const std::string& context)
{
    for (const auto& [name, value] : engineValues(p))
        EXPECT_EQ(value, expected.at(name)) << name << " after " << context;
}

// Counts every value and gesture callback the parameters send; the load test expects none.
struct HostRecorder : juce::AudioProcessorParameter::Listener
{
    int events = 0;
    void parameterValueChanged(int, float) override { ++events; }
    void parameterGestureChanged(int, bool) override { ++events; }
};

juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}
} // namespace

TEST(StateBlob, RoundTripRestoresEveryEngineValueAndTheName)
{
    QDVostrelAudioProcessor source;
    const auto powerOn = engineValues(source);
    // One engine value per parameter, so the map covers the whole parameter set.
    ASSERT_EQ(powerOn.size(), size_t(ParameterTable::numParameters));

    // Spread the values over each range (a golden-ratio walk) so neighbouring fields differ, and step
    // to the mirrored point where the first choice would leave a field where it was.
    int index = 0;
    for (auto* p : source.getParameters())
    {
        // Assumes every parameter is a RangedAudioParameter.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(p);
        const auto& range = parameter->getNormalisableRange();
        const float current = parameter->convertFrom0to1(parameter->getValue());
        // A fraction in 0.05 to 0.95 from the fractional part of index times 0.618034, e.g. index
        // 1 gives about 0.606 and index 2 about 0.262, so neighbouring fields get unlike values.
        const float fraction = 0.05f + 0.9f * float(std::fmod(0.618034 * ++index, 1.0));
        // snapToLegalValue can round an integer or choice candidate back onto the current value,
        // so the mirror and then 0.1 and 0.9 are tried until one moves it by more than 0.1 % of
        // the range.
        for (float f : {fraction, 1.0f - fraction, 0.1f, 0.9f})
        {
            const float candidate = range.snapToLegalValue(range.start + f * (range.end - range.start));
            if (std::abs(candidate - current) > 1e-3f * (range.end - range.start))
            {
                source.setParameterById(parameter->getParameterID(), candidate);
                break;
            }
        }
    }
    // Minor: the older scale numbering would make it Chromatic, the current one keeps it.
    source.setParameterById("quantize_mode", 3.0f);
    // Non-ASCII characters check the name's UTF-8 round trip.
    source.setCurrentPresetName(utf8(u8"Nachtschicht \u00fcber \u30b9"));

    juce::MemoryBlock blob;
    source.getStateInformation(blob);
    QDVostrelAudioProcessor target;
    target.setStateInformation(blob.getData(), int(blob.getSize()));

    const auto written = engineValues(source);
    const auto loaded = engineValues(target);
    for (const auto& [name, value] : loaded)
    {
        EXPECT_EQ(value, written.at(name)) << name;
        // Proves the walk moved every field, so a field the blob fails to carry cannot pass by
        // happening to equal its power-on value.
        EXPECT_NE(value, powerOn.at(name)) << name << " was not moved away from its power-on value";
    }
    // Mode 3 survives because the current field in G7 is read after the older field in G3.
    EXPECT_EQ(target.getQuantizeMode(), 3);
    EXPECT_EQ(target.getCurrentPresetName(), source.getCurrentPresetName());
}

TEST(StateBlob, WrittenBlobPutsEachFieldAtItsOffset)
{
    QDVostrelAudioProcessor p;
    enum Kind
    {
        int32,
        float32,
        boolean
    };
    struct Field
    {
        const char* id;
        float value;
        size_t offset;
        Kind kind;
    };
    const Field fields[] = {
        {"vco1_wave", 1, 0, int32},
        {"vco1_sub1_div", 13, 8, int32},
        {"vco2_tune", -5, 28, float32},
        {"vco2_sub2_level", 0.37f, 48, float32},
        {"filter_drive", 3.25f, 60, float32},
        {"vca_decay", 2.0f, 80, float32},
        {"vco1_tune", 11, 84, float32},
        {"quantize_mode", 5, 88, int32}, // the current number, also in the older field
        {"manual_play", 1, 92, boolean},
        {"manual_tempo", 137, 93, float32},
        {"seq_octave_range", 2, 97, int32},
        {"seq2_step4", -0.8f, 129, float32},
        {"rhythm3_division", 9, 145, int32},
        {"rhythm4_to_seq2", 0, 156, boolean},
        {"daw_sync", 0, 157, boolean},
        {"seq2_assign_sub1", 1, 162, boolean},
        {"scale_root", 10, 164, int32},
        {"quantize_mode", 5, 168, int32},
        {"patch1_source", 16, 172, int32},
        {"patch8_destination", 54, 260, int32},
        {"patch8_amount", -0.6f, 264, float32},
        {"master_volume", 0.8f, 268, float32},
        {"seq1_step8", 0.45f, 284, float32},
        {"seq2_length", 6, 308, int32},
        {"rhythm7_division", 14, 324, int32},
        {"rhythm8_to_seq1", 1, 334, boolean},
        {"seq2_direction", 2, 340, int32},
        {"seq2_step7_octave", -2, 396, int32},
        {"rhythm6_octave", 1, 413, boolean},
        {"vco2_follows_seq1", 1, 420, boolean},
        {"lfo1_rate", 0.73f, 421, float32},
        {"lfo2_sync", 1, 434, boolean},
        {"lfo2_wave", 2, 435, int32},
    };
    for (const auto& f : fields)
        p.setParameterById(f.id, f.value);
    p.setParameterById("rhythm_clock_div", 2); // choice index 2, written as the divider 4

    juce::MemoryBlock blob;
    p.getStateInformation(blob);
    // 439 fixed bytes plus the empty name's 0 byte.
    ASSERT_EQ(blob.getSize(), 440u);
    const auto* bytes = static_cast<const uint8_t*>(blob.getData());
    for (const auto& f : fields)
    {
        switch (f.kind)
        {
        case int32:
            EXPECT_EQ(intAt(bytes, f.offset), int(f.value)) << f.id;
            break;
        case float32:
            // Exactly what the parameter holds, which is the requested value up to its rounding.
            EXPECT_EQ(floatAt(bytes, f.offset),
                      dynamic_cast<juce::AudioParameterFloat*>(p.parametersById.at(f.id))->get())
                << f.id;
            EXPECT_NEAR(floatAt(bytes, f.offset), f.value, 1e-5f * std::max(1.0f, std::abs(f.value))) << f.id;
            break;
        case boolean:
            // Bools are written as exactly 0 or 1.
            EXPECT_EQ(bytes[f.offset], f.value != 0 ? 1 : 0) << f.id;
            break;
        }
    }
    // Offset 416 is the clock divider in G14; choice index 2 is written as 4.
    EXPECT_EQ(intAt(bytes, 416), 4);
    EXPECT_EQ(bytes[439], 0); // the empty name's terminator

    // The name follows the fixed groups as UTF-8 and one 0 byte; a second save appends.
    const char* name = u8"Gr\u00fcn 7";
    p.setCurrentPresetName(utf8(name));
    // Counts UTF-8 bytes, not characters.
    const size_t nameBytes = std::strlen(name);
    p.getStateInformation(blob);
    // The first save's 440 bytes stay, followed by the new blob: 439 fixed bytes, the name and its
    // 0.
    ASSERT_EQ(blob.getSize(), 440u + 439u + nameBytes + 1u);
    // Skips past the first save to the new blob.
    bytes = static_cast<const uint8_t*>(blob.getData()) + 440;
    EXPECT_EQ(std::memcmp(bytes + 439, name, nameBytes), 0);
    EXPECT_EQ(bytes[439 + nameBytes], 0);
}

TEST(StateBlob, BlobCutAfterAnyGroupLoadsWhatIsThereAndDefaultsTheRest)
{
    const auto groups = referenceGroups();
    ASSERT_EQ(concatenated(groups, groups.size()).size(), 439u);
    const auto powerOn = engineValues(QDVostrelAudioProcessor());

    // Blobs of 52, 64, 84, 92, 157, 158, 164, 172, 268, ... 439 bytes, then 440 with the name's 0 byte.
    for (size_t present = 1; present <= groups.size() + 1; ++present)
    {
        const size_t fixed = std::min(present, groups.size());
        auto bytes = concatenated(groups, fixed);
        if (present > groups.size())
            bytes.push_back(0);

        // Present groups contribute what they store, missing ones what their absence leaves, in
        // group order so later groups override earlier ones.
        auto expected = powerOn;
        for (size_t i = 0; i < groups.size(); ++i)
            apply(expected, i < fixed ? groups[i].stored : groups[i].absent);

        QDVostrelAudioProcessor p;
        // A name set beforehand shows that a blob with an empty or missing name clears it.
        p.setCurrentPresetName("Previous");
        load(p, bytes);
        const auto context = std::to_string(bytes.size()) + " bytes";
        expectEngine(p, expected, context);
        EXPECT_EQ(p.getCurrentPresetName(), "") << context;
    }
}

TEST(StateBlob, ShortAndOddlyCutBlobs)
{
    const auto groups = referenceGroups();
    const auto powerOn = engineValues(QDVostrelAudioProcessor());
    auto laterDefaults = [&groups](EngineValues& values)
    {
        for (size_t i = 8; i < groups.size(); ++i)
            apply(values, groups[i].absent);
    };

    {
        // 10 bytes: VCO1's wave and main level, then half of its SUB1 divider, which reads as 0 and
        // loads as 1; every later G0 field reads as 0 before its clamp.
        const auto all = concatenated(groups, 1);
        // Cuts after vco1Wave, vco1Main and two bytes of vco1Sub1Div.
        const Bytes bytes(all.begin(), all.begin() + 10);
        auto expected = powerOn;
        apply(expected, {{"vco1Wave", 1},
                         {"vco1Main", 0.25},
                         {"vco1Sub1Div", 1},
                         {"vco1Sub1Level", 0},
                         {"vco1Sub2Div", 1},
                         {"vco1Sub2Level", 0},
                         {"vco2Wave", 0},
                         {"vco2Tune", 0},
                         {"vco2Main", 0},
                         {"vco2Sub1Div", 1},
                         {"vco2Sub1Level", 0},
                         {"vco2Sub2Div", 1},
                         {"vco2Sub2Level", 0}});
        laterDefaults(expected);
        QDVostrelAudioProcessor p;
        p.setCurrentPresetName("Previous");
        load(p, bytes);
        expectEngine(p, expected, "10 bytes");
        EXPECT_EQ(p.getCurrentPresetName(), "");
    }
    {
        // G0 and 10 bytes: G1 and G2 do not fit, G3 is read from the first 8, G4 does not fit, G5 is
        // read from the ninth, and of what follows only G15 fits, in the tenth.
        auto bytes = concatenated(groups, 1);
        appendFloat(bytes, -7.0f);
        appendInt(bytes, 4); // older numbering: Major
        bytes.push_back(0);  // DAW Sync off
        bytes.push_back(3);  // VCO2 follows SEQ1
        // 52 bytes of G0, then 4 + 4 + 1 + 1.
        ASSERT_EQ(bytes.size(), 62u);
        auto expected = powerOn;
        apply(expected, groups[0].stored);
        laterDefaults(expected);
        apply(expected, {{"vco1Tune", -7},
                         {"quantizeMode", 2},
                         {"scaleRoot", 0},
                         {"dawSync", 0},
                         {"vco2FollowsSeq1", 1}});
        QDVostrelAudioProcessor p;
        // A nonzero root beforehand shows the older quantize number sets the root to 0 instead of
        // keeping it.
        p.setScaleRoot(5);
        load(p, bytes);
        expectEngine(p, expected, "62 bytes");
    }

    // G0 to G3 with each older scale number, over a scale of Lydian on F#.
    const std::pair<int, int> legacyModes[] = {{4, 2}, {3, 1}, {7, 0}, {1, 1}, {2, 2}, {0, 0}, {-1, 0}};
    for (const auto& [legacy, mode] : legacyModes)
    {
        auto bytes = concatenated(groups, 3);
        appendFloat(bytes, 2.0f);
        appendInt(bytes, legacy);
        // 84 bytes of G0 to G2 plus G3's 8, so G3 is the last group read.
        ASSERT_EQ(bytes.size(), 92u);
        QDVostrelAudioProcessor p;
        // Starting mode and root differ from every expected result, so a load that changes neither
        // fails.
        p.setQuantizeMode(6);
        p.setScaleRoot(6);
        load(p, bytes);
        EXPECT_EQ(p.getQuantizeMode(), mode) << "older number " << legacy;
        EXPECT_EQ(p.getScaleRoot(), 0) << "older number " << legacy;
        EXPECT_EQ(p.getVcoTune(0), 2.0f);
    }

    // The name runs to its 0 byte, or to the end of the data when there is none.
    const std::pair<std::string, const char*> names[] = {
        {std::string("Lead"), "Lead"},
        {std::string("Lead\0after", 10), "Lead"},
        {std::string(u8"Ba\u00df"), u8"Ba\u00df"},
    };
    for (const auto& [tail, name] : names)
    {
        auto bytes = concatenated(groups, groups.size());
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        QDVostrelAudioProcessor p;
        load(p, bytes);
        EXPECT_EQ(p.getCurrentPresetName(), utf8(name));
        // LFO 2's wave confirms G17 was read intact ahead of the name.
        EXPECT_EQ(p.getLfoWave(1), 1);
    }
}

TEST(StateBlob, EmptyOrMissingDataChangesNothing)
{
    QDVostrelAudioProcessor p;
    p.setFilterCutoff(1234.0f);
    p.setCurrentPresetName("Kept");
    const auto before = engineValues(p);
    const uint8_t byte = 1;
    p.setStateInformation(&byte, 0);
    p.setStateInformation(&byte, -5);
    // Zero size, negative size and null data each load nothing and request no reset.
    p.setStateInformation(nullptr, 440);
    expectEngine(p, before, "an empty load");
    EXPECT_EQ(p.getCurrentPresetName(), "Kept");
    EXPECT_FALSE(p.clockResetRequest.load());
    EXPECT_FALSE(p.voiceResetRequest.load());
}

TEST(StateBlob, OutOfRangeFieldsAreClamped)
{
    const auto reference = concatenated(referenceGroups(), 18);
    struct Case
    {
        size_t offset;
        bool isFloat;
        double raw;
        const char* field;
        double loaded;
    };
    const double infinity = std::numeric_limits<double>::infinity();
    // Each case overwrites one field and expects the clamped value; the clock divider cases load
    // the largest of 1, 2, 4 and 8 not above the raw value, e.g. 3 gives 2 and 7 gives 4, and
    // anything below 1 gives 1.
    const Case cases[] = {
        {0, false, -1, "vco1Wave", 0},
        {0, false, 3, "vco1Wave", 2},
        {8, false, 0, "vco1Sub1Div", 1},
        {8, false, 17, "vco1Sub1Div", 16},
        {4, true, 1.5, "vco1Main", 1},
        {28, true, -30, "vco2Tune", -24},
        {52, true, 5, "filterCutoff", 20},
        {52, true, infinity, "filterCutoff", 18000},
        {52, true, -infinity, "filterCutoff", 20},
        {72, true, 0.001, "vcfDecay", 0.005f},
        {68, true, 0.0005, "vcfAttack", 0.001f},
        {93, true, 10, "manualTempo", 20},
        {97, false, -3, "seqOctaveRange", 0},
        {101, true, 3.5, "seq1Step[0]", 1},
        {133, false, 0, "rhythmDivision[0]", 1},
        {133, false, 17, "rhythmDivision[0]", 16},
        {164, false, 12, "scaleRoot", 11},
        {168, false, -1, "quantizeMode", 0},
        {168, false, 8, "quantizeMode", 7},
        {172, false, 18, "patchSource[0]", 17},
        {176, false, -1, "patchDestination[0]", 0},
        {176, false, 56, "patchDestination[0]", 55},
        {180, true, -2, "patchAmount[0]", -1},
        {268, true, 1.25, "masterVolume", 1},
        {304, false, 0, "seq1Length", 1},
        {308, false, 9, "seq2Length", 8},
        {340, false, 4, "seq2Direction", 3},
        {344, false, 5, "seq1StepOctave[0]", 2},
        {348, false, -3, "seq2StepOctave[0]", -2},
        {416, false, 0, "rhythmClockDivider", 1},
        {416, false, -4, "rhythmClockDivider", 1},
        {416, false, 3, "rhythmClockDivider", 2},
        {416, false, 5, "rhythmClockDivider", 4},
        {416, false, 7, "rhythmClockDivider", 4},
        {416, false, 100, "rhythmClockDivider", 8},
        {421, true, -0.5, "lfoRate[0]", 0},
        {426, false, 3, "lfoWave[0]", 2},
    };
    for (const auto& c : cases)
    {
        auto bytes = reference;
        // Floats are written through their bit pattern so infinities reach the loader unchanged.
        if (c.isFloat)
        {
            Bytes encoded;
            appendFloat(encoded, float(c.raw));
            std::copy(encoded.begin(), encoded.end(), bytes.begin() + long(c.offset));
        }
        else
        {
            patchInt(bytes, c.offset, int32_t(c.raw));
        }
        QDVostrelAudioProcessor p;
        load(p, bytes);
        EXPECT_EQ(engineValues(p).at(c.field), c.loaded) << c.field << " from " << c.raw;
    }

    // A bool byte of 2 (in the reference at 160) loads as true and is written back as 1.
    ASSERT_EQ(reference[160], 2);
    QDVostrelAudioProcessor p;
    load(p, reference);
    EXPECT_TRUE(p.getSeqAssign(0, 2));
    juce::MemoryBlock blob;
    p.getStateInformation(blob);
    EXPECT_EQ(static_cast<const uint8_t*>(blob.getData())[160], 1);
}

TEST(StateBlob, NaNFieldsKeepTheCurrentValue)
{
    const auto groups = referenceGroups();
    auto bytes = concatenated(groups, groups.size());
    const auto powerOn = engineValues(QDVostrelAudioProcessor());
    auto expected = powerOn;

    // Quiet, negative and signalling NaNs, in turn, in every float field.
    const uint32_t nanPatterns[] = {0x7fc00000u, 0xffc00001u, 0x7f800001u, 0x7fffffffu};
    // Group float offsets are relative to their own group, so groupStart adds each group's start
    // within the blob.
    size_t groupStart = 0, floatFields = 0;
    for (const auto& group : groups)
    {
        apply(expected, group.stored);
        for (const auto& [offset, name] : group.floats)
        {
            patchInt(bytes, groupStart + offset, int32_t(nanPatterns[floatFields++ % 4]));
            // A NaN field keeps the value the engine had before the load, while every other field
            // still loads.
            expected[name] = powerOn.at(name);
        }
        groupStart += group.bytes.size();
    }
    // 44 float fields across the fixed groups.
    ASSERT_EQ(floatFields, 44u);

    QDVostrelAudioProcessor p;
    load(p, bytes);
    expectEngine(p, expected, "a blob of NaNs");
    // No parameter takes a NaN from the load either.
    for (auto* parameter : p.getParameters())
        EXPECT_TRUE(std::isfinite(parameter->getValue())) << parameter->getName(100);
    // The reference cutoff of 2500 was replaced by NaN, so the parameter holds 7000 instead.
    EXPECT_NEAR(p.filterCutoffParam->get(), 7000.0f, 0.01f);
}

TEST(StateBlob, LoadRequestsResetsAndShowsTheValuesWithoutTellingTheHost)
{
    QDVostrelAudioProcessor p;
    HostRecorder recorder;
    // Listening on every parameter catches any notification the load sends to a host.
    for (auto* parameter : p.getParameters())
        parameter->addListener(&recorder);
    ASSERT_FALSE(p.clockResetRequest.load());
    ASSERT_FALSE(p.voiceResetRequest.load());

    load(p, concatenated(referenceGroups(), 18));
    EXPECT_TRUE(p.clockResetRequest.load());
    EXPECT_TRUE(p.voiceResetRequest.load());
    // Both resets are requested, and the parameters change without a single callback.
    EXPECT_EQ(recorder.events, 0);

    // Each parameter already shows its loaded value, so pushing the engine values again moves none.
    std::vector<float> shown;
    for (auto* parameter : p.getParameters())
        shown.push_back(parameter->getValue());
    // Pushing again would move any parameter whose shown value disagreed with the engine.
    p.pushEngineToParameters();
    for (int i = 0; i < int(shown.size()); ++i)
        EXPECT_EQ(p.getParameters()[i]->getValue(), shown[size_t(i)]) << p.getParameters()[i]->getName(100);
    // The reference's divider 8 shows as choice index 3, matching index 2 for divider 4.
    EXPECT_EQ(p.rhythmClockDivParam->getIndex(), 3); // divider 8
    EXPECT_EQ(p.seq2LengthParam->get(), 3);
    EXPECT_FALSE(p.dawSyncParam->get());
    EXPECT_NEAR(p.filterCutoffParam->get(), 2500.0f, 0.01f);

    // Listeners come off before the recorder goes out of scope.
    for (auto* parameter : p.getParameters())
        parameter->removeListener(&recorder);
}

TEST(StateBlob, NaNGivenToAParameterNeverReachesTheEngine)
{
    QDVostrelAudioProcessor p;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    p.syncEngineFromParameters(); // settle the engine on what the parameters hold
    const auto before = engineValues(p);

    // From the host: a normalised NaN, which float and bool parameters hold as it is, then the
    // block-start copy. (Integer and choice parameters round it into their range.)
    for (const char* id :
         {"filter_cutoff", "seq1_step2", "patch3_amount", "lfo2_rate", "manual_play", "daw_sync"})
        p.parametersById.at(id)->setValue(nan);
    // A float parameter holds the normalised NaN as it is.
    ASSERT_TRUE(std::isnan(p.filterCutoffParam->get()));
    // The block-start copy skips NaN, so the engine keeps its settled values.
    p.syncEngineFromParameters();
    expectEngine(p, before, "NaN from the host");
    EXPECT_FALSE(p.hostLockResetRequest.load());

    // From the editor: ignored, while infinities clamp like any value out of range.
    const float resonance = p.filterResonanceParam->get();
    // The editor path ignores NaN, leaving both parameter and engine unchanged.
    p.setParameterById("filter_resonance", nan);
    p.setParameterById("seq2_step3", nan);
    expectEngine(p, before, "NaN from the editor");
    EXPECT_EQ(p.filterResonanceParam->get(), resonance);
    p.setParameterById("vca_decay", std::numeric_limits<float>::infinity());
    p.setParameterById("vcf_eg_amount", -std::numeric_limits<float>::infinity());
    // Infinities clamp to the range ends: 10 s for the VCA decay and -1 for the filter envelope
    // amount.
    EXPECT_EQ(p.getVcaDecay(), 10.0f);
    EXPECT_EQ(p.getVcfEgAmount(), -1.0f);
}
