#pragma once

// Eight rhythm generators dividing one grid, and the two eight-step sequencers they advance.
// The grid unit is clockDivider / 4 beats (a sixteenth at 1x); rhythm r fires on every grid tick
// that is a multiple of its division. Free-running, a fractional accumulator counts ticks; locked
// to the host, every tick index and both sequencer counters are derived from the position, so a
// relocation lands on exactly the state that playing through from the start would have reached.

#include "processor/dsp/DivisionRange.h"
#include "processor/dsp/TempoRange.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>

struct ClockTick
{
    std::array<bool, 8> rhythmFired{};
    bool seq1Advanced = false;
    bool seq2Advanced = false;
    bool anyAdvanced = false;
    int seq1StepIndex = 0; // the steps after this sample
    int seq2StepIndex = 0;
};

struct RhythmClock
{
    static constexpr int rhythmCount = 8;
    using Divisions = std::array<int, rhythmCount>;
    using Routing = std::array<bool, rhythmCount>;

    enum Direction
    {
        forward = 0,
        reverse = 1,
        pendulum = 2,
        random = 3
    };

    // Fixed seeds, so a random pattern repeats after every restart and survives a relocation.
    static constexpr std::uint64_t seq1RandomSeed = 0xA341316Cull;
    static constexpr std::uint64_t seq2RandomSeed = 0xC8013EA4ull;

    int clockDivider = 1; // grid unit = clockDivider / 4 beats
    double sampleRate = 44100.0;
    double tickAccumulator = 0.0;
    std::int64_t tickCount = 0;
    bool running = false;
    std::array<std::int64_t, rhythmCount> lastTickIndex{};
    std::array<int, rhythmCount> lastDivision{};
    bool synced = false;
    int seq1StepIndex = 0;
    int seq2StepIndex = 0;
    int seq1Length = 8;
    int seq2Length = 8;
    int seq1Direction = forward;
    int seq2Direction = forward;
    bool seq1Started = false;
    bool seq2Started = false;
    std::int64_t seq1Counter = 0; // the count the next clock of SEQ1 plays
    std::int64_t seq2Counter = 0;

    // The host rate, then a clock at rest and both sequencers at their start.
    void prepare(double rate) noexcept
    {
        sampleRate = rate;
        reset();
    }

    // A new divider changes the grid, so a clock locked to the host rebuilds its counts.
    void setClockDivider(int divider) noexcept
    {
        if (divider == clockDivider)
            return;
        clockDivider = divider;
        synced = false;
    }

    // Both sequencers back to their start, the rhythms left running: the next clock of each plays
    // count 0 again, the step shown now.
    void restartSequencers() noexcept
    {
        seq1Counter = seq2Counter = 0;
        seq1Started = seq2Started = false;
        updateCurrentSteps();
    }

    void reset() noexcept
    {
        tickAccumulator = 0.0;
        tickCount = 0;
        running = false;
        lastTickIndex.fill(0);
        lastDivision.fill(0);
        seq1Counter = 0;
        seq2Counter = 0;
        seq1Started = false;
        seq2Started = false;
        seq1StepIndex = counterToStep(seq1Direction, 0, seq1Length, 0);
        seq2StepIndex = counterToStep(seq2Direction, 0, seq2Length, 1);
        synced = false;
    }

    void setSequencerLengths(int seq1, int seq2) noexcept
    {
        const int a = std::clamp(seq1, 1, 8);
        const int b = std::clamp(seq2, 1, 8);
        const bool changed = a != seq1Length || b != seq2Length;
        seq1Length = a;
        seq2Length = b;
        updateCurrentSteps();
        if (changed)
            synced = false;
    }

    void setSequencerDirections(int seq1, int seq2) noexcept
    {
        const int a = std::clamp(seq1, 0, 3);
        const int b = std::clamp(seq2, 0, 3);
        const bool changed = a != seq1Direction || b != seq2Direction;
        seq1Direction = a;
        seq2Direction = b;
        updateCurrentSteps();
        if (changed)
            synced = false;
    }

    // One sample of the free-running clock. A sequencer advances at most once per sample, however
    // many grid ticks the sample spans.
    ClockTick advanceFreeRunning(bool run, double tempo, const Divisions& divisions, const Routing& toSeq1,
                                 const Routing& toSeq2) noexcept
    {
        ClockTick tick = idleTick();
        if (!run)
        {
            running = false;
            return tick;
        }

        if (!running)
        {
            // Starting plays grid tick 0: every rhythm fires at once, routed or not.
            tickAccumulator = 0.0;
            tickCount = 0;
            running = true;
            tick.rhythmFired.fill(true);
            clockSequencers(anyOf(toSeq1), anyOf(toSeq2), tick);
            return tick;
        }

        tickAccumulator += std::clamp(tempo, TempoRange::minimum, TempoRange::maximum) / 60.0 /
                           (clockDivider * 0.25) / sampleRate;
        if (tickAccumulator < 1.0)
            return tick;

        const std::int64_t ticks =
            std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(tickAccumulator)));
        tickAccumulator -= static_cast<double>(ticks);
        bool clock1 = false;
        bool clock2 = false;
        for (std::int64_t t = 0; t < ticks; ++t)
        {
            ++tickCount;
            for (int r = 0; r < rhythmCount; ++r)
            {
                if (tickCount % DivisionRange::clamp(divisions[r]) == 0)
                {
                    tick.rhythmFired[r] = true;
                    clock1 = clock1 || toSeq1[r];
                    clock2 = clock2 || toSeq2[r];
                }
            }
        }
        clockSequencers(clock1, clock2, tick);
        return tick;
    }

    // One sample locked to the host position. A rhythm fires on the first sample whose position
    // reaches a multiple of its period (1e-10 beats of tolerance), and when the position jumps into
    // another period.
    ClockTick advanceToPpq(double ppq, const Divisions& divisions, const Routing& toSeq1,
                           const Routing& toSeq2) noexcept
    {
        if (!synced)
            syncToPpq(ppq, divisions, toSeq1, toSeq2);

        ClockTick tick = idleTick();
        bool clock1 = false;
        bool clock2 = false;
        for (int r = 0; r < rhythmCount; ++r)
        {
            const int division = DivisionRange::clamp(divisions[r]);
            const double period = clockDivider * 0.25 * division;
            if (division != lastDivision[r])
            {
                // A new division re-bases the rhythm without firing it, unless the position sits
                // exactly on a boundary of the new period.
                lastDivision[r] = division;
                lastTickIndex[r] = static_cast<std::int64_t>(std::floor((ppq - 1e-10) / period));
            }
            const auto index = static_cast<std::int64_t>(std::floor((ppq + 1e-10) / period));
            if (index != lastTickIndex[r])
            {
                lastTickIndex[r] = index;
                tick.rhythmFired[r] = true;
                clock1 = clock1 || toSeq1[r];
                clock2 = clock2 || toSeq2[r];
            }
        }
        clockSequencers(clock1, clock2, tick);
        return tick;
    }

    // Rebuilds tick indexes and both counters as if the clock had played from position 0 with the
    // current divisions, routing, lengths and directions. A boundary lying at ppq is left for the
    // next advanceToPpq at that position to fire.
    void syncToPpq(double ppq, const Divisions& divisions, const Routing& toSeq1,
                   const Routing& toSeq2) noexcept
    {
        const double position = ppq - 1e-9;
        const double unit = clockDivider * 0.25;
        for (int r = 0; r < rhythmCount; ++r)
        {
            const int division = DivisionRange::clamp(divisions[r]);
            lastTickIndex[r] = static_cast<std::int64_t>(std::floor(position / (unit * division)));
            lastDivision[r] = division;
        }

        const auto lastWholeTick = static_cast<std::int64_t>(std::floor(position / unit));
        seq1Counter = countSequencerClocks(lastWholeTick, divisions, toSeq1);
        seq2Counter = countSequencerClocks(lastWholeTick, divisions, toSeq2);
        seq1Started = seq1Counter > 0;
        seq2Started = seq2Counter > 0;
        updateCurrentSteps();
        synced = true;
    }

    // Step index for the count'th clock of a sequencer (0 SEQ1, 1 SEQ2).
    static int counterToStep(int direction, std::int64_t counter, int length, int sequencer) noexcept
    {
        if (length <= 1)
            return 0;
        const std::int64_t n = std::min(length, 8);
        const std::int64_t c = std::max<std::int64_t>(counter, 0);
        switch (direction)
        {
        case forward:
            return static_cast<int>(c % n);
        case reverse:
            return static_cast<int>(n - 1 - c % n);
        case pendulum:
        {
            // The end steps are not repeated: 0 1 2 3 2 1 0 1 ... for length 4.
            const std::int64_t cycle = 2 * n - 2;
            const std::int64_t k = c % cycle;
            return static_cast<int>(k < n ? k : cycle - k);
        }
        case random:
        {
            // A stateless SplitMix64 hash of seed and count: the same count always gives the same step.
            std::uint64_t z = static_cast<std::uint64_t>(c) +
                              (sequencer == 1 ? seq2RandomSeed : seq1RandomSeed) + 0x9E3779B97F4A7C15ull;
            z ^= z >> 30;
            z *= 0xBF58476D1CE4E5B9ull;
            z ^= z >> 27;
            z *= 0x94D049BB133111EBull;
            z ^= z >> 31;
            return static_cast<int>(z % static_cast<std::uint64_t>(n));
        }
        default:
            return 0;
        }
    }

    // The current step is the step of the last clock played.
    void updateCurrentSteps() noexcept
    {
        seq1StepIndex =
            counterToStep(seq1Direction, lastPlayedCount(seq1Started, seq1Counter), seq1Length, 0);
        seq2StepIndex =
            counterToStep(seq2Direction, lastPlayedCount(seq2Started, seq2Counter), seq2Length, 1);
    }

    // The first clock after a reset plays count 0: step 1 forward, the last step in reverse.
    void clockSequencers(bool clockSeq1, bool clockSeq2, ClockTick& tick) noexcept
    {
        if (clockSeq1)
        {
            const std::int64_t count = seq1Started ? seq1Counter : 0;
            seq1Started = true;
            seq1Counter = count + 1;
            seq1StepIndex = counterToStep(seq1Direction, count, seq1Length, 0);
            tick.seq1Advanced = true;
            tick.seq1StepIndex = seq1StepIndex;
        }
        if (clockSeq2)
        {
            const std::int64_t count = seq2Started ? seq2Counter : 0;
            seq2Started = true;
            seq2Counter = count + 1;
            seq2StepIndex = counterToStep(seq2Direction, count, seq2Length, 1);
            tick.seq2Advanced = true;
            tick.seq2StepIndex = seq2StepIndex;
        }
        tick.anyAdvanced = tick.seq1Advanced || tick.seq2Advanced;
    }

    // Number of grid ticks in 0..n (tick 0 included) on which at least one routed rhythm fires, by
    // inclusion-exclusion over the subsets of routed rhythms. The least common multiple of any
    // divisions 1..16 is at most 720720, so nothing overflows.
    static std::int64_t countSequencerClocks(std::int64_t lastTick, const Divisions& divisions,
                                             const Routing& routing) noexcept
    {
        if (lastTick < 0)
            return 0;

        unsigned routedMask = 0;
        for (int r = 0; r < rhythmCount; ++r)
            if (routing[r])
                routedMask |= 1u << r;

        std::int64_t total = 0;
        for (unsigned subset = 1; subset < (1u << rhythmCount); ++subset)
        {
            if ((subset & ~routedMask) != 0)
                continue;
            std::int64_t period = 1;
            int members = 0;
            for (int r = 0; r < rhythmCount; ++r)
            {
                if ((subset & (1u << r)) != 0)
                {
                    period = std::lcm(period, static_cast<std::int64_t>(DivisionRange::clamp(divisions[r])));
                    ++members;
                }
            }
            const std::int64_t multiples = lastTick / period + 1;
            total += (members % 2 == 1) ? multiples : -multiples;
        }
        return std::max<std::int64_t>(total, 0);
    }

private:
    static std::int64_t lastPlayedCount(bool started, std::int64_t counter) noexcept
    {
        return started && counter > 0 ? counter - 1 : 0;
    }

    static bool anyOf(const Routing& routing) noexcept
    {
        return std::any_of(routing.begin(), routing.end(), [](bool routed) { return routed; });
    }

    ClockTick idleTick() const noexcept
    {
        ClockTick tick;
        tick.seq1StepIndex = seq1StepIndex;
        tick.seq2StepIndex = seq2StepIndex;
        return tick;
    }
};
