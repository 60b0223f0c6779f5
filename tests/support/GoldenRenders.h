#pragma once

// The sound's own guard: a few short renders, kept as summaries in tests/golden/renders.inc, that
// the in-process renders (every maths form) and the bundle's renders (several block sizes) must
// match. Each line of a summary holds the RMS level of 20 ms of the render and of three bands of it.

#include "tests/support/PatchSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace GoldenRenders
{
inline constexpr const char* remakeHint =
    "if the sound was changed on purpose, run tools/make-golden-renders.sh and say so in the commit";

constexpr double sampleRate = 48000.0;
constexpr int renderLength = 96000; // 2 s
constexpr int lineLength = 960;     // 20 ms of render per line of a summary

// How far any value of a summary may move, relative to its committed value (or to a thousandth of
// its column's loudest value, for near-silent lines). The fast form measures up to 6.5e-7 from the
// reference (GCC, and MinGW under Wine), 9e-7 where clang fuses multiply-adds (the sanitizer build);
// the faintest 1 % change of one of the filter's constants moves a value by 1.4e-4.
constexpr double limit = 5e-6;

struct Key
{
    long sample;
    int note;
    int velocity; // 0 releases the key
};

// A key held for 1.5 s with the clock stopped, keytrack pulling the cutoff down, and the filter's
// drive below unity, where it only lowers the input.
inline constexpr BenchmarkPatches::ParameterSetting heldKeySettings[] = {
    {"manual_play", 0.0f},        // the clock stands still
    {"filter_drive", 0.75f},      // below unity
    {"patch1_source", 10.0f},     // Keytrack
    {"patch1_destination", 7.0f}, // Filter Cutoff
    {"patch1_amount", -0.5f},     // 1.25 octaves down at the key below
};

// The MIDI message that plays or releases the key.
inline juce::MidiMessage messageOf(const Key& key)
{
    return key.velocity > 0 ? juce::MidiMessage::noteOn(1, key.note, juce::uint8(key.velocity))
                            : juce::MidiMessage::noteOff(1, key.note);
}

struct Case
{
    const char* name;
    BenchmarkPatches::Patch patch;
    std::vector<BenchmarkPatches::ParameterSetting> settings; // on top of the patch
    std::vector<Key> keys;
};

inline std::vector<Case> cases()
{
    using BenchmarkPatches::Patch;
    return {
        {"poweron", Patch::powerOn, {}, {}},
        {"heavy", Patch::heavy, {}, {}},
        {"routes",
         Patch::powerOn,
         {std::begin(BenchmarkPatches::everyRouteKind), std::end(BenchmarkPatches::everyRouteKind)},
         {}},
        {"heldkey",
         Patch::powerOn,
         {std::begin(heldKeySettings), std::end(heldKeySettings)},
         {{0, 72, 100}, {72000, 72, 0}}}, // an octave above middle C, for 1.5 s
    };
}

constexpr int columns = 4;
inline constexpr const char* columnNames[columns] = {"level", "band below 300 Hz", "band around 1.2 kHz",
                                                     "band above 4 kHz"};

using Summary = std::vector<std::array<double, columns>>;

// The cookbook's second-order sections, in double precision.
struct Band
{
    double b0, b1, b2, a1, a2;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

    enum Kind
    {
        lowPass,
        bandPass,
        highPass
    };

    static Band make(Kind kind, double hz, double q)
    {
        const double w = 2.0 * 3.14159265358979323846 * hz / sampleRate;
        const double c = std::cos(w), alpha = std::sin(w) / (2.0 * q), a0 = 1.0 + alpha;
        double b0 = alpha, b1 = 0.0, b2 = -alpha;
        if (kind == lowPass)
            b0 = b2 = (1.0 - c) / 2.0, b1 = 1.0 - c;
        else if (kind == highPass)
            b0 = b2 = (1.0 + c) / 2.0, b1 = -(1.0 + c);
        return {b0 / a0, b1 / a0, b2 / a0, -2.0 * c / a0, (1.0 - alpha) / a0};
    }

    double process(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

inline Summary summarise(const float* samples, size_t count)
{
    Band bands[] = {Band::make(Band::lowPass, 300.0, 0.7071), Band::make(Band::bandPass, 1200.0, 1.0),
                    Band::make(Band::highPass, 4000.0, 0.7071)};
    Summary summary;
    for (size_t start = 0; start + lineLength <= count; start += lineLength)
    {
        std::array<double, columns> sums{};
        for (size_t i = start; i < start + lineLength; ++i)
        {
            const double x = samples[i];
            sums[0] += x * x;
            for (int b = 0; b < 3; ++b)
            {
                const double y = bands[b].process(x);
                sums[size_t(b) + 1] += y * y;
            }
        }
        for (auto& s : sums)
            s = std::sqrt(s / lineLength);
        summary.push_back(sums);
    }
    return summary;
}

// "<case> <line> <level> <low> <mid> <high>", one line per 20 ms.
inline std::string toText(const std::string& name, const Summary& summary)
{
    std::string text;
    char line[256];
    for (size_t k = 0; k < summary.size(); ++k)
    {
        const auto& v = summary[k];
        std::snprintf(line, sizeof line, "%s %zu %.8e %.8e %.8e %.8e\n", name.c_str(), k, v[0], v[1], v[2],
                      v[3]);
        text += line;
    }
    return text;
}

inline std::map<std::string, Summary> parse(const std::string& text)
{
    std::map<std::string, Summary> summaries;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name;
        size_t index = 0;
        std::array<double, columns> v{};
        if (fields >> name >> index >> v[0] >> v[1] >> v[2] >> v[3])
            summaries[name].push_back(v);
    }
    return summaries;
}

// What tools/make-golden-renders.sh wrote, compiled in so that a test program finds it wherever it runs.
inline const std::map<std::string, Summary>& committed()
{
    static const std::map<std::string, Summary> summaries = parse(
#include "tests/golden/renders.inc"
    );
    return summaries;
}

struct Deviation
{
    double relative = 0.0; // the largest of any value
    size_t line = 0;
    int column = 0;
    double rendered = 0.0, expected = 0.0;
};

inline Deviation deviation(const Summary& rendered, const Summary& expected)
{
    std::array<double, columns> loudest{};
    for (const auto& line : expected)
        for (int c = 0; c < columns; ++c)
            loudest[size_t(c)] = std::max(loudest[size_t(c)], line[size_t(c)]);
    Deviation worst;
    for (size_t k = 0; k < std::min(rendered.size(), expected.size()); ++k)
        for (int c = 0; c < columns; ++c)
        {
            const double r = rendered[k][size_t(c)], e = expected[k][size_t(c)];
            const double floor = std::max(std::abs(e), 1e-3 * loudest[size_t(c)]);
            const double relative = r == e ? 0.0 : (floor > 0.0 ? std::abs(r - e) / floor : HUGE_VAL);
            if (!(relative <= worst.relative))
                worst = {relative, k, c, r, e};
        }
    return worst;
}

// The summary of one render against the committed one of its case; `what` names the render.
inline testing::AssertionResult matchesCommitted(const std::string& name, const Summary& rendered,
                                                 const std::string& what)
{
    const auto found = committed().find(name);
    if (found == committed().end())
        return testing::AssertionFailure()
               << what << ": tests/golden/renders.inc has no summary of " << name << "; " << remakeHint;
    if (found->second.size() != rendered.size())
        return testing::AssertionFailure()
               << what << ": " << rendered.size() << " lines, tests/golden/renders.inc "
               << found->second.size() << "; " << remakeHint;
    const Deviation d = deviation(rendered, found->second);
    std::printf("[ figures  ] %s: %.2e from the committed summary\n", what.c_str(), d.relative);
    if (d.relative <= limit)
        return testing::AssertionSuccess();
    char figures[200];
    std::snprintf(
        figures, sizeof figures,
        "the %s at %.2f s is %.8g, tests/golden/renders.inc has %.8g (%.1e apart, the limit is %.0e)",
        columnNames[d.column], double(d.line * lineLength) / sampleRate, d.rendered, d.expected, d.relative,
        limit);
    return testing::AssertionFailure() << what << ": " << figures << "; " << remakeHint;
}
} // namespace GoldenRenders
