#include "tests/support/ProcessorRender.h"
#include "tests/support/RenderDifference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

// The instrument runs FastMaths; these renders prove it sounds like the reference form, which keeps
// the formulas with the standard library's maths. The figures are the energy of the difference
// relative to the energy of the reference render.

namespace
{
using ProcessorRender::Form;
using ProcessorRender::formName;
using ProcessorRender::Render;
using ProcessorRender::render;
using ProcessorRender::Settings;
constexpr double rate = ProcessorRender::rate;

// Notes at awkward places: the first and last sample of a block and next to each other, so that the
// engine renders sub-blocks of one sample and the filter running behind the rest is cut short.
std::vector<std::pair<long, juce::MidiMessage>> awkwardNotes()
{
    std::vector<std::pair<long, juce::MidiMessage>> notes;
    const long positions[] = {0, 511, 512, 513, 1000, 1001, 4095, 20000, 20001, 20002};
    for (size_t k = 0; k < std::size(positions); ++k)
    {
        const int note = 40 + int(k) * 3;
        notes.emplace_back(positions[k], juce::MidiMessage::noteOn(1, note, juce::uint8(100)));
        notes.emplace_back(positions[k] + 3000, juce::MidiMessage::noteOff(1, note));
    }
    return notes;
}

template <size_t N>
Settings settingsOf(const BenchmarkPatches::ParameterSetting (&settings)[N])
{
    return {std::begin(settings), std::end(settings)};
}

} // namespace

// GCC, which builds the plug-in, leaves a * b + c unfused in both builds of the fast form, so they
// agree to the bit or nearly. Clang, which builds the sanitizer runs, fuses within an expression in
// the AVX2 and FMA build: that moves its heavy render to about -127 dB from the other build and from
// the reference.
#if defined(__clang__)
constexpr double buildsApartLimitDb = -125.0;
#else
constexpr double buildsApartLimitDb = -150.0;
#endif

// The limits sit a few dB above what the two builds of the fast form measure, so that an
// approximation gone a little coarser fails.
TEST(SameSound, FastMathsRendersTheReferenceSound)
{
    struct Case
    {
        const char* name;
        BenchmarkPatches::Patch patch;
        Settings routes;
        double limitDb;
    };
    const Case cases[] = {
        {"power-on", BenchmarkPatches::Patch::powerOn, {}, -140.0},
        {"heavy", BenchmarkPatches::Patch::heavy, {}, -125.0},
        {"every route kind", BenchmarkPatches::Patch::powerOn, settingsOf(BenchmarkPatches::everyRouteKind),
         -140.0},
    };
    for (const auto& c : cases)
    {
        const double seconds = 10.0;
        const Render reference = render(c.patch, c.routes, Form::reference, seconds);
        std::vector<float> plain;
        for (const Form form : {Form::plain, Form::wide})
        {
            const bool wide = form == Form::wide;
            if (wide && !QDVostrelAudioProcessor::hasWideInstructions())
                continue;
            const Render fast = render(c.patch, c.routes, form, seconds);
            ASSERT_EQ(fast.left.size(), reference.left.size());

            const double db = differenceDb(fast.left, reference.left);
            const std::string name = std::string(c.name) + (wide ? " (AVX2 and FMA)" : " (x86-64)");
            std::printf("[ figures  ] %s: fast render %.1f dB from the reference over %.0f s\n", name.c_str(),
                        db, seconds);
            RecordProperty(name + " dB", std::to_string(db));
            EXPECT_LT(db, c.limitDb) << name;

            // The approximations move no event: the same sequencer notes at the same samples.
            EXPECT_EQ(fast.midi, reference.midi) << name;
            EXPECT_GT(fast.midi.size(), 20u) << name;
            EXPECT_EQ(fast.left, fast.right) << name;

            // The two builds run the same approximations; only fused multiply-adds may round apart.
            if (wide)
            {
                const double apart = differenceDb(fast.left, plain);
                std::printf("[ figures  ] %s: AVX2 and FMA build %.1f dB from the x86-64 build\n", c.name,
                            apart);
                RecordProperty(std::string(c.name) + " builds apart dB", std::to_string(apart));
                EXPECT_LT(apart, buildsApartLimitDb) << c.name;
            }
            else
                plain = fast.left;
        }
    }
}

// The gate stretching the amplifier's attack to 10 s: a route to an envelope time whose sound
// once changed with the host's buffer size.
constexpr BenchmarkPatches::ParameterSetting gateToVcaAttack[] = {
    {"patch1_source", 11.0f}, {"patch1_destination", 44.0f}, {"patch1_amount", 1.0f}, // Gate -> VCA ATTACK
};

// How the host cuts the blocks and where the notes fall changes no sample, in either form: the fast
// form finishes the filter running one sample behind at the end of every sub-block, and a sub-block's
// first sample keeps the envelope times the routes gave the sample before.
TEST(SameSound, AnyBlockSizeGivesTheSameSamples)
{
    struct Case
    {
        const char* name;
        BenchmarkPatches::Patch patch;
        Settings routes;
    };
    const Case cases[] = {
        {"heavy", BenchmarkPatches::Patch::heavy, {}},
        {"every route kind", BenchmarkPatches::Patch::powerOn, settingsOf(BenchmarkPatches::everyRouteKind)},
        {"gate to VCA attack", BenchmarkPatches::Patch::powerOn, settingsOf(gateToVcaAttack)},
    };
    const auto notes = awkwardNotes();
    const size_t length = size_t(rate); // one second
    for (const auto& c : cases)
        for (const Form form : {Form::reference, Form::wide, Form::plain})
        {
            if (form == Form::wide && !QDVostrelAudioProcessor::hasWideInstructions())
                continue;
            const auto firstSecond = [&](int size)
            {
                Render r = render(c.patch, c.routes, form, 1.0, size, notes);
                r.left.resize(length);
                return r.left;
            };
            const std::vector<float> whole = firstSecond(512);
            for (const int size : {1, 7, 64, 4096})
                EXPECT_EQ(firstSecond(size), whole)
                    << c.name << ", " << formName(form) << ", blocks of " << size;
        }
}

// The route stretches the attack the same way whatever the block size: to the 10 s the route asks
// for, not to a time that depends on how often a block restarts it.
TEST(SameSound, ARouteToAnAttackTimeStretchesIt)
{
    const std::vector<std::pair<long, juce::MidiMessage>> heldNote = {
        {0, juce::MidiMessage::noteOn(1, 60, juce::uint8(127))}};
    for (const int size : {1, 512, 4096})
    {
        const Render r = render(BenchmarkPatches::Patch::powerOn, settingsOf(gateToVcaAttack),
                                Form::reference, 2.0, size, heldNote);
        // Half a second into a 10 s attack the voice is still far below the level it reaches after 2 s.
        float early = 0.0f, late = 0.0f;
        for (size_t i = 0; i < size_t(rate / 2); ++i)
            early = std::max(early, std::abs(r.left[i]));
        for (size_t i = size_t(rate * 1.5); i < size_t(rate * 2); ++i)
            late = std::max(late, std::abs(r.left[i]));
        EXPECT_LT(early, late * 0.5f) << "blocks of " << size;
        EXPECT_GT(late, 0.0f) << "blocks of " << size;
    }
}
