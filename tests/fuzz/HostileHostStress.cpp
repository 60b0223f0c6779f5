// Seeded random host scripts, one after another until the time is up; each seed always gives the
// same script. A failing script is written to a file, and --replay plays such a file again.
// Usage: hostile_host_stress [--seconds S] [--first-seed N] [--failure-file PATH] [--replay PATH]

#include "HostScript.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace
{
// Each seed becomes a script of this many bytes. A run ends either when the bytes run out, because
// the reader then returns zeros and reports done, or when the sample budget is spent, whichever
// comes first.
constexpr std::size_t scriptLength = 4096;
// About half a second of rendering under the sanitizers, a few dozen blocks.
constexpr long long sampleBudget = 1 << 16;

// std::mt19937_64 is fully specified by the standard, so a seed gives the same bytes on every
// platform. Only the low byte of each draw is kept.
std::vector<std::uint8_t> randomScript(std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::vector<std::uint8_t> script(scriptLength);
    for (auto& byte : script)
        byte = std::uint8_t(random());
    return script;
}

// A fresh HostScript per script keeps state from leaking between scripts. checkStillPlays runs
// only after a passing run, but coverage is added to the total whether or not the script failed.
std::string play(const std::vector<std::uint8_t>& script, hostile::Coverage& total)
{
    hostile::HostScript host(sampleBudget);
    auto failure = host.run(script.data(), script.size());
    if (failure.empty())
        failure = host.checkStillPlays();
    total.add(host.coverage());
    return failure;
}
} // namespace

int main(int argc, char** argv)
{
    double seconds = 30.0;
    std::uint64_t seed = 1;
    std::string failureFile = "hostile-host-failure.bin";
    std::string replayFile;
    // Flags are read in flag-value pairs, so a trailing flag with no value is ignored and an
    // unknown flag is skipped along with its value. std::stod and std::stoull throw on text that
    // is not a number.
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::stod(argv[i + 1]);
        else if (std::strcmp(argv[i], "--first-seed") == 0)
            seed = std::stoull(argv[i + 1]);
        else if (std::strcmp(argv[i], "--failure-file") == 0)
            failureFile = argv[i + 1];
        else if (std::strcmp(argv[i], "--replay") == 0)
            replayFile = argv[i + 1];
    }

    hostile::Coverage total;
    // --replay wins over the seed loop and plays exactly one script.
    if (!replayFile.empty())
    {
        std::ifstream in(replayFile, std::ios::binary);
        // The whole file is read as raw bytes. A missing or unreadable file yields an empty
        // script.
        const std::vector<std::uint8_t> script{std::istreambuf_iterator<char>(in), {}};
        const auto failure = play(script, total);
        std::printf("hostile host: %s: %s\n%s\n", replayFile.c_str(),
                    failure.empty() ? "passed" : failure.c_str(), total.summary().c_str());
        return failure.empty() ? 0 : 1;
    }

    const auto start = std::chrono::steady_clock::now();
    const auto firstSeed = seed;
    // A do-while loop, so at least one seed runs even with --seconds 0.
    do
    {
        const auto script = randomScript(seed);
        const auto failure = play(script, total);
        if (!failure.empty())
        {
            // The failing bytes overwrite the failure file. Replay goes through the same play(),
            // so it rebuilds the same run.
            std::ofstream(failureFile, std::ios::binary)
                .write(reinterpret_cast<const char*>(script.data()), std::streamsize(script.size()));
            std::printf("hostile host: seed %llu failed: %s\nhostile host: the script is in %s\n",
                        static_cast<unsigned long long>(seed), failure.c_str(), failureFile.c_str());
            return 1;
        }
        // After the loop, seed is one past the last seed tried, which is why the summary prints
        // seed - 1.
        ++seed;
    } while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds);

    std::printf("hostile host: seeds %llu to %llu: %s\n", static_cast<unsigned long long>(firstSeed),
                static_cast<unsigned long long>(seed - 1), total.summary().c_str());
    // The failed count is always 0 here, because any failure returns before reaching this line.
    std::printf("hostile host: %lld passed, 0 failed\n", total.scripts);
    return 0;
}
