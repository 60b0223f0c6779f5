#pragma once

#include "processor/dsp/Maths.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Attack-decay envelope. Started by a held key it rises to full level, holds while the key is held and
// decays on release; started in one-shot mode (a sequencer step with no key held) it runs its attack
// and then its decay at once. Both segments use the same fast-rising exponential shape.
struct AdEnvelope
{
    static constexpr std::int32_t idleStage = 0;
    static constexpr std::int32_t attackStage = 1;
    static constexpr std::int32_t holdStage = 2;
    static constexpr std::int32_t decayStage = 3;

    // The time ranges of the knobs and of the patch bay's time routes, in seconds.
    static constexpr double minimumAttackTime = 0.001;
    static constexpr double minimumDecayTime = 0.005;
    static constexpr double maximumTime = 10.0;

    double sampleRate = 44100.0;
    double attackTime = 0.005; // seconds
    double decayTime = 0.3;    // seconds
    double level = 0.0;
    double startLevel = 0.0; // level at which the current attack or decay began
    double phase = 0.0;      // progress 0..1 through the current attack or decay
    bool gateOn = false;     // after the attack, hold full level while set
    bool oneShot = false;    // after the attack, decay at once
    std::int32_t stage = idleStage;

    void prepare(double rate) noexcept
    {
        sampleRate = rate;
        reset();
    }

    void setTimes(double attack, double decay) noexcept
    {
        attackTime = std::clamp(attack, minimumAttackTime, maximumTime);
        decayTime = std::clamp(decay, minimumDecayTime, maximumTime);
    }

    // An envelope already in its attack only changes mode; from any other stage a new attack rises
    // from the present level, so a re-trigger never clicks down to zero.
    void startAttack(bool gateMode) noexcept
    {
        gateOn = gateMode;
        oneShot = !gateMode;
        if (stage != attackStage)
        {
            startLevel = level;
            phase = 0.0;
            stage = attackStage;
        }
    }

    void release() noexcept
    {
        gateOn = false;
        if (stage != idleStage)
            startDecay();
    }

    void startDecay() noexcept
    {
        startLevel = level;
        phase = 0.0;
        if (level <= 1.0e-6)
        {
            level = 0.0;
            stage = idleStage;
        }
        else
        {
            stage = decayStage;
        }
    }

    void reset() noexcept
    {
        stage = idleStage;
        level = 0.0;
        startLevel = 0.0;
        phase = 0.0;
        gateOn = false;
        oneShot = false;
    }

    // 0 to 1, rising fast and flattening: 0.3358 at 0.1, 0.6439 at 0.25, 0.8808 at 0.5.
    template <typename Maths = ReferenceMaths>
    static double curve(double x) noexcept
    {
        const double clamped = std::clamp(x, 0.0, 1.0);
        return (1.0 - Maths::exp(-4.0 * clamped)) / (1.0 - std::exp(-4.0));
    }

    // Advances one sample and returns the new level. Every stage lasts at least one sample.
    template <typename Maths = ReferenceMaths>
    double processSample() noexcept
    {
        switch (stage)
        {
        case idleStage:
            level = 0.0;
            break;
        case attackStage:
            phase += 1.0 / std::max(attackTime * sampleRate, 1.0);
            if (phase >= 1.0)
            {
                // The last attack sample is exactly full level; a decay starts from it next sample.
                level = 1.0;
                if (oneShot || !gateOn)
                    startDecay();
                else
                    stage = holdStage;
            }
            else
            {
                level = startLevel + (1.0 - startLevel) * curve<Maths>(phase);
            }
            break;
        case holdStage:
            level = 1.0;
            if (!gateOn)
                startDecay();
            break;
        case decayStage:
            phase += 1.0 / std::max(decayTime * sampleRate, 1.0);
            if (phase >= 1.0)
            {
                stage = idleStage;
                level = 0.0;
            }
            else
            {
                level = startLevel * (1.0 - curve<Maths>(phase));
            }
            break;
        default:
            break;
        }
        level = std::clamp(level, 0.0, 1.0);
        return level;
    }
};
