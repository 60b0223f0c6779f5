#include "processor/dsp/RhythmClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{

using Divisions = RhythmClock::Divisions;
using Routing = RhythmClock::Routing;

// The sequencer directions in the order of the direction choices.
namespace Direction
{
constexpr int forward = 0, reverse = 1, pendulum = 2, random = 3;
} // namespace Direction

RhythmClock makeClock(int divider, int length1, int length2, int direction1, int direction2)
{
    RhythmClock clock;
    clock.clockDivider = divider;
    clock.setSequencerLengths(length1, length2);
    clock.setSequencerDirections(direction1, direction2);
    clock.reset();
    return clock;
}

// Grid ticks in 0..lastTick on which at least one routed rhythm fires, counted one by one.
std::int64_t bruteForceClocks(std::int64_t lastTick, const Divisions& divisions, const Routing& routing)
{
    std::int64_t clocks = 0;
    for (std::int64_t t = 0; t <= lastTick; ++t)
    {
        bool fires = false;
        for (int r = 0; r < 8; ++r)
            fires = fires || (routing[r] && t % divisions[r] == 0);
        clocks += fires ? 1 : 0;
    }
    return clocks;
}

// The textbook SplitMix64 generator, checked below against its published first outputs.
std::uint64_t splitMix64Next(std::uint64_t& state)
{
    state += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void expectSameClockState(const RhythmClock& relocked, const RhythmClock& played, const std::string& where)
{
    SCOPED_TRACE(where);
    EXPECT_EQ(relocked.lastTickIndex, played.lastTickIndex);
    EXPECT_EQ(relocked.lastDivision, played.lastDivision);
    EXPECT_EQ(relocked.seq1Counter, played.seq1Counter);
    EXPECT_EQ(relocked.seq2Counter, played.seq2Counter);
    EXPECT_EQ(relocked.seq1Started, played.seq1Started);
    EXPECT_EQ(relocked.seq2Started, played.seq2Started);
    EXPECT_EQ(relocked.seq1StepIndex, played.seq1StepIndex);
    EXPECT_EQ(relocked.seq2StepIndex, played.seq2StepIndex);
}

void expectSameTick(const ClockTick& a, const ClockTick& b, const std::string& where)
{
    SCOPED_TRACE(where);
    EXPECT_EQ(a.rhythmFired, b.rhythmFired);
    EXPECT_EQ(a.seq1Advanced, b.seq1Advanced);
    EXPECT_EQ(a.seq2Advanced, b.seq2Advanced);
    EXPECT_EQ(a.anyAdvanced, b.anyAdvanced);
    EXPECT_EQ(a.seq1StepIndex, b.seq1StepIndex);
    EXPECT_EQ(a.seq2StepIndex, b.seq2StepIndex);
}

} // namespace

// The lock to the host rests on this: relocating anywhere on the timeline gives exactly the state
// that playing from position 0 would have reached there.
TEST(RhythmClock, RelockAnywhereMatchesPlayingThroughFromZero)
{
    std::mt19937_64 rng(0x5EC0C10Cull);
    auto uniformInt = [&rng](int low, int high)
    { return std::uniform_int_distribution<int>(low, high)(rng); };
    auto uniformReal = [&rng](double low, double high)
    { return std::uniform_real_distribution<double>(low, high)(rng); };
    constexpr int dividers[] = {1, 2, 4, 8};
    constexpr int gridTicksPlayed = 40;
    constexpr int locksPerCase = 24;

    for (int testCase = 0; testCase < 300; ++testCase)
    {
        const int divider = dividers[uniformInt(0, 3)];
        const double unit = divider * 0.25;
        Divisions divisions{};
        Routing toSeq1{};
        Routing toSeq2{};
        for (int r = 0; r < 8; ++r)
        {
            divisions[r] = uniformInt(1, 16);
            toSeq1[r] = uniformInt(0, 2) == 0;
            toSeq2[r] = uniformInt(0, 2) == 0;
        }

        // One sample spans less than a grid tick. Even cases put whole numbers of samples in a tick,
        // so locks land on grid positions (exactly when the count is a power of two).
        const bool gridOnSamples = testCase % 2 == 0;
        const double samplesPerTick =
            gridOnSamples ? static_cast<double>(uniformInt(2, 8)) : uniformReal(1.05, 9.0);
        const double tempo = uniformReal(20.0, 3000.0);
        const double sampleRate = tempo / 60.0 / unit * samplesPerTick;
        const double ppqPerSample = tempo / 60.0 / sampleRate;
        const int sampleCount = static_cast<int>(gridTicksPlayed * samplesPerTick);

        const int length1 = uniformInt(1, 8);
        const int length2 = uniformInt(1, 8);
        const int direction1 = uniformInt(0, 3);
        const int direction2 = uniformInt(0, 3);

        std::vector<bool> lockHere(static_cast<std::size_t>(sampleCount), false);
        for (int k = 0; k < locksPerCase; ++k)
            lockHere[static_cast<std::size_t>(uniformInt(0, sampleCount - 1))] = true;
        if (gridOnSamples)
            lockHere[static_cast<std::size_t>(samplesPerTick) * 7] = true; // on grid tick 7

        RhythmClock played = makeClock(divider, length1, length2, direction1, direction2);
        for (int i = 0; i < sampleCount; ++i)
        {
            const double ppq = i * ppqPerSample;
            const ClockTick playedTick = played.advanceToPpq(ppq, divisions, toSeq1, toSeq2);
            if (!lockHere[static_cast<std::size_t>(i)])
                continue;

            const std::string where = "case " + std::to_string(testCase) + ", sample " + std::to_string(i);

            // A relock from somewhere else on the timeline.
            RhythmClock relocked = makeClock(divider, length1, length2, direction1, direction2);
            relocked.advanceToPpq(uniformReal(0.0, 64.0), divisions, toSeq1, toSeq2);
            relocked.syncToPpq(ppq, divisions, toSeq1, toSeq2);
            const ClockTick relockedTick = relocked.advanceToPpq(ppq, divisions, toSeq1, toSeq2);
            expectSameClockState(relocked, played, where);
            // With whole samples per tick every boundary falls on a sample, so the relocked sample
            // also fires what playing through fires there. Otherwise a boundary passed since the
            // previous sample is already counted by the relock and does not fire again.
            if (gridOnSamples)
                expectSameTick(relockedTick, playedTick, where);

            // Both against ticks counted one by one: grid ticks reached by this sample.
            SCOPED_TRACE(where);
            const auto reached = static_cast<std::int64_t>(std::floor((ppq + 1e-10) / unit));
            EXPECT_EQ(played.seq1Counter, bruteForceClocks(reached, divisions, toSeq1));
            EXPECT_EQ(played.seq2Counter, bruteForceClocks(reached, divisions, toSeq2));
            for (int r = 0; r < 8; ++r)
                EXPECT_EQ(played.lastTickIndex[r], reached / divisions[r]) << "rhythm " << r;
        }
    }
}

TEST(RhythmClock, CountSequencerClocksMatchesCountingTicks)
{
    std::mt19937 rng(1234);
    for (int testCase = 0; testCase < 200; ++testCase)
    {
        Divisions divisions{};
        Routing routing{};
        for (int r = 0; r < 8; ++r)
        {
            divisions[r] = std::uniform_int_distribution<int>(1, 16)(rng);
            routing[r] = (rng() & 1u) != 0;
        }
        const std::int64_t lastTick = std::uniform_int_distribution<int>(-3, 800)(rng);
        EXPECT_EQ(RhythmClock::countSequencerClocks(lastTick, divisions, routing),
                  bruteForceClocks(lastTick, divisions, routing))
            << "case " << testCase;
    }
}

// Divisions 2 and 3 routed to SEQ1; the other rhythms are unrouted and never divide the ticks used.
TEST(RhythmClock, LockingToAPositionRebuildsTheCounters)
{
    const Divisions divisions{2, 3, 16, 16, 16, 16, 16, 16};
    const Routing toSeq1{true, true, false, false, false, false, false, false};
    const Routing toSeq2{};
    const Routing none{};
    const Routing firstTwo{true, true, false, false, false, false, false, false};
    const Routing all{true, true, true, true, true, true, true, true};

    struct Lock
    {
        const char* name;
        int divider;
        double ppq;
        std::int64_t counterAfterSync; // clocks on the grid ticks before the position
        bool startedAfterSync;
        int stepAfterSync;
        Routing fired;
        std::int64_t counterAfterAdvance;
        int stepAfterAdvance;
    };
    // At ppq 1.5 on the 1x grid (tick 6) ticks 0, 2, 3, 4 have fired: (2 + 1) + (1 + 1) - (0 + 1) = 4.
    const Lock locks[] = {
        {"tick 6 on the 1x grid", 1, 1.5, 4, true, 3, firstTwo, 5, 4},
        {"tick 6 on the /2 grid", 2, 3.0, 4, true, 3, firstTwo, 5, 4},
        {"between ticks 5 and 6", 1, 1.4, 4, true, 3, none, 4, 3},
        {"position 0", 1, 0.0, 0, false, 0, all, 1, 0},
    };

    for (const auto& lock : locks)
    {
        SCOPED_TRACE(lock.name);
        RhythmClock clock = makeClock(lock.divider, 8, 8, Direction::forward, Direction::forward);
        clock.syncToPpq(lock.ppq, divisions, toSeq1, toSeq2);
        EXPECT_TRUE(clock.synced);
        EXPECT_EQ(clock.seq1Counter, lock.counterAfterSync);
        EXPECT_EQ(clock.seq1Started, lock.startedAfterSync);
        EXPECT_EQ(clock.seq1StepIndex, lock.stepAfterSync);
        EXPECT_EQ(clock.seq2Counter, 0);
        EXPECT_FALSE(clock.seq2Started);

        const ClockTick tick = clock.advanceToPpq(lock.ppq, divisions, toSeq1, toSeq2);
        EXPECT_EQ(tick.rhythmFired, lock.fired);
        const bool advanced = lock.counterAfterAdvance != lock.counterAfterSync;
        EXPECT_EQ(tick.seq1Advanced, advanced);
        EXPECT_FALSE(tick.seq2Advanced); // nothing is routed to SEQ2
        EXPECT_EQ(tick.anyAdvanced, advanced);
        EXPECT_EQ(tick.seq1StepIndex, lock.stepAfterAdvance);
        EXPECT_EQ(clock.seq1Counter, lock.counterAfterAdvance);
    }
}

// The order each direction plays, from the step a reset shows through the next clocks.
TEST(RhythmClock, DirectionsPlayTheirOrderFromAReset)
{
    struct Order
    {
        int direction;
        int length;
        std::vector<int> steps; // the step after the reset, then after each clock
    };
    const Order orders[] = {
        {Direction::forward, 4, {0, 0, 1, 2, 3, 0, 1, 2, 3, 0}},
        {Direction::reverse, 4, {3, 3, 2, 1, 0, 3, 2, 1, 0, 3}},
        {Direction::reverse, 8, {7, 7, 6, 5, 4, 3, 2, 1, 0, 7}},
        {Direction::pendulum, 4, {0, 0, 1, 2, 3, 2, 1, 0, 1, 2}},
        {Direction::pendulum, 8, {0, 0, 1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 0, 1}},
        {Direction::pendulum, 2, {0, 0, 1, 0, 1, 0}},
        {Direction::forward, 1, {0, 0, 0, 0}},
        {Direction::reverse, 1, {0, 0, 0, 0}},
        {Direction::pendulum, 1, {0, 0, 0, 0}},
        {Direction::random, 1, {0, 0, 0, 0}},
    };

    for (const auto& order : orders)
    {
        SCOPED_TRACE("direction " + std::to_string(order.direction) + ", length " +
                     std::to_string(order.length));
        RhythmClock clock = makeClock(1, order.length, order.length, order.direction, order.direction);
        EXPECT_EQ(clock.seq1StepIndex, order.steps[0]);
        EXPECT_EQ(clock.seq2StepIndex, order.steps[0]);
        for (std::size_t k = 1; k < order.steps.size(); ++k)
        {
            ClockTick tick;
            clock.clockSequencers(true, false, tick);
            EXPECT_TRUE(tick.seq1Advanced);
            EXPECT_FALSE(tick.seq2Advanced);
            EXPECT_EQ(tick.seq1StepIndex, order.steps[k]) << "clock " << k;
            EXPECT_EQ(clock.seq1StepIndex, order.steps[k]);
        }
    }

    // Counts and lengths out of range.
    EXPECT_EQ(RhythmClock::counterToStep(Direction::forward, -5, 4, 0), 0);
    EXPECT_EQ(RhythmClock::counterToStep(Direction::reverse, -5, 4, 0), 3);
    EXPECT_EQ(RhythmClock::counterToStep(Direction::forward, 9, 12, 0), 1); // length counts as 8
    EXPECT_EQ(RhythmClock::counterToStep(Direction::forward, 3, 0, 0), 0);
    EXPECT_EQ(RhythmClock::counterToStep(7, 3, 8, 0), 0);
}

TEST(RhythmClock, RandomStepsAreAFixedHashOfTheCount)
{
    // The reference generator is the published SplitMix64 (seed 1234567).
    std::uint64_t state = 1234567;
    ASSERT_EQ(splitMix64Next(state), 6457827717110365317ull);
    ASSERT_EQ(splitMix64Next(state), 3203168211198807973ull);

    // The step for count c is the first output of a SplitMix64 seeded with the sequencer's seed + c.
    for (int length = 2; length <= 8; ++length)
    {
        for (std::int64_t count = 0; count < 200; ++count)
        {
            std::uint64_t seq1State = 0xA341316Cull + static_cast<std::uint64_t>(count);
            std::uint64_t seq2State = 0xC8013EA4ull + static_cast<std::uint64_t>(count);
            EXPECT_EQ(RhythmClock::counterToStep(Direction::random, count, length, 0),
                      static_cast<int>(splitMix64Next(seq1State) % static_cast<std::uint64_t>(length)));
            EXPECT_EQ(RhythmClock::counterToStep(Direction::random, count, length, 1),
                      static_cast<int>(splitMix64Next(seq2State) % static_cast<std::uint64_t>(length)));
        }
    }

    // Played through the clock, a reset brings back the same pattern.
    RhythmClock clock = makeClock(1, 8, 8, Direction::random, Direction::random);
    auto play = [&clock]()
    {
        std::vector<int> steps;
        for (int k = 0; k < 64; ++k)
        {
            ClockTick tick;
            clock.clockSequencers(true, true, tick);
            steps.push_back(tick.seq1StepIndex);
            steps.push_back(tick.seq2StepIndex);
        }
        return steps;
    };
    const std::vector<int> first = play();
    clock.reset();
    EXPECT_EQ(play(), first);
}

// A division change while locked re-bases the rhythm: it fires at once only on a boundary of the
// new period, otherwise at the next one.
TEST(RhythmClock, DivisionChangeWhileLockedFiresOnlyOnABoundary)
{
    struct Change
    {
        int from;
        int to;
        double changeAt; // beats, on the 1x grid
        bool firesAtChange;
        double nextFireAt; // beats, the first firing after the change sample
    };
    const Change changes[] = {
        {4, 2, 0.375, false, 0.5}, // new period 0.5 beats
        {4, 2, 0.5, true, 1.0},     {4, 2, 0.75, false, 1.0},
        {2, 3, 0.625, false, 0.75}, // new period 0.75 beats
        {2, 3, 0.75, true, 1.5},
    };
    constexpr double step = 1.0 / 64.0; // exact sample positions

    for (const auto& change : changes)
    {
        SCOPED_TRACE("from " + std::to_string(change.from) + " to " + std::to_string(change.to) + " at " +
                     std::to_string(change.changeAt));
        Divisions divisions{change.from, 16, 16, 16, 16, 16, 16, 16};
        const Routing toSeq1{true, false, false, false, false, false, false, false};
        const Routing toSeq2{};
        RhythmClock clock = makeClock(1, 8, 8, Direction::forward, Direction::forward);

        double ppq = 0.0;
        for (; ppq < change.changeAt; ppq += step)
            clock.advanceToPpq(ppq, divisions, toSeq1, toSeq2);
        const std::int64_t countBefore = clock.seq1Counter;

        divisions[0] = change.to;
        const ClockTick atChange = clock.advanceToPpq(ppq, divisions, toSeq1, toSeq2);
        EXPECT_EQ(atChange.rhythmFired[0], change.firesAtChange);
        EXPECT_EQ(atChange.seq1Advanced, change.firesAtChange);
        EXPECT_EQ(clock.seq1Counter, countBefore + (change.firesAtChange ? 1 : 0));

        double firedAt = -1.0;
        for (ppq += step; ppq < 4.0 && firedAt < 0.0; ppq += step)
            if (clock.advanceToPpq(ppq, divisions, toSeq1, toSeq2).rhythmFired[0])
                firedAt = ppq;
        EXPECT_DOUBLE_EQ(firedAt, change.nextFireAt);
        EXPECT_TRUE(clock.synced); // a division change never drops the lock
    }
}

// Free-running with more than one grid tick per sample (3000 BPM at 1x is 200 ticks a second):
// every rhythm dividing any of the sample's ticks fires, and each sequencer advances once.
TEST(RhythmClock, FreeRunningFiresEveryTickButAdvancesOncePerSample)
{
    struct Run
    {
        double tempo;
        double sampleRate;
        int divider;
        double ticksPerSample; // exact in binary, so tick positions are exact
    };
    const Run runs[] = {
        {3000.0, 50.0, 1, 4.0},      {3000.0, 80.0, 1, 2.5},
        {3000.0, 160.0, 1, 1.25},    {5000.0, 80.0, 1, 2.5}, // above 3000 counts as 3000
        {3000.0, 128.0, 2, 0.78125},                         // slower than one tick per sample
    };
    const Divisions divisions{3, 5, 7, 8, 11, 13, 16, 6};
    const Routing toSeq1{true, false, true, false, false, false, false, false};
    const Routing toSeq2{false, false, false, false, false, true, true, false};

    for (const auto& run : runs)
    {
        SCOPED_TRACE("tempo " + std::to_string(run.tempo) + ", rate " + std::to_string(run.sampleRate));
        RhythmClock clock = makeClock(run.divider, 8, 8, Direction::forward, Direction::forward);
        clock.sampleRate = run.sampleRate;

        // The start plays tick 0: every rhythm fires.
        const ClockTick start = clock.advanceFreeRunning(true, run.tempo, divisions, toSeq1, toSeq2);
        EXPECT_EQ(start.rhythmFired, (Routing{true, true, true, true, true, true, true, true}));
        EXPECT_TRUE(start.seq1Advanced && start.seq2Advanced);
        std::int64_t expected1 = 1;
        std::int64_t expected2 = 1;

        for (int s = 1; s <= 200; ++s)
        {
            const auto firstTick = static_cast<std::int64_t>(std::floor((s - 1) * run.ticksPerSample)) + 1;
            const auto lastTick = static_cast<std::int64_t>(std::floor(s * run.ticksPerSample));
            Routing fired{};
            for (std::int64_t t = firstTick; t <= lastTick; ++t)
                for (int r = 0; r < 8; ++r)
                    fired[r] = fired[r] || t % divisions[r] == 0;
            bool clock1 = false;
            bool clock2 = false;
            for (int r = 0; r < 8; ++r)
            {
                clock1 = clock1 || (fired[r] && toSeq1[r]);
                clock2 = clock2 || (fired[r] && toSeq2[r]);
            }
            expected1 += clock1 ? 1 : 0;
            expected2 += clock2 ? 1 : 0;

            const ClockTick tick = clock.advanceFreeRunning(true, run.tempo, divisions, toSeq1, toSeq2);
            ASSERT_EQ(tick.rhythmFired, fired) << "sample " << s;
            EXPECT_EQ(tick.seq1Advanced, clock1);
            EXPECT_EQ(tick.seq2Advanced, clock2);
            EXPECT_EQ(clock.tickCount, lastTick);
            EXPECT_EQ(clock.seq1Counter, expected1);
            EXPECT_EQ(clock.seq2Counter, expected2);
        }
    }
}

TEST(RhythmClock, FreeRunningTempoBelowTwentyCountsAsTwenty)
{
    const Divisions divisions{1, 2, 3, 4, 5, 6, 7, 8};
    const Routing toSeq1{true, false, false, false, false, false, false, false};
    const Routing toSeq2{};
    RhythmClock slow = makeClock(1, 8, 8, Direction::forward, Direction::forward);
    RhythmClock twenty = slow;
    slow.sampleRate = twenty.sampleRate = 3.0;
    for (int s = 0; s < 100; ++s)
    {
        const ClockTick a = slow.advanceFreeRunning(true, 5.0, divisions, toSeq1, toSeq2);
        const ClockTick b = twenty.advanceFreeRunning(true, 20.0, divisions, toSeq1, toSeq2);
        expectSameTick(a, b, "sample " + std::to_string(s));
    }
    EXPECT_EQ(slow.tickCount, twenty.tickCount);
    EXPECT_GT(slow.tickCount, 30); // 20 BPM at 1x: 4/3 ticks a second, for 33 seconds
}

// A stop and restart without a reset restarts the grid at tick 0 but continues the sequencers.
TEST(RhythmClock, FreeRunningRestartKeepsTheSequencerCounters)
{
    const Divisions divisions{4, 16, 16, 16, 16, 16, 16, 16};
    const Routing toSeq1{true, false, false, false, false, false, false, false};
    const Routing toSeq2{};
    RhythmClock clock = makeClock(1, 8, 8, Direction::forward, Direction::forward);
    clock.sampleRate = 100.0; // 120 BPM at 1x: 8 ticks a second, a tick every 12.5 samples

    for (int s = 0; s < 200; ++s)
        clock.advanceFreeRunning(true, 120.0, divisions, toSeq1, toSeq2);
    const std::int64_t countBeforeStop = clock.seq1Counter;
    EXPECT_EQ(countBeforeStop, 1 + clock.tickCount / 4);

    const ClockTick stopped = clock.advanceFreeRunning(false, 120.0, divisions, toSeq1, toSeq2);
    EXPECT_FALSE(stopped.anyAdvanced);
    EXPECT_FALSE(clock.running);

    const ClockTick restart = clock.advanceFreeRunning(true, 120.0, divisions, toSeq1, toSeq2);
    EXPECT_EQ(clock.tickCount, 0);
    EXPECT_TRUE(restart.rhythmFired[7]); // unrouted, fires anyway on tick 0
    EXPECT_TRUE(restart.seq1Advanced);
    EXPECT_EQ(restart.seq1StepIndex, static_cast<int>(countBeforeStop % 8));
    EXPECT_EQ(clock.seq1Counter, countBeforeStop + 1);
}

TEST(RhythmClock, SettersClampAndDropTheLockOnlyOnAChange)
{
    const Divisions divisions{1, 1, 1, 1, 1, 1, 1, 1};
    const Routing toSeq1{true, false, false, false, false, false, false, false};
    const Routing toSeq2{};
    RhythmClock clock = makeClock(1, 8, 8, Direction::forward, Direction::forward);
    clock.syncToPpq(1.5, divisions, toSeq1, toSeq2); // ticks 0..5 played: counter 6
    ASSERT_EQ(clock.seq1Counter, 6);
    ASSERT_EQ(clock.seq1StepIndex, 5);

    clock.setSequencerLengths(8, 8);
    clock.setSequencerDirections(0, 0);
    EXPECT_TRUE(clock.synced);

    clock.setSequencerLengths(4, 12);
    EXPECT_FALSE(clock.synced);
    EXPECT_EQ(clock.seq1Length, 4);
    EXPECT_EQ(clock.seq2Length, 8);
    EXPECT_EQ(clock.seq1StepIndex, 1); // the last count played, 5, on four steps

    clock.synced = true;
    clock.setSequencerDirections(-1, 5); // clamp to forward (unchanged) and random (a change)
    EXPECT_FALSE(clock.synced);
    EXPECT_EQ(clock.seq1Direction, Direction::forward);
    EXPECT_EQ(clock.seq2Direction, Direction::random);
    clock.synced = true;
    clock.setSequencerDirections(Direction::forward, Direction::random);
    EXPECT_TRUE(clock.synced);
    clock.setSequencerDirections(Direction::reverse, Direction::random);
    EXPECT_FALSE(clock.synced);
    EXPECT_EQ(clock.seq1StepIndex, 2); // count 5 backwards on four steps

    clock.setSequencerLengths(0, 3);
    EXPECT_EQ(clock.seq1Length, 1);
    EXPECT_EQ(clock.seq1StepIndex, 0);
}
