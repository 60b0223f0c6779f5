// Engine benchmark: renders the processor block by block, as a host's audio thread would, with the
// fast maths the instrument runs and with the reference form, and reports each thread's CPU time per
// block, the two real-time factors, their ratio and how far the fast render is from the reference.

#include "tests/support/BenchmarkPatches.h"
#include "tests/support/FakePlayHead.h"
#include "tests/support/RenderDifference.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

#if defined(__linux__) && defined(__has_include)
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
// Defined only on Linux when valgrind's header is found; without it the block markers compile to
// nothing and main warns that --callgrind-blocks is ignored.
#define TALVORN_HAS_CALLGRIND 1
#endif
#endif

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;
constexpr double hostTempo = 120.0;
// At 120 BPM, 8 beats last 4 s, so the transport wraps after 375 blocks of 512 samples.
constexpr double hostLoopBeats = 8.0; // the host transport jumps back every 2 bars (4 s)

using BenchmarkPatches::Patch;

// Chooses between the processor's two maths forms through its useReferenceMaths flag.
enum class Maths
{
    fast,
    reference
};

const char* mathsName(Maths maths)
{
    return maths == Maths::reference ? "reference" : "fast";
}

// With no options, main renders both patches with both maths, four runs of 60 s each, pinned to
// core 0.
struct Options
{
    double seconds = 60.0;
    std::vector<Patch> patches{Patch::powerOn, Patch::heavy};
    std::vector<Maths> maths{Maths::fast, Maths::reference};
    bool hostTransport = false;
    bool plainInstructions = false;
    bool callgrindBlocks = false;
    int cpu = 0;
    std::string blocksCsvPath;
    std::string renderPath;
};

void printUsage()
{
    std::printf(
        "Usage: talvorn-benchmark [--seconds N] [--patch poweron|heavy|both] [--maths fast|reference|both]\n"
        "                         [--transport free|host] [--instructions wide|plain] [--cpu N]\n"
        "                         [--blocks-csv FILE] [--render FILE.wav] [--callgrind-blocks]\n"
        "Renders N seconds (default 60) at 48 kHz in 512-sample stereo blocks with the sequencer running,\n"
        "with the fast maths and the reference form, and prints each real-time factor, their ratio, the\n"
        "block CPU times and the difference of the fast render from the reference.\n"
        "  --transport     free: the manual tempo and play switch (default); host: DAW sync to a host\n"
        "                  transport at 120 BPM that jumps back every 2 bars, so the clock relocks\n"
        "  --instructions  wide: the fast form's AVX2 and FMA build where the processor has both\n"
        "                  (default); plain: its build for any x86-64\n"
        "  --cpu N         pin the thread to core N (default 0; -1 leaves it unpinned)\n"
        "  --blocks-csv    write every block's CPU time: patch,maths,block,cpu_us\n"
        "  --render        write the rendered audio as 32-bit float WAV; with several renders the patch\n"
        "                  and maths names are added before the extension\n"
        "  --callgrind-blocks  under callgrind, dump the counts of every block separately\n"
        "                  (tools/benchmark/callgrind-blocks.sh sums them up)\n");
}

// Each option but --help and --callgrind-blocks takes the next argument as its value; a repeated
// option keeps its last value. False makes main print the usage and exit with 2.
bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h")
            return false;
        if (arg == "--callgrind-blocks")
        {
            options.callgrindBlocks = true;
            continue;
        }
        // An option given last with no value after it.
        if (i + 1 >= argc)
        {
            std::fprintf(stderr, "%s: missing value\n", arg.c_str());
            return false;
        }
        const std::string value = argv[++i];
        if (arg == "--seconds")
        {
            char* end = nullptr;
            options.seconds = std::strtod(value.c_str(), &end);
            // Rejects an empty value, trailing text such as "10s", zero, negatives, NaN (the
            // negated comparison fails for it) and anything above ten hours.
            if (end == value.c_str() || *end != '\0' || !(options.seconds > 0.0) || options.seconds > 36000.0)
            {
                std::fprintf(stderr, "--seconds: expected a duration up to 36000, got '%s'\n", value.c_str());
                return false;
            }
        }
        else if (arg == "--patch")
        {
            if (value == "poweron")
                options.patches = {Patch::powerOn};
            else if (value == "heavy")
                options.patches = {Patch::heavy};
            else if (value == "both")
                options.patches = {Patch::powerOn, Patch::heavy};
            else
            {
                std::fprintf(stderr, "--patch: expected poweron, heavy or both, got '%s'\n", value.c_str());
                return false;
            }
        }
        else if (arg == "--maths")
        {
            if (value == "fast")
                options.maths = {Maths::fast};
            else if (value == "reference")
                options.maths = {Maths::reference};
            else if (value == "both")
                options.maths = {Maths::fast, Maths::reference};
            else
            {
                std::fprintf(stderr, "--maths: expected fast, reference or both, got '%s'\n", value.c_str());
                return false;
            }
        }
        else if (arg == "--transport")
        {
            if (value != "free" && value != "host")
            {
                std::fprintf(stderr, "--transport: expected free or host, got '%s'\n", value.c_str());
                return false;
            }
            options.hostTransport = value == "host";
        }
        else if (arg == "--instructions")
        {
            if (value != "wide" && value != "plain")
            {
                std::fprintf(stderr, "--instructions: expected wide or plain, got '%s'\n", value.c_str());
                return false;
            }
            options.plainInstructions = value == "plain";
        }
        else if (arg == "--cpu")
        {
            char* end = nullptr;
            const long cpu = std::strtol(value.c_str(), &end, 10);
            // -1 leaves the thread unpinned; on Windows pinToCpu further refuses cores from 64 up.
            if (end == value.c_str() || *end != '\0' || cpu < -1 || cpu > 1023)
            {
                std::fprintf(stderr, "--cpu: expected a core number or -1, got '%s'\n", value.c_str());
                return false;
            }
            options.cpu = int(cpu);
        }
        else if (arg == "--blocks-csv")
            options.blocksCsvPath = value;
        else if (arg == "--render")
            options.renderPath = value;
        else
        {
            std::fprintf(stderr, "unknown option '%s'\n", arg.c_str());
            return false;
        }
    }
    return true;
}

// One core: the block times then do not include moves between cores with cold caches.
bool pinToCpu(int cpu)
{
#if defined(__linux__)
    // Process ID 0 makes sched_setaffinity act on the calling thread, the one that renders.
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof(set), &set) == 0;
#elif defined(_WIN32)
    // The mask has one bit per core in a DWORD_PTR, so a shift of 64 or more is refused rather
    // than attempted; a zero return is a failure.
    return cpu < 64 && SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR(1) << cpu) != 0;
#else
    (void)cpu;
    // No affinity call on other platforms, so main reports that it measures unpinned.
    return false;
#endif
}

// CPU time of this thread only: time spent preempted by other processes does not count.
double threadCpuSeconds()
{
    // Seconds and nanoseconds are folded into one double of seconds.
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1.0e-9;
}

// A playing host transport at a fixed tempo that jumps back to bar 1 every few bars, as a looping
// host does; each jump makes the engine relock its clock to the new position.
struct LoopingPlayHead : FakePlayHead
{
    // Starts playing at the benchmark tempo from beat 0, the position FakePlayHead starts with.
    LoopingPlayHead()
    {
        playing = true;
        bpm = hostTempo;
    }

    // Moves the position by the block's length in beats: 512 samples at 120 BPM is 512 × 2 / 48000
    // ≈ 0.0213 beats. Subtracting the loop length keeps the overshoot, so the position stays in
    // step with the samples rendered.
    void advance(int samples)
    {
        *ppq += samples * hostTempo / 60.0 / sampleRate;
        if (*ppq >= hostLoopBeats)
            *ppq -= hostLoopBeats;
    }
};

// One patch rendered with one maths form, with one CPU time per block and the audio kept for
// comparison and writing.
struct Run
{
    Patch patch;
    Maths maths;
    std::vector<double> blockSeconds;
    std::vector<float> mono;        // channel 0, for the comparison of fast and reference
    std::vector<float> interleaved; // only with --render
};

// Zeroing callgrind's counts before each block and dumping them after it gives one dump per block;
// the two CPU clock reads fall inside each dumped stretch.
void markBlockStart(bool callgrindBlocks)
{
#if defined(TALVORN_HAS_CALLGRIND)
    if (callgrindBlocks)
        CALLGRIND_ZERO_STATS;
#else
    (void)callgrindBlocks;
#endif
}

void markBlockEnd(bool callgrindBlocks)
{
#if defined(TALVORN_HAS_CALLGRIND)
    if (callgrindBlocks)
        CALLGRIND_DUMP_STATS_AT("block");
#else
    (void)callgrindBlocks;
#endif
}

// Fills run with one render of numBlocks blocks; false when a patch setting did not apply, before
// anything is rendered.
bool render(Patch patch, Maths maths, const Options& options, int numBlocks, Run& run)
{
    // The buffers are sized once here, so the loop writes each block in place at offset block ×
    // blockSize.
    const bool keepAudio = !options.renderPath.empty();
    run.patch = patch;
    run.maths = maths;
    run.blockSeconds.assign(size_t(numBlocks), 0.0);
    run.mono.assign(size_t(numBlocks) * blockSize, 0.0f);
    run.interleaved.assign(keepAudio ? size_t(numBlocks) * blockSize * numChannels : 0, 0.0f);

    // The patch goes in before prepareToPlay, as a host restores state before it starts processing,
    // so the level ramps start at the patch's levels.
    QDVostrelAudioProcessor processor;
    processor.useReferenceMaths = maths == Maths::reference;
    processor.useWideInstructions = !options.plainInstructions;
    // applySettings is called before && applied, so it runs even after the patch failed and
    // reports its own settings.
    bool applied = BenchmarkPatches::applyPatch(processor, patch);
    // Built for every render and advanced each block, but the processor sees it only under
    // --transport host.
    LoopingPlayHead playHead;
    if (options.hostTransport)
    {
        applied = BenchmarkPatches::applySettings(processor, BenchmarkPatches::hostTransport) && applied;
        processor.setPlayHead(&playHead);
    }
    if (!applied)
    {
        std::fprintf(stderr, "%s: a patch setting names no parameter or is out of range\n",
                     BenchmarkPatches::patchName(patch));
        return false;
    }
    // The rate and block size are set on the processor before prepareToPlay, so its own accessors
    // report the values the render uses.
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);

    juce::AudioBuffer<float> buffer(numChannels, blockSize);
    juce::MidiBuffer midi;
    // Event storage is reserved before the timed loop.
    midi.ensureSize(8192);

    for (int b = 0; b < numBlocks; ++b)
    {
        // No notes are ever sent: the sequencer drives the sound on its own.
        midi.clear();
        markBlockStart(options.callgrindBlocks);
        // Only processBlock lies between the two clock reads; copying the audio out is not timed.
        const double start = threadCpuSeconds();
        processor.processBlock(buffer, midi);
        run.blockSeconds[size_t(b)] = threadCpuSeconds() - start;
        markBlockEnd(options.callgrindBlocks);
        // The transport moves after the block, so the next block sees the position one block
        // later.
        playHead.advance(blockSize);

        std::copy(buffer.getReadPointer(0), buffer.getReadPointer(0) + blockSize,
                  run.mono.begin() + std::ptrdiff_t(b) * blockSize);
        if (keepAudio)
        {
            float* out = run.interleaved.data() + size_t(b) * blockSize * numChannels;
            for (int i = 0; i < blockSize; ++i)
                for (int c = 0; c < numChannels; ++c)
                    *out++ = buffer.getSample(c, i);
        }
    }
    processor.releaseResources();
    return true;
}

// Sum of every block's CPU time, the first block included.
double totalSeconds(const Run& run)
{
    double total = 0.0;
    for (double t : run.blockSeconds)
        total += t;
    return total;
}

double audioSeconds(const Run& run)
{
    return double(run.blockSeconds.size()) * blockSize / sampleRate;
}

// Seconds of audio per second of CPU: 60 s rendered in 0.5 s of CPU gives 120. Zero when no CPU
// time was measured, instead of a division by zero.
double realTimeFactor(const Run& run)
{
    const double total = totalSeconds(run);
    return total > 0.0 ? audioSeconds(run) / total : 0.0;
}

void report(const Run& run)
{
    const auto& times = run.blockSeconds;
    const size_t numBlocks = times.size();

    // The first block pays for cold caches and first-touch page faults; it is left out of the
    // median and the worst case.
    const size_t from = numBlocks > 1 ? 1 : 0;
    std::vector<double> rest(times.begin() + std::ptrdiff_t(from), times.end());
    // The worst block is found before the sort, so its index counts blocks in render order.
    const auto worst = std::max_element(rest.begin(), rest.end());
    const size_t worstBlock = from + size_t(worst - rest.begin());
    const double worstSeconds = *worst;
    std::sort(rest.begin(), rest.end());
    const size_t mid = rest.size() / 2;
    // With an even count the two middle times are averaged: four blocks give the mean of the
    // second and third smallest.
    const double median = rest.size() % 2 == 1 ? rest[mid] : 0.5 * (rest[mid - 1] + rest[mid]);

    // 512 samples at 48 kHz last about 10667 us, the time one block may take at most to keep up.
    const double blockMicros = blockSize / sampleRate * 1.0e6;
    std::printf("%s %s: %.1f s of audio in %.3f s CPU, real-time factor %.1f\n",
                BenchmarkPatches::patchName(run.patch), mathsName(run.maths), audioSeconds(run),
                totalSeconds(run), realTimeFactor(run));
    std::printf(
        "  block CPU time (of %.0f us audio): first %.1f us, median %.2f us, worst %.1f us (block %zu), "
        "worst/median %.2f\n",
        blockMicros, times[0] * 1.0e6, median * 1.0e6, worstSeconds * 1.0e6, worstBlock,
        median > 0.0 ? worstSeconds / median : 0.0);
}

// Takes the fast run first; main passes the two runs of a patch in the order of options.maths,
// which is fast then reference whenever both are chosen. Only channel 0 is compared.
void compare(const Run& fast, const Run& reference)
{
    const double fastFactor = realTimeFactor(fast);
    const double referenceFactor = realTimeFactor(reference);
    std::printf(
        "%s: fast %.1fx, reference %.1fx real time, fast/reference %.2f; fast render %.1f dB from the "
        "reference over %.1f s\n",
        BenchmarkPatches::patchName(fast.patch), fastFactor, referenceFactor,
        referenceFactor > 0.0 ? fastFactor / referenceFactor : 0.0, differenceDb(fast.mono, reference.mono),
        audioSeconds(fast));
}

// One row per block of every run, in microseconds; checking fclose catches writes that failed only
// when the buffer was flushed.
bool writeBlocksCsv(const std::string& path, const std::vector<Run>& runs)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        return false;
    std::fprintf(file, "patch,maths,block,cpu_us\n");
    for (const auto& run : runs)
        for (size_t b = 0; b < run.blockSeconds.size(); ++b)
            std::fprintf(file, "%s,%s,%zu,%.3f\n", BenchmarkPatches::patchName(run.patch),
                         mathsName(run.maths), b, run.blockSeconds[b] * 1.0e6);
    return std::fclose(file) == 0;
}

// Lowest byte first: 0x12345678 over 4 bytes writes 78 56 34 12; with 2 bytes only the low 16 bits
// go out.
void putLittleEndian(std::ofstream& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(char((value >> (8 * i)) & 0xffu));
}

// 32-bit float WAV (format tag 3, with the fact chunk that non-PCM formats carry).
bool writeFloatWav(const std::string& path, const std::vector<float>& interleaved)
{
    std::ofstream out(path, std::ios::binary);
    if (!out)
        return false;
    const auto frames = std::uint32_t(interleaved.size() / numChannels);
    const std::uint32_t bytesPerFrame = numChannels * 4;
    const std::uint32_t dataBytes = frames * bytesPerFrame;
    const std::uint32_t fmtBytes = 18, factBytes = 4;

    out.write("RIFF", 4);
    // The RIFF size counts everything after this field: "WAVE", the fmt chunk, the fact chunk and
    // the data chunk with their 8-byte headers. One second of stereo gives 4 + 26 + 12 + 384008 =
    // 384050.
    putLittleEndian(out, 4 + (8 + fmtBytes) + (8 + factBytes) + (8 + dataBytes), 4);
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    putLittleEndian(out, fmtBytes, 4);
    // Format tag 3 marks IEEE floating-point samples.
    putLittleEndian(out, 3, 2);
    putLittleEndian(out, numChannels, 2);
    putLittleEndian(out, std::uint32_t(sampleRate), 4);
    // Bytes per second: 48000 frames × 8 bytes = 384000.
    putLittleEndian(out, std::uint32_t(sampleRate) * bytesPerFrame, 4);
    putLittleEndian(out, bytesPerFrame, 2);
    putLittleEndian(out, 32, 2);
    // Size of the format extension, zero; this field makes the fmt chunk 18 bytes instead of 16.
    putLittleEndian(out, 0, 2);
    out.write("fact", 4);
    putLittleEndian(out, factBytes, 4);
    // The fact chunk holds the number of frames per channel.
    putLittleEndian(out, frames, 4);
    out.write("data", 4);
    putLittleEndian(out, dataBytes, 4);
    for (float sample : interleaved)
    {
        std::uint32_t bits = 0;
        static_assert(sizeof(bits) == sizeof(sample), "32-bit float");
        // memcpy reads the float's bit pattern without breaking aliasing rules, and
        // putLittleEndian then writes it little-endian whatever the machine's byte order.
        std::memcpy(&bits, &sample, sizeof(bits));
        putLittleEndian(out, bits, 4);
    }
    // The stream's state reports a failure of any write above, not only of the last.
    return bool(out);
}

// With several runs each file gets the patch and maths in its name: "out/a.wav" becomes
// "out/a-heavy-fast.wav". A dot before the last slash, as in "out.d/take", is not an extension, so
// that path becomes "out.d/take-poweron-reference.wav".
std::string renderPathFor(const std::string& path, const Run& run, bool severalRuns)
{
    if (!severalRuns)
        return path;
    const auto slash = path.find_last_of("/\\");
    const auto dot = path.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExtension ? path.substr(0, dot) : path;
    const std::string extension = hasExtension ? path.substr(dot) : ".wav";
    return stem + "-" + BenchmarkPatches::patchName(run.patch) + "-" + mathsName(run.maths) + extension;
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options))
    {
        printUsage();
        return 2;
    }

    // JUCE is initialised before any processor is built, and stays so until main returns.
    const juce::ScopedJuceInitialiser_GUI juce;

    if (options.cpu >= 0 && !pinToCpu(options.cpu))
        std::fprintf(stderr, "could not pin to CPU %d; measuring unpinned\n", options.cpu);
#if !defined(TALVORN_HAS_CALLGRIND)
    if (options.callgrindBlocks)
        std::fprintf(stderr, "--callgrind-blocks: built without valgrind's headers; ignored\n");
#endif

    // The WAV size fields are 32-bit: a render must stay below 4 GiB.
    const int numBlocks = std::max(1, int(std::lround(options.seconds * sampleRate / blockSize)));
    if (!options.renderPath.empty() && double(numBlocks) * blockSize * numChannels * 4.0 > 4.0e9)
    {
        std::fprintf(stderr, "--render: %.0f s does not fit in one WAV file\n", options.seconds);
        return 2;
    }

    // The wide build is reported only when it was asked for and the processor has both instruction
    // sets.
    const bool wide = !options.plainInstructions && QDVostrelAudioProcessor::hasWideInstructions();
    std::printf("fast form: %s\n", wide ? "AVX2 and FMA build" : "x86-64 build");

    std::vector<Run> runs;
    for (const Patch patch : options.patches)
    {
        // Index of this patch's first run; the comparison runs only when both maths forms were
        // rendered for it.
        const size_t first = runs.size();
        for (const Maths maths : options.maths)
        {
            runs.emplace_back();
            // A failed render ends the program at once, so neither the CSV nor any WAV is written
            // for the runs before it.
            if (!render(patch, maths, options, numBlocks, runs.back()))
                return 1;
            report(runs.back());
        }
        if (runs.size() - first == 2)
            compare(runs[first], runs[first + 1]);
    }

    if (!options.blocksCsvPath.empty() && !writeBlocksCsv(options.blocksCsvPath, runs))
    {
        std::fprintf(stderr, "could not write %s\n", options.blocksCsvPath.c_str());
        return 1;
    }
    if (!options.renderPath.empty())
    {
        for (const auto& run : runs)
        {
            // The count is of all runs, so every file gets the suffix as soon as more than one
            // render was made.
            const auto path = renderPathFor(options.renderPath, run, runs.size() > 1);
            if (!writeFloatWav(path, run.interleaved))
            {
                std::fprintf(stderr, "could not write %s\n", path.c_str());
                return 1;
            }
            std::printf("wrote %s\n", path.c_str());
        }
    }
    return 0;
}
