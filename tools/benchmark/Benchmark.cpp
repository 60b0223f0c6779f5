// Engine benchmark: renders the processor block by block, as a host's audio thread would, and
// reports the thread's CPU time per block.

#include "tools/benchmark/BenchmarkPatches.h"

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

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;

using BenchmarkPatches::Patch;

struct Options
{
    double seconds = 60.0;
    std::vector<Patch> patches{Patch::powerOn, Patch::heavy};
    int cpu = 0;
    std::string blocksCsvPath;
    std::string renderPath;
};

void printUsage()
{
    std::printf("Usage: talvorn-benchmark [--seconds N] [--patch poweron|heavy|both] [--cpu N]\n"
                "                         [--blocks-csv FILE] [--render FILE.wav]\n"
                "Renders N seconds (default 60) at 48 kHz in 512-sample stereo blocks with the sequencer\n"
                "running from the manual tempo, and prints the real-time factor and block CPU times.\n"
                "  --cpu N         pin the thread to core N (default 0; -1 leaves it unpinned)\n"
                "  --blocks-csv    write every block's CPU time: patch,block,cpu_us\n"
                "  --render        write the rendered audio as 32-bit float WAV; with both patches\n"
                "                  the patch name is added before the extension\n");
}

bool parseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h")
            return false;
        if (!hasValue)
        {
            std::fprintf(stderr, "%s: missing value\n", arg.c_str());
            return false;
        }
        const std::string value = argv[++i];
        if (arg == "--seconds")
        {
            char* end = nullptr;
            options.seconds = std::strtod(value.c_str(), &end);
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
        else if (arg == "--cpu")
        {
            char* end = nullptr;
            const long cpu = std::strtol(value.c_str(), &end, 10);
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
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(0, sizeof(set), &set) == 0;
#elif defined(_WIN32)
    return cpu < 64 && SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR(1) << cpu) != 0;
#else
    (void)cpu;
    return false;
#endif
}

// CPU time of this thread only: time spent preempted by other processes does not count.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1.0e-9;
}

struct Run
{
    Patch patch;
    std::vector<double> blockSeconds;
    std::vector<float> interleaved; // only with --render
};

bool render(Patch patch, int numBlocks, bool keepAudio, Run& run)
{
    run.patch = patch;
    run.blockSeconds.assign(size_t(numBlocks), 0.0);
    run.interleaved.assign(keepAudio ? size_t(numBlocks) * blockSize * numChannels : 0, 0.0f);

    // The patch goes in before prepareToPlay, as a host restores state before it starts processing,
    // so the level ramps start at the patch's levels.
    QDVostrelAudioProcessor processor;
    if (!BenchmarkPatches::applyPatch(processor, patch))
    {
        std::fprintf(stderr, "%s: a patch setting names no parameter or is out of range\n",
                     BenchmarkPatches::patchName(patch));
        return false;
    }
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);

    juce::AudioBuffer<float> buffer(numChannels, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize(8192);

    for (int b = 0; b < numBlocks; ++b)
    {
        midi.clear();
        const double start = threadCpuSeconds();
        processor.processBlock(buffer, midi);
        run.blockSeconds[size_t(b)] = threadCpuSeconds() - start;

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

void report(const Run& run)
{
    const auto& times = run.blockSeconds;
    const size_t numBlocks = times.size();
    double total = 0.0;
    for (double t : times)
        total += t;

    // The first block pays for cold caches and first-touch page faults; it is left out of the
    // median and the worst case.
    const size_t from = numBlocks > 1 ? 1 : 0;
    std::vector<double> rest(times.begin() + std::ptrdiff_t(from), times.end());
    const auto worst = std::max_element(rest.begin(), rest.end());
    const size_t worstBlock = from + size_t(worst - rest.begin());
    const double worstSeconds = *worst;
    std::sort(rest.begin(), rest.end());
    const size_t mid = rest.size() / 2;
    const double median = rest.size() % 2 == 1 ? rest[mid] : 0.5 * (rest[mid - 1] + rest[mid]);

    const double audioSeconds = double(numBlocks) * blockSize / sampleRate;
    const double blockMicros = blockSize / sampleRate * 1.0e6;
    std::printf("%s: %.1f s of audio in %.3f s CPU, real-time factor %.1f\n",
                BenchmarkPatches::patchName(run.patch), audioSeconds, total,
                total > 0.0 ? audioSeconds / total : 0.0);
    std::printf(
        "  block CPU time (of %.0f us audio): first %.1f us, median %.2f us, worst %.1f us (block %zu), "
        "worst/median %.2f\n",
        blockMicros, times[0] * 1.0e6, median * 1.0e6, worstSeconds * 1.0e6, worstBlock,
        median > 0.0 ? worstSeconds / median : 0.0);
}

bool writeBlocksCsv(const std::string& path, const std::vector<Run>& runs)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
        return false;
    std::fprintf(file, "patch,block,cpu_us\n");
    for (const auto& run : runs)
        for (size_t b = 0; b < run.blockSeconds.size(); ++b)
            std::fprintf(file, "%s,%zu,%.3f\n", BenchmarkPatches::patchName(run.patch), b,
                         run.blockSeconds[b] * 1.0e6);
    return std::fclose(file) == 0;
}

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
    putLittleEndian(out, 4 + (8 + fmtBytes) + (8 + factBytes) + (8 + dataBytes), 4);
    out.write("WAVE", 4);
    out.write("fmt ", 4);
    putLittleEndian(out, fmtBytes, 4);
    putLittleEndian(out, 3, 2);
    putLittleEndian(out, numChannels, 2);
    putLittleEndian(out, std::uint32_t(sampleRate), 4);
    putLittleEndian(out, std::uint32_t(sampleRate) * bytesPerFrame, 4);
    putLittleEndian(out, bytesPerFrame, 2);
    putLittleEndian(out, 32, 2);
    putLittleEndian(out, 0, 2);
    out.write("fact", 4);
    putLittleEndian(out, factBytes, 4);
    putLittleEndian(out, frames, 4);
    out.write("data", 4);
    putLittleEndian(out, dataBytes, 4);
    for (float sample : interleaved)
    {
        std::uint32_t bits = 0;
        static_assert(sizeof(bits) == sizeof(sample), "32-bit float");
        std::memcpy(&bits, &sample, sizeof(bits));
        putLittleEndian(out, bits, 4);
    }
    return bool(out);
}

std::string renderPathFor(const std::string& path, Patch patch, bool severalPatches)
{
    if (!severalPatches)
        return path;
    const auto slash = path.find_last_of("/\\");
    const auto dot = path.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExtension ? path.substr(0, dot) : path;
    const std::string extension = hasExtension ? path.substr(dot) : ".wav";
    return stem + "-" + BenchmarkPatches::patchName(patch) + extension;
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

    const juce::ScopedJuceInitialiser_GUI juce;

    if (options.cpu >= 0 && !pinToCpu(options.cpu))
        std::fprintf(stderr, "could not pin to CPU %d; measuring unpinned\n", options.cpu);

    // The WAV size fields are 32-bit: a render must stay below 4 GiB.
    const int numBlocks = std::max(1, int(std::lround(options.seconds * sampleRate / blockSize)));
    const bool keepAudio = !options.renderPath.empty();
    if (keepAudio && double(numBlocks) * blockSize * numChannels * 4.0 > 4.0e9)
    {
        std::fprintf(stderr, "--render: %.0f s does not fit in one WAV file\n", options.seconds);
        return 2;
    }

    std::vector<Run> runs(options.patches.size());
    for (size_t k = 0; k < options.patches.size(); ++k)
    {
        if (!render(options.patches[k], numBlocks, keepAudio, runs[k]))
            return 1;
        report(runs[k]);
    }

    if (!options.blocksCsvPath.empty() && !writeBlocksCsv(options.blocksCsvPath, runs))
    {
        std::fprintf(stderr, "could not write %s\n", options.blocksCsvPath.c_str());
        return 1;
    }
    if (keepAudio)
    {
        for (auto& run : runs)
        {
            const auto path = renderPathFor(options.renderPath, run.patch, runs.size() > 1);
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
