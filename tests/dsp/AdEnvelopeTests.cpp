/*
 * Tests the attack-decay envelope from processor/dsp/AdEnvelope.h by driving it one sample at a
 * time and reading its public fields (stage, level, phase, startLevel, gateOn, oneShot) directly.
 * The expected levels come from the shape helper, a normalised exponential that the envelope's
 * curve must match. Each test builds its envelope through makeEnvelope, then calls startAttack,
 * release, reset or prepare between processSample calls and checks stage lengths, levels and stage
 * changes. The last test runs a reference and a FastMaths copy side by side to bound their
 * difference.
 */
#include "processor/dsp/AdEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace
{
// The stages as the envelope numbers them.
constexpr std::int32_t idleStage = 0, attackStage = 1, holdStage = 2, decayStage = 3;

// Normalised so that 0 maps to 0 and 1 to 1. For example, x = 0.5 gives (1 - e^-2) / (1 - e^-4) =
// 0.8647 / 0.9817 = 0.8808, the value the first test expects from curve.
double shape(double x)
{
    return (1.0 - std::exp(-4.0 * x)) / (1.0 - std::exp(-4.0));
}

// Prepares the envelope at the given rate before setting its times. The envelope is returned by
// value, so each case and each copy taken from it evolves on its own.
AdEnvelope makeEnvelope(double rate, double attack, double decay)
{
    AdEnvelope envelope;
    envelope.prepare(rate);
    envelope.setTimes(attack, decay);
    return envelope;
}
} // namespace

TEST(AdEnvelope, ShapeRisesFastAndFlattens)
{
    EXPECT_EQ(AdEnvelope::curve(0.0), 0.0);
    EXPECT_NEAR(AdEnvelope::curve(0.1), 0.3358, 5e-5);
    EXPECT_NEAR(AdEnvelope::curve(0.25), 0.6439, 5e-5);
    EXPECT_NEAR(AdEnvelope::curve(0.5), 0.8808, 5e-5);
    EXPECT_EQ(AdEnvelope::curve(1.0), 1.0);
    // Inputs outside [0, 1] are clamped, so the curve never overshoots either end.
    EXPECT_EQ(AdEnvelope::curve(-0.5), 0.0);
    EXPECT_EQ(AdEnvelope::curve(2.0), 1.0);
}

TEST(AdEnvelope, OneShotRunsItsAttackThenDecaysAtOnce)
{
    // A stage of T seconds ends on the first sample at which the accumulated phase reaches 1, i.e.
    // after ceil(T x rate) samples (at least one); times are first clamped to 1 ms..10 s (attack) and
    // 5 ms..10 s (decay). Products that land on whole numbers are avoided: there the count depends on
    // how the phase increments round.
    struct Case
    {
        double rate, attack, decay;
        int attackSamples, decaySamples;
    };
    const Case cases[] = {
        {44100.0, 0.001, 0.0123, 45, 543}, // 44.1 and 542.43 samples
        {44100.0, 0.0, 0.0, 45, 221},      // clamped to 1 ms and 5 ms (220.5 samples)
        {44100.0, 0.0123, 0.001, 543, 221},
        {100.0, 0.001, 0.001, 1, 1},         // stages shorter than a sample take one
        {1234.56, 20.0, 20.0, 12346, 12346}, // clamped to 10 s (12345.6 samples)
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.rate << " Hz, attack " << c.attack << " s, decay " << c.decay << " s");
        AdEnvelope envelope = makeEnvelope(c.rate, c.attack, c.decay);
        // These are the stage lengths in samples after the same clamps the envelope applies, used
        // to predict the level at each sample. For example, 0.0123 s at 44100 Hz is 542.43
        // samples, so the stage takes 543.
        const double attackLength = std::clamp(c.attack, 0.001, 10.0) * c.rate;
        const double decayLength = std::clamp(c.decay, 0.005, 10.0) * c.rate;

        envelope.startAttack(false);
        int n = 0;
        // n counts only the samples that stayed below 1. The sample that reaches 1 is the extra
        // one, which is why the expected length is n + 1. After n samples the phase is n /
        // attackLength.
        while (envelope.processSample() < 1.0)
        {
            ++n;
            ASSERT_LT(n, c.attackSamples) << "attack too long";
            ASSERT_NEAR(envelope.level, shape(n / attackLength), 1e-9);
        }
        EXPECT_EQ(n + 1, c.attackSamples);
        EXPECT_EQ(envelope.stage, decayStage); // no hold in one-shot mode

        int k = 0;
        // The sample that ends the decay sets the level to exactly 0 and the stage to idle, so
        // only the samples before it are checked against the falling curve.
        while (envelope.stage != idleStage)
        {
            ++k;
            envelope.processSample();
            ASSERT_LE(k, c.decaySamples) << "decay too long";
            if (envelope.stage != idleStage)
            {
                ASSERT_NEAR(envelope.level, 1.0 - shape(k / decayLength), 1e-9);
            }
        }
        EXPECT_EQ(k, c.decaySamples);
        EXPECT_EQ(envelope.level, 0.0);
        EXPECT_EQ(envelope.processSample(), 0.0);
    }
}

TEST(AdEnvelope, GateModeHoldsFullLevelUntilRelease)
{
    AdEnvelope envelope = makeEnvelope(44100.0, 0.001, 0.1);
    envelope.startAttack(true);
    // 45 samples is ceil(0.001 x 44100 = 44.1), the whole attack, so the level lands exactly on 1
    // and then holds for a full second while the gate stays on.
    for (int n = 0; n < 45; ++n)
        envelope.processSample();
    EXPECT_EQ(envelope.level, 1.0);
    for (int n = 0; n < 44100; ++n)
        ASSERT_EQ(envelope.processSample(), 1.0);
    EXPECT_EQ(envelope.stage, holdStage);

    envelope.release();
    // A 0.1 s decay is 4410 samples at this rate, so the first sample after release is one step
    // down the decay curve from full level.
    EXPECT_NEAR(envelope.processSample(), 1.0 - shape(1.0 / 4410.0), 1e-12);
}

TEST(AdEnvelope, RetriggerContinuesFromTheCurrentLevel)
{
    const double attackLength = 0.01 * 44100.0;

    // During a decay: a new attack rises from the level reached, not from zero.
    AdEnvelope envelope = makeEnvelope(44100.0, 0.01, 0.05);
    envelope.startAttack(false);
    // At 441 samples the attack is over. The 500 further samples fall well inside the 2205-sample
    // decay, and the range checks below confirm the level is mid-way.
    for (int n = 0; n < 441 + 500; ++n)
        envelope.processSample();
    ASSERT_EQ(envelope.stage, decayStage);
    const double reached = envelope.level;
    ASSERT_GT(reached, 0.1);
    ASSERT_LT(reached, 0.9);
    envelope.startAttack(false);
    for (int n = 1; n <= 100; ++n)
        ASSERT_NEAR(envelope.processSample(), reached + (1.0 - reached) * shape(n / attackLength), 1e-9);

    // During an attack: a new start changes nothing but the mode, so the rise is the uninterrupted one.
    AdEnvelope retriggered = makeEnvelope(44100.0, 0.01, 0.05);
    // The copy is taken before either starts, so both have identical state. The 300 samples stay
    // inside the 441-sample attack, and the retriggers every 50 samples must leave the output
    // bit-identical.
    AdEnvelope untouched = retriggered;
    retriggered.startAttack(true);
    untouched.startAttack(true);
    for (int n = 0; n < 300; ++n)
    {
        if (n % 50 == 0)
            retriggered.startAttack(true);
        ASSERT_EQ(retriggered.processSample(), untouched.processSample());
    }
}

TEST(AdEnvelope, OperationsMoveBetweenStagesAsDesigned)
{
    enum class From
    {
        idle,
        justStarted, // attack begun, no sample yet, level still 0
        gateAttack,
        oneShotAttack,
        hold,
        decay
    };
    enum class Op
    {
        gateStart,
        oneShotStart,
        release,
        reset
    };
    enum class Segment
    {
        kept,    // phase and start level untouched
        restart, // phase 0, start level = the level before the operation
        cleared  // level, start level and phase 0
    };
    struct Case
    {
        const char* name;
        From from;
        Op op;
        std::int32_t stage;
        bool gateOn, oneShot;
        Segment segment;
    };
    // gateOn follows the kind of start, and release clears it. oneShot is set by a one-shot start,
    // cleared by a gated start, and kept by release, as in the "release keeps one-shot" and
    // "release in decay" rows.
    const Case cases[] = {
        {"key down in idle", From::idle, Op::gateStart, attackStage, true, false, Segment::restart},
        {"step in idle", From::idle, Op::oneShotStart, attackStage, false, true, Segment::restart},
        {"release in idle", From::idle, Op::release, idleStage, false, false, Segment::kept},
        {"release before any sample", From::justStarted, Op::release, idleStage, false, false,
         Segment::restart},
        {"step during gate attack", From::gateAttack, Op::oneShotStart, attackStage, false, true,
         Segment::kept},
        {"key during one-shot attack", From::oneShotAttack, Op::gateStart, attackStage, true, false,
         Segment::kept},
        {"release during attack", From::gateAttack, Op::release, decayStage, false, false, Segment::restart},
        {"release keeps one-shot", From::oneShotAttack, Op::release, decayStage, false, true,
         Segment::restart},
        {"key step in hold", From::hold, Op::gateStart, attackStage, true, false, Segment::restart},
        {"one-shot step in hold", From::hold, Op::oneShotStart, attackStage, false, true, Segment::restart},
        {"release in hold", From::hold, Op::release, decayStage, false, false, Segment::restart},
        {"key down in decay", From::decay, Op::gateStart, attackStage, true, false, Segment::restart},
        {"step in decay", From::decay, Op::oneShotStart, attackStage, false, true, Segment::restart},
        {"release in decay", From::decay, Op::release, decayStage, false, true, Segment::restart},
        {"reset in hold", From::hold, Op::reset, idleStage, false, false, Segment::cleared},
        {"reset in decay", From::decay, Op::reset, idleStage, false, false, Segment::cleared},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AdEnvelope envelope = makeEnvelope(44100.0, 0.01, 0.05);
        switch (c.from)
        {
        case From::idle:
            break;
        case From::justStarted:
            envelope.startAttack(true);
            break;
        case From::gateAttack:
        case From::oneShotAttack:
            envelope.startAttack(c.from == From::gateAttack);
            // 100 samples is well short of the 441-sample attack, so the envelope is still rising
            // when the operation is applied.
            for (int n = 0; n < 100; ++n)
                envelope.processSample();
            break;
        case From::hold:
            envelope.startAttack(true);
            // 500 samples passes the 441-sample attack, and with the gate on the envelope sits in
            // hold at full level.
            for (int n = 0; n < 500; ++n)
                envelope.processSample();
            break;
        case From::decay:
            envelope.startAttack(false);
            // One-shot mode goes straight from attack to decay, so 800 samples leaves it about 359
            // samples into a 2205-sample decay.
            for (int n = 0; n < 800; ++n)
                envelope.processSample();
            break;
        }
        // This snapshot is taken before the operation, so the segment checks can compare phase,
        // start level and level against it.
        const AdEnvelope before = envelope;

        switch (c.op)
        {
        case Op::gateStart:
            envelope.startAttack(true);
            break;
        case Op::oneShotStart:
            envelope.startAttack(false);
            break;
        case Op::release:
            envelope.release();
            break;
        case Op::reset:
            envelope.reset();
            break;
        }

        EXPECT_EQ(envelope.stage, c.stage);
        EXPECT_EQ(envelope.gateOn, c.gateOn);
        EXPECT_EQ(envelope.oneShot, c.oneShot);
        switch (c.segment)
        {
        case Segment::kept:
            EXPECT_EQ(envelope.phase, before.phase);
            EXPECT_EQ(envelope.startLevel, before.startLevel);
            EXPECT_EQ(envelope.level, before.level);
            break;
        case Segment::restart:
            EXPECT_EQ(envelope.phase, 0.0);
            EXPECT_EQ(envelope.startLevel, before.level);
            // A level at or below 1e-6 cannot decay; it falls silent at once.
            EXPECT_EQ(envelope.level, c.stage == idleStage ? 0.0 : before.level);
            break;
        case Segment::cleared:
            EXPECT_EQ(envelope.phase, 0.0);
            EXPECT_EQ(envelope.startLevel, 0.0);
            EXPECT_EQ(envelope.level, 0.0);
            break;
        }
    }
}

TEST(AdEnvelope, PrepareReturnsToSilenceAndKeepsTheTimes)
{
    AdEnvelope envelope = makeEnvelope(44100.0, 0.02, 0.4);
    envelope.startAttack(true);
    for (int n = 0; n < 100; ++n)
        envelope.processSample();

    // Called mid-attack at a new rate, prepare must drop straight to silence and idle while
    // keeping the attack and decay times set earlier.
    envelope.prepare(48000.0);
    EXPECT_EQ(envelope.sampleRate, 48000.0);
    EXPECT_EQ(envelope.stage, idleStage);
    EXPECT_EQ(envelope.level, 0.0);
    EXPECT_FALSE(envelope.gateOn);
    EXPECT_FALSE(envelope.oneShot);
    EXPECT_EQ(envelope.attackTime, 0.02);
    EXPECT_EQ(envelope.decayTime, 0.4);
    EXPECT_EQ(envelope.processSample(), 0.0);
}

TEST(AdEnvelope, FastMathsFollowsTheReferenceStageForStage)
{
    // One-shot and gated runs, retriggers and releases at awkward moments: the fast shape may differ
    // only by the rounding of its exponential, and never moves a stage change to another sample.
    AdEnvelope reference = makeEnvelope(48000.0, 0.013, 0.4);
    AdEnvelope fast = reference;
    double worst = 0.0;
    // The periods 7919 and 12007 share no factor with the stage lengths, so starts and releases
    // land at shifting points inside the stages. Odd multiples of 7919 start gated runs, and even
    // ones start one-shot runs. 96000 samples is two seconds at 48000 Hz.
    for (int n = 0; n < 96000; ++n)
    {
        if (n % 7919 == 0)
        {
            const bool gated = (n / 7919) % 2 == 1;
            reference.startAttack(gated);
            fast.startAttack(gated);
        }
        if (n % 12007 == 6000)
        {
            reference.release();
            fast.release();
        }
        reference.processSample();
        fast.processSample<FastMaths>();
        ASSERT_EQ(fast.stage, reference.stage) << n;
        worst = std::max(worst, std::abs(fast.level - reference.level));
    }
    EXPECT_LT(worst, 1.0e-14);
    // The curve is checked at 1001 evenly spaced points, including both ends, within a few units
    // of rounding.
    for (int i = 0; i <= 1000; ++i)
        EXPECT_NEAR(AdEnvelope::curve<FastMaths>(i / 1000.0), AdEnvelope::curve(i / 1000.0), 1.0e-15);
}
