/*
 * Drives an audio processor the way a hostile host might, following a script decoded from fuzz
 * bytes. Each opcode renders a block, re-prepares, automates parameters, changes the transport,
 * loads or saves state, resets to the INIT patch or calls editor setters. The decoders turn code
 * bytes partly into tables of edge values and otherwise into a spread across a range. Every
 * rendered block must give samples no larger than 2 in magnitude and only in-block sequencer notes
 * as MIDI out. Coverage counts what the script reached and merges across runs, and checkStillPlays
 * confirms afterwards that a held key still sounds.
 */
#include "HostScript.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <limits>

namespace hostile
{
namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Each decoder gives part of its codes to a table of the values hosts get wrong most and spreads
// the rest over the range.
double decodeRate(std::uint8_t code, double spread)
{
    // Codes 0 to 95 index the 18 rates modulo their count, so code 20 gives 3 Hz. Codes 96 and
    // above go log-even, so a spread of 0.5 gives about 620 Hz.
    static constexpr double rates[] = {1,     2,     3,     7,     100,   1000,   8000,   11025,  22050,
                                       32000, 44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000};
    if (code < 96)
        return rates[code % std::size(rates)];
    return std::pow(384000.0, spread); // 1 Hz to 384 kHz, even on a log scale
}

int decodeBlockSize(std::uint8_t code, std::uint16_t spread)
{
    // Codes below 160 pick one of 18 sizes, so code 19 gives 1 sample. The rest give 0 to 8192,
    // which is the buffer capacity the constructor reserves.
    static constexpr int sizes[] = {0,   1,   2,   3,   7,    31,   32,   64,   100,
                                    128, 256, 441, 512, 1024, 2048, 4096, 8191, 8192};
    if (code < 160)
        return sizes[code % std::size(sizes)];
    return spread % 8193;
}

float decodeNormalised(std::uint8_t code, double spread)
{
    // Codes 0 to 63 cycle over the 14 specials, so code 15 gives +infinity. Higher codes pass the
    // spread through as a float.
    static constexpr float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(),
                                         0.0f,
                                         -0.0f,
                                         1.0f,
                                         0.5f,
                                         -1.0f,
                                         2.0f,
                                         1e30f,
                                         -1e30f,
                                         std::numeric_limits<float>::denorm_min(),
                                         std::numeric_limits<float>::epsilon(),
                                         1.0f - std::numeric_limits<float>::epsilon()};
    if (code < 64)
        return specials[code % std::size(specials)];
    return float(spread);
}

std::optional<double> decodeTempo(std::uint8_t code, double spread)
{
    // One code in 16 gives no tempo. Remainders 1 to 11 index the table, so code 0x23 gives
    // -infinity. Remainders 12 to 15 use the log spread.
    static constexpr double tempos[] = {nan,   inf,  -inf, 0.0,    -120.0, 1e-300,
                                        1e300, 10.0, 20.0, 3000.0, 5000.0};
    if (code % 16 == 0)
        return std::nullopt;
    if (code % 16 <= std::size(tempos))
        return tempos[code % 16 - 1];
    return std::pow(10000.0, spread); // 1 to 10000 BPM
}

// Positions stay within a million million quarter notes of zero: far beyond any song, and still
// exact enough in a double to count sixteenths.
std::optional<double> decodePosition(std::uint8_t code, double spread, std::optional<double> current)
{
    // Remainder 1 keeps a finite current position, so the transport can change without a jump.
    // Remainders 2 to 11 index the table, and 12 to 15 give a signed magnitude: spread 0.75 gives
    // 0.5 times 1e9, which is 5e8, and spread 0 gives -1.
    static constexpr double positions[] = {nan, inf, -inf, 0.0, -4.0, 1e12, -1e12, 1e-9, -1e-9, 0.25};
    if (code % 16 == 0)
        return std::nullopt;
    if (code % 16 == 1)
        return current && std::isfinite(*current) ? current : 0.0;
    if (code % 16 - 2 < std::size(positions))
        return positions[code % 16 - 2];
    return (spread * 2.0 - 1.0) * std::pow(10.0, 12.0 * spread);
}

bool isFiniteOrAbsent(const std::optional<double>& value)
{
    // An absent tempo or position is counted elsewhere, so it must not count here as non-finite.
    return !value || std::isfinite(*value);
}

void noteRange(Coverage& stats, double rate)
{
    // The first prepare seeds both ends, because the stored range means nothing while the count is
    // zero. The count rises last for that reason.
    stats.lowestRate = stats.prepares == 0 ? rate : std::min(stats.lowestRate, rate);
    stats.highestRate = stats.prepares == 0 ? rate : std::max(stats.highestRate, rate);
    ++stats.prepares;
}
} // namespace

void Coverage::add(const Coverage& other)
{
    // A side with no prepares contributes no range, and an empty receiver takes the other's range
    // outright rather than comparing against its own unset ends.
    if (other.prepares > 0)
    {
        lowestRate = prepares == 0 ? other.lowestRate : std::min(lowestRate, other.lowestRate);
        highestRate = prepares == 0 ? other.highestRate : std::max(highestRate, other.highestRate);
    }
    scripts += other.scripts;
    blocks += other.blocks;
    samples += other.samples;
    monoBlocks += other.monoBlocks;
    emptyBlocks += other.emptyBlocks;
    prepares += other.prepares;
    // largestBlock is a maximum, while every other counter is a sum.
    largestBlock = std::max(largestBlock, other.largestBlock);
    midiEvents += other.midiEvents;
    sysexEvents += other.sysexEvents;
    outOfBlockEvents += other.outOfBlockEvents;
    automations += other.automations;
    nonFiniteAutomations += other.nonFiniteAutomations;
    transportChanges += other.transportChanges;
    nonFiniteTransports += other.nonFiniteTransports;
    absentTransports += other.absentTransports;
    stateLoads += other.stateLoads;
    resets += other.resets;
    sequencerNotesOut += other.sequencerNotesOut;
}

std::string Coverage::summary() const
{
    // The %lld and %d conversions expect the counters as long long and largestBlock as int. The
    // arguments must follow the text's order, which puts samples after largestBlock.
    return juce::String::formatted(
               "%lld scripts, %lld blocks (%lld mono, %lld empty, largest %d), %lld samples, %lld prepares "
               "at %g Hz to %g Hz, %lld MIDI events in (%lld sysex, %lld outside their block), %lld "
               "sequencer notes out, %lld automations (%lld non-finite), %lld transports (%lld non-finite, "
               "%lld without tempo or position), %lld state loads, %lld RESET ALL",
               scripts, blocks, monoBlocks, emptyBlocks, largestBlock, samples, prepares, lowestRate,
               highestRate, midiEvents, sysexEvents, outOfBlockEvents, sequencerNotesOut, automations,
               nonFiniteAutomations, transportChanges, nonFiniteTransports, absentTransports, stateLoads,
               resets)
        .toStdString();
}

void ScriptPlayHead::advance(int numSamples, double sampleRate)
{
    // A stopped transport, or one with no finite position, stays where it is.
    if (!ppq || !std::isfinite(*ppq) || !playing)
        return;
    // The transport moves at the tempo the instrument would use, so a wild tempo cannot push the
    // position outside the range the script chose.
    const double tempo = bpm && std::isfinite(*bpm) ? std::clamp(*bpm, 20.0, 3000.0) : 120.0;
    // For example, 512 samples at 120 BPM and 48000 Hz move the position by about 0.0213 quarter
    // notes.
    const double beats = numSamples * tempo / 60.0 / sampleRate;
    switch (motion)
    {
    case Motion::forward:
        *ppq += beats;
        break;
    case Motion::backward:
        *ppq -= beats;
        break;
    case Motion::frozen:
        break;
    case Motion::jumping:
        // A 64-bit xorshift step gives a new pseudo-random jump target on each block. jumpState %
        // 4000 / 4 - 100 lands on a quarter-note grid from -100 to 899.75.
        jumpState ^= jumpState << 13;
        jumpState ^= jumpState >> 7;
        jumpState ^= jumpState << 17;
        *ppq = double(jumpState % 4000) / 4.0 - 100.0;
        break;
    }
}

// The constructor attaches the play head, prepares at 512 samples and keeps the starting state as
// the first saved state. It sizes a stereo buffer for the largest block of 8192 and reserves 65536
// bytes of MIDI, room for 16 sysex events of 2047 bytes.
HostScript::HostScript(long long sampleBudget) : samplesLeft(sampleBudget)
{
    processor.setPlayHead(&playHead);
    processor.setRateAndBufferSizeDetails(sampleRate, 512);
    processor.prepareToPlay(sampleRate, 512);
    processor.getStateInformation(savedState);
    buffer.setSize(2, 8192);
    midi.ensureSize(1 << 16);
}

std::string HostScript::run(const std::uint8_t* data, std::size_t size)
{
    // Opcodes 0 to 6 render, so blocks make up 7 of 16 choices. The loop ends when the bytes or
    // the sample budget run out. The first failing block returns its message with its number, and
    // an empty string means the script passed.
    ++stats.scripts;
    Reader in{data, size};
    while (!in.done() && samplesLeft > 0)
    {
        const int op = in.byte() % 16;
        if (op < 7)
        {
            auto failure = block(in);
            if (!failure.empty())
                return "block " + std::to_string(stats.blocks) + ": " + failure;
        }
        else if (op == 7)
            prepare(in);
        else if (op < 10)
            automate(in);
        else if (op < 12)
            setTransport(in);
        else if (op == 12)
            loadState(in);
        else if (op == 13)
        {
            // Later loads in modes 0, 1 and 3 then start from a state the script itself produced.
            savedState.reset();
            processor.getStateInformation(savedState);
        }
        else if (op == 14)
        {
            processor.resetToInitPatch();
            ++stats.resets;
        }
        else
            editorCalls(in);
    }
    return {};
}

void HostScript::prepare(Reader& in)
{
    // The reads must keep this order, since the order of reads is the script's format.
    const auto rateCode = in.byte();
    const double rate = decodeRate(rateCode, in.unit());
    const auto sizeCode = in.byte();
    const int expectedBlock = decodeBlockSize(sizeCode, in.word());
    // An odd byte releases resources first, so both a prepare after release and a prepare without
    // release get exercised.
    if (in.byte() & 1)
        processor.releaseResources();
    processor.setRateAndBufferSizeDetails(rate, expectedBlock);
    processor.prepareToPlay(rate, expectedBlock);
    sampleRate = rate;
    noteRange(stats, rate);
}

std::string HostScript::block(Reader& in)
{
    const auto sizeCode = in.byte();
    // The size is clipped to the remaining budget.
    const int numSamples = int(std::min<long long>(decodeBlockSize(sizeCode, in.word()), samplesLeft));
    const int numChannels = (in.byte() & 1) ? 1 : 2;
    const int numEvents = in.byte() % 17;

    // The buffer carries the processor's output out of processBlock, so each block's input must
    // start empty.
    midi.clear();
    for (int e = 0; e < numEvents; ++e)
        addMidiEvent(in, numSamples);

    // Charging at least one sample lets zero-sample blocks use up the budget, so the loop in run
    // ends.
    samplesLeft -= std::max(numSamples, 1);
    return renderAndCheck(numChannels, numSamples);
}

void HostScript::addMidiEvent(Reader& in, int numSamples)
{
    const auto kind = in.byte() % 8;
    const auto positionCode = in.byte();
    // Position codes 0 to 47 give edge positions, including INT_MIN, exactly numSamples and
    // INT_MAX. Other codes read a word and land inside the block, or at 0 in an empty one.
    const int specialPositions[] = {INT_MIN,    -100000,        -1,     0, numSamples - 1,
                                    numSamples, numSamples + 1, INT_MAX};
    const int position =
        positionCode < 48 ? specialPositions[positionCode % 8] : in.word() % (std::max(numSamples, 1));
    const auto channel = std::uint8_t(in.byte() & 0x0f);
    const std::uint8_t a = in.byte(), b = in.byte();

    // The array has room for the longest sysex, 2047 bytes.
    std::uint8_t bytes[2048];
    int length = 3;
    switch (kind)
    {
    case 0:
    case 1:
        bytes[0] = 0x90 | channel; // velocity 0 is a note-off
        bytes[1] = a & 0x7f;
        bytes[2] = b & 0x7f;
        break;
    case 2:
        bytes[0] = 0x80 | channel;
        bytes[1] = a & 0x7f;
        bytes[2] = b & 0x7f;
        break;
    case 3:
        bytes[0] = 0xb0 | channel; // all sound off, all notes off, or any other controller
        // a below 80 gives 120 and a below 160 gives 123, so these two controllers get most codes.
        // Codes 160 to 255 give controllers 32 to 127.
        bytes[1] = a < 80 ? 120 : a < 160 ? 123 : (a & 0x7f);
        bytes[2] = b & 0x7f;
        break;
    case 4:
        bytes[0] = a | 0x80; // every status byte, with too few or enough data bytes
        bytes[1] = b & 0x7f;
        bytes[2] = channel;
        // Gives 1 to 3 bytes, so the status byte may arrive with none, one or two data bytes.
        length = 1 + b % 3;
        break;
    case 5:
    {
        // A long sysex, sometimes without its closing byte.
        length = 2 + (a | (b << 8)) % (int(sizeof(bytes)) - 2);
        // Lengths run from 2 to 2047 bytes. An odd channel nibble ends the message with 0xf7.
        bytes[0] = 0xf0;
        for (int i = 1; i < length; ++i)
            bytes[i] = std::uint8_t((i * 37) & 0x7f);
        if (channel & 1)
            bytes[length - 1] = 0xf7;
        ++stats.sysexEvents;
        break;
    }
    case 6:
        // (a & 3) << 4 turns the status into note off, note on, poly pressure or controller.
        bytes[0] = 0x80 | channel | ((a & 3) << 4); // a note or controller with data bytes above 127
        bytes[1] = a | 0x80;
        bytes[2] = b;
        break;
    default:
        bytes[0] = 0xff; // a file's meta event, which no host should send
        bytes[1] = a & 0x7f;
        bytes[2] = b & 0x7f;
        break;
    }
    midi.addEvent(bytes, length, position);
    ++stats.midiEvents;
    // Events outside the block are still added, then counted here.
    if (position < 0 || position >= numSamples)
        ++stats.outOfBlockEvents;
}

std::string HostScript::renderAndCheck(int numChannels, int numSamples)
{
    // With avoidReallocating set, the 2 by 8192 allocation from the constructor is reused for
    // every smaller block.
    buffer.setSize(numChannels, numSamples, false, false, true);
    // Whatever the host left in its buffer must not come back out.
    for (int c = 0; c < numChannels; ++c)
        std::fill_n(buffer.getWritePointer(c), numSamples, std::numeric_limits<float>::quiet_NaN());

    processor.processBlock(buffer, midi);

    ++stats.blocks;
    stats.samples += numSamples;
    stats.monoBlocks += numChannels == 1 ? 1 : 0;
    stats.emptyBlocks += numSamples == 0 ? 1 : 0;
    stats.largestBlock = std::max(stats.largestBlock, numSamples);

    for (int c = 0; c < numChannels; ++c)
    {
        const float* samples = buffer.getReadPointer(c);
        for (int i = 0; i < numSamples; ++i)
            if (!(std::abs(samples[i]) <= 2.0f)) // also false for NaN
                return "sample " + std::to_string(i) + " of channel " + std::to_string(c) + " of " +
                       std::to_string(numSamples) + " is " + std::to_string(samples[i]) + " at " +
                       std::to_string(sampleRate) + " Hz";
    }

    // After processBlock the buffer holds the processor's MIDI out. Only three-byte note on or
    // note off on channels 1 or 2 with 7-bit data may appear, so every input event must be gone.
    // An event of any other length gets status 0 and fails.
    for (const auto event : midi)
    {
        const int status = event.numBytes == 3 ? event.data[0] : 0;
        const bool sequencerNote = (status & 0xe0) == 0x80 && (status & 0x0f) < 2;
        if (!sequencerNote || event.data[1] > 127 || event.data[2] > 127)
            return "MIDI out holds an event that is not a sequencer note, status " + std::to_string(status);
        if (event.samplePosition < 0 || event.samplePosition >= numSamples)
            return "MIDI out event at " + std::to_string(event.samplePosition) + " in a block of " +
                   std::to_string(numSamples);
        ++stats.sequencerNotesOut;
    }

    // Advancing after the block means the next block sees the position moved by this block's
    // length.
    playHead.advance(numSamples, sampleRate);
    return {};
}

void HostScript::automate(Reader& in)
{
    const auto& parameters = processor.getParameters();
    // Sets 1 to 8 parameters, each chosen by index modulo the parameter count.
    const int count = in.byte() % 8 + 1;
    for (int k = 0; k < count; ++k)
    {
        auto* parameter = parameters[in.byte() % parameters.size()];
        const auto code = in.byte();
        const float value = decodeNormalised(code, in.unit());
        // As the VST3 wrapper applies the host's automation before a block.
        parameter->setValue(value);
        ++stats.automations;
        stats.nonFiniteAutomations += std::isfinite(value) ? 0 : 1;
    }
}

void HostScript::setTransport(Reader& in)
{
    const auto flags = in.byte();
    const auto tempoCode = in.byte();
    const auto tempo = decodeTempo(tempoCode, in.unit());
    const auto positionCode = in.byte();
    // The current position is read before playHead.ppq is overwritten, so remainder 1 can keep it.
    const auto position = decodePosition(positionCode, in.unit(), playHead.ppq);

    // Bit 0 hides the play head from the processor, bit 1 hides the position, bit 2 starts
    // playback and bits 3 and 4 pick the motion. The jump generator is seeded from the same flags.
    processor.setPlayHead((flags & 1) ? nullptr : &playHead);
    playHead.hasPosition = (flags & 2) == 0;
    playHead.playing = (flags & 4) != 0;
    playHead.motion = ScriptPlayHead::Motion((flags >> 3) % 4);
    playHead.jumpState = std::uint64_t(flags) * 0x9E3779B97F4A7C15ull + 1;
    playHead.bpm = tempo;
    playHead.ppq = position;

    ++stats.transportChanges;
    stats.nonFiniteTransports += isFiniteOrAbsent(tempo) && isFiniteOrAbsent(position) ? 0 : 1;
    // A transport counts as absent when the play head or position is hidden, or when the tempo or
    // position decoded to nothing.
    stats.absentTransports += (flags & 3) != 0 || !tempo || !position ? 1 : 0;
}

void HostScript::loadState(Reader& in)
{
    juce::MemoryBlock blob;
    const auto mode = in.byte() % 4;
    // Mode 0 reloads the saved state, mode 1 a prefix of 0 to all of its bytes, mode 2 up to 510
    // raw script bytes and mode 3 the state with 1 to 8 bytes overwritten. Modes 1 and 2 can pass
    // an empty blob.
    if (mode == 0)
        blob = savedState;
    else if (mode == 1)
        blob.append(savedState.getData(), in.word() % (savedState.getSize() + 1));
    else if (mode == 2)
    {
        const int length = in.byte() * 2;
        for (int i = 0; i < length && !in.done(); ++i)
        {
            const auto byte = in.byte();
            blob.append(&byte, 1);
        }
    }
    else
    {
        // A saved state with a few bytes changed.
        blob = savedState;
        const int changes = in.byte() % 8 + 1;
        // The size check keeps the modulo below from dividing by zero.
        for (int k = 0; k < changes && blob.getSize() > 0; ++k)
        {
            const auto offset = in.word() % blob.getSize();
            blob[int(offset)] = char(in.byte());
        }
    }
    processor.setStateInformation(blob.getData(), int(blob.getSize()));
    ++stats.stateLoads;
}

void HostScript::editorCalls(Reader& in)
{
    auto& p = processor;
    const auto call = in.byte() % 6;
    // Indexes run from -1 to 8.
    const int index = in.byte() % 10 - 1; // one below and a few above every index range
    const auto code = in.byte();
    // Maps 0 to -20000, 0.5 to 0 and 1 to 20000. NaN and the infinities stay non-finite, and 1e30
    // becomes huge.
    const float value = decodeNormalised(code, in.unit()) * 40000.0f - 20000.0f;
    switch (call)
    {
    case 0:
    {
        // Every ID, and one that does not exist.
        const auto pick = in.byte() % (p.parametersById.size() + 1);
        auto id = juce::String("no_such_parameter");
        if (pick < p.parametersById.size())
            id = std::next(p.parametersById.begin(), long(pick))->first;
        p.setParameterById(id, value);
        break;
    }
    case 1:
        p.setDawSync(code & 1);
        break;
    case 2:
    {
        // The 32 script bytes are passed with an explicit length, so embedded zeros and invalid
        // UTF-8 reach the name.
        char name[32];
        for (auto& c : name)
            c = char(in.byte());
        p.setCurrentPresetName(juce::String::fromUTF8(name, int(sizeof(name))));
        break;
    }
    case 3:
        p.setFilterCutoff(value);
        p.setManualTempo(value);
        p.setVcoTune(index, value);
        p.setSeqStepValue(index, index, value);
        p.setPatchAmount(index, value);
        break;
    case 4:
        // Each of these gets a count or choice from -128 to 127.
        p.setVcoSubDivision(index, index, int(code) - 128);
        p.setSeqLength(index, int(code) - 128);
        p.setRhythmDivision(index, int(code) - 128);
        p.setPatchDestination(index, int(code) - 128);
        p.setRhythmClockDivider(int(code) - 128);
        break;
    default:
        // The masks convert to true whenever the masked bit is set.
        p.setManualPlay(code & 1);
        p.setLfoSync(index, code & 2);
        p.setRhythmOctave(index, code & 4);
        break;
    }
}

std::string HostScript::checkStillPlays()
{
    // Prepared, RESET ALL taken by a one-sample block, and prepared again: the filter and the
    // levels then start on the INIT patch instead of gliding there from wherever the script left
    // them, so that a few milliseconds tell whether the voice sounds.
    processor.resetToInitPatch();
    // Each activation renders a one-sample stereo block without MIDI, which must pass the same
    // checks.
    for (int activation = 0; activation < 2; ++activation)
    {
        processor.setRateAndBufferSizeDetails(48000.0, 512);
        processor.prepareToPlay(48000.0, 512);
        sampleRate = 48000.0;
        midi.clear();
        if (auto failure = renderAndCheck(2, 1); !failure.empty())
            return "after the script, " + failure;
    }

    // 8 ms: the INIT patch's 1 ms attack is over after the first 96 samples.
    constexpr int length = 384, attack = 96;
    midi.clear();
    // Middle C at velocity 100 on channel 1 is held from the first sample.
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, juce::uint8(100)), 0);
    if (auto failure = renderAndCheck(2, length); !failure.empty())
        return "after the script, " + failure;
    double sum = 0.0;
    // Only channel 0 after the attack is measured: 288 samples, which need an RMS above 0.001.
    for (int i = attack; i < length; ++i)
        sum += double(buffer.getSample(0, i)) * buffer.getSample(0, i);
    const double rms = std::sqrt(sum / (length - attack));
    if (!(rms > 1e-3))
        return "after the script, a held key on the INIT patch gives an RMS of " + std::to_string(rms);
    return {};
}

} // namespace hostile
