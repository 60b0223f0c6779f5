#pragma once

// One analogue-style oscillator: a main oscillator and two sub-oscillators at the main frequency
// divided by 1..16. Each output is band-limited with PolyBLEP, coloured with fixed sines, shaped by
// a brightness-dependent tone stage and an asymmetric saturator, and freed of DC. A slow random
// pitch drift, a tiny per-sample pitch jitter and a gain wobble renewed once per main cycle keep it
// from sounding static. All randomness comes from one xorshift32 generator, so an instance's
// output depends only on its seed, its sample rate and the calls it receives.
//
// Everything runs in double precision at the host rate; only the three outputs are floats. The
// per-sample functions take a maths policy (processor/dsp/Maths.h): the reference form by default,
// FastMaths in the instrument.

#include "processor/dsp/DivisionRange.h"
#include "processor/dsp/Maths.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

// Filter and saturator memory of one output (main, SUB1 or SUB2).
struct VcoToneState
{
    // The 260 Hz, 1450 Hz and 17500 Hz one-pole low-passes of the tone stage.
    std::array<double, 3> lowpass{};
    // The saturator's previous output, which is the DC blocker's previous input.
    double dcInput = 0.0;
    double dcOutput = 0.0;
};

// One output sample of the three signals, mixed by the caller with their own levels.
struct VcoOutput
{
    float main = 0.0f;
    float sub1 = 0.0f;
    float sub2 = 0.0f;
};

struct VcoCore
{
    // Waveform modes; the saw is also what any other value plays.
    static constexpr std::int32_t waveSquare = 0;
    static constexpr std::int32_t wavePulseSubSaw = 1;
    static constexpr std::int32_t waveSaw = 2;

    static constexpr double minFrequency = 1.0;
    static constexpr double maxFrequency = 20000.0;

    // At least 2.2 samples per cycle, so the PolyBLEP regions of two edges never overlap.
    static constexpr double maxIncrement = 0.45;

    static constexpr double twoPi = 6.283185307179586476925286766559;

    // Pulse widths: a full PWM offset swings the width by 0.36 about 0.5 (0.14 to 0.86); unmodulated,
    // pulse mode follows SUB1's saw by 0.18 (0.32 to 0.68). Both clamp their input to [-1, 1] first,
    // so no input reaches the safety bounds after them. pulseWave itself keeps every edge at least
    // 0.05 from the cycle's ends.
    static constexpr double pwmDepth = 0.36;
    static constexpr double pwmSafetyLowest = 0.08, pwmSafetyHighest = 0.92;
    static constexpr double sub1FollowDepth = 0.18;
    static constexpr double sub1FollowSafetyLowest = 0.14, sub1FollowSafetyHighest = 0.86;
    static constexpr double edgeLowest = 0.05, edgeHighest = 0.95;

    // The saturator: a quadratic bend, x + 0.03 (x^2 - c) with c just short of one third, pushed 2 %
    // harder on the positive side, into tanh(1.46 x) normalised by tanh(1.46).
    static constexpr double saturatorBend = 0.03;
    static constexpr double saturatorBendCentre = 0.333333333333;
    static constexpr double saturatorDrive = 1.46;
    static constexpr double positiveAsymmetry = 1.02, negativeAsymmetry = 0.98;
    static constexpr double tanhOfSaturatorDrive = 0.8976525981658167; // tanh(1.46)

    // 1 / divider, so the fast form multiplies where the reference divides (index 0 is unused).
    static constexpr double dividerReciprocal[DivisionRange::maximum + 1] = {
        0.0,        1.0,        1.0 / 2.0,  1.0 / 3.0,  1.0 / 4.0,  1.0 / 5.0,
        1.0 / 6.0,  1.0 / 7.0,  1.0 / 8.0,  1.0 / 9.0,  1.0 / 10.0, 1.0 / 11.0,
        1.0 / 12.0, 1.0 / 13.0, 1.0 / 14.0, 1.0 / 15.0, 1.0 / 16.0};

    double sampleRate = 44100.0;
    double frequency = 440.0;
    double mainPhase = 0.0;
    double sub1Phase = 0.0;
    double sub2Phase = 0.0;
    std::int32_t waveform = waveSaw;
    std::uint32_t rngState = 0xA341316Cu;
    double drift = 0.0;
    double driftTarget = 0.0;
    double driftCoefficient = 0.001;
    std::int32_t driftCountdown = 0;
    std::int32_t driftPeriod = 22050;
    double gain = 1.0;
    double gainTarget = 1.0;
    double gainCoefficient = 0.001;
    std::array<double, 3> toneCoefficient{};
    double dcPole = 0.995;
    std::array<VcoToneState, 3> tone{};

    void setSeed(std::uint32_t seed) noexcept { rngState = seed; }

    // Keeps frequency, waveform and the generator's position, so every preparation starts at new
    // phases that continue the instance's random sequence.
    void prepare(double rate) noexcept
    {
        sampleRate = rate > 1.0 ? rate : 1.0; // also catches a NaN rate
        driftCoefficient = 1.0 - std::exp(-1.0 / (0.85 * sampleRate));
        // A new drift target every 0.55 s; the cap only keeps absurd rates from overflowing.
        driftPeriod = static_cast<std::int32_t>(std::clamp(0.55 * sampleRate, 1.0, 2147483647.0));
        gainCoefficient = 1.0 - std::exp(-1.0 / (0.04 * sampleRate));

        constexpr std::array<double, 3> toneFrequencies{260.0, 1450.0, 17500.0};
        for (std::size_t k = 0; k < toneFrequencies.size(); ++k)
            toneCoefficient[k] = 1.0 - std::exp(-twoPi * toneFrequencies[k] / sampleRate);

        dcPole = std::exp(-twoPi * 7.0 / sampleRate);
        randomizePhases();
    }

    // The caller clamps the mode to 0..2; any other value plays as a saw.
    void setWaveform(std::int32_t mode) noexcept { waveform = mode; }

    void setFrequency(double hz) noexcept { frequency = std::clamp(hz, minFrequency, maxFrequency); }

    // With a PWM route present the width follows pwmModulation alone, even when it is 0; without
    // one, square mode stays at 0.5 and pulse mode follows SUB1's saw. The fast form is the three
    // pieces below in a row.
    template <typename Maths = ReferenceMaths>
    VcoOutput processSample(std::int32_t sub1Divider, std::int32_t sub2Divider, double pwmModulation,
                            bool pwmRouted) noexcept
    {
        if constexpr (Maths::isFast)
        {
            SampleInFlight sample = beginSample<Maths>(sub1Divider, sub2Divider);
            shapeSample<Maths>(sample, pwmModulation, pwmRouted);
            return finishSample<Maths>(sample);
        }

        sub1Divider = DivisionRange::clamp(sub1Divider);
        sub2Divider = DivisionRange::clamp(sub2Divider);

        const double f = driftedFrequency<Maths>();
        const double f1 = f / static_cast<double>(sub1Divider);
        const double f2 = f / static_cast<double>(sub2Divider);
        const double inc = std::clamp(f / sampleRate, 0.0, maxIncrement);
        const double inc1 = std::clamp(f1 / sampleRate, 0.0, maxIncrement);
        const double inc2 = std::clamp(f2 / sampleRate, 0.0, maxIncrement);
        // Each output's brightness weight, shared by its waveform and its tone stage.
        const std::array<double, 3> brightness{brightnessWeight<Maths>(f), brightnessWeight<Maths>(f1),
                                               brightnessWeight<Maths>(f2)};

        std::array<double, 3> raw{};
        if (waveform == waveSquare)
        {
            const double width = pwmRouted ? pulseWidthFor(pwmModulation) : 0.5;
            raw[0] = pulseWave(mainPhase, inc, width, brightness[0], Maths::sinTwoPi(mainPhase));
            raw[1] = pulseWave(sub1Phase, inc1, width, brightness[1], Maths::sinTwoPi(sub1Phase));
            raw[2] = pulseWave(sub2Phase, inc2, width, brightness[2], Maths::sinTwoPi(sub2Phase));
        }
        else if (waveform == wavePulseSubSaw)
        {
            raw[1] = sawWave(sub1Phase, inc1, brightness[1]);
            raw[2] = sawWave(sub2Phase, inc2, brightness[2]);
            const double width = pwmRouted ? pulseWidthFor(pwmModulation) : widthFollowingSub1(raw[1]);
            raw[0] = pulseWave(mainPhase, inc, width, brightness[0], Maths::sinTwoPi(mainPhase));
        }
        else
        {
            raw[0] = sawWave(mainPhase, inc, brightness[0]);
            raw[1] = sawWave(sub1Phase, inc1, brightness[1]);
            raw[2] = sawWave(sub2Phase, inc2, brightness[2]);
        }

        gain += (gainTarget - gain) * gainCoefficient;

        std::array<double, 3> out{};
        for (std::size_t k = 0; k < out.size(); ++k)
            out[k] = saturate<Maths>(toneShape(gain * raw[k], brightness[k], tone[k]), tone[k]);

        // The subs keep their own phases: a divider change is heard on the next sample without a jump.
        const bool mainWrapped = advancePhase(mainPhase, inc);
        advancePhase(sub1Phase, inc1);
        advancePhase(sub2Phase, inc2);

        // A new gain wobble once per main cycle.
        if (mainWrapped)
            gainTarget = 1.0 + 0.003 * nextRandom();

        return {static_cast<float>(out[0]), static_cast<float>(out[1]), static_cast<float>(out[2])};
    }

    // xorshift32 (13, 17, 5) mapped onto [-1, 1]; 1 is reached only for 0xFFFFFFFF.
    double nextRandom() noexcept
    {
        std::uint32_t x = rngState;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        rngState = x;
        return static_cast<double>(x) / 4294967295.0 * 2.0 - 1.0;
    }

    // Drift moves the pitch by up to 0.45 cent, the per-sample jitter by up to 0.008 cent. The
    // drift target is drawn before the jitter, and both before the gain target at the cycle end.
    template <typename Maths = ReferenceMaths>
    double driftedFrequency() noexcept
    {
        if (--driftCountdown <= 0)
        {
            driftTarget = nextRandom();
            driftCountdown = driftPeriod;
        }

        drift += (driftTarget - drift) * driftCoefficient;
        const double jitter = nextRandom();
        // The power of two must be accurate to about 1e-9: any pitch error integrates into the phase.
        return frequency * Maths::exp2Small((0.008 * jitter + 0.45 * drift) / 1200.0);
    }

    void randomizePhases() noexcept
    {
        double u = (nextRandom() + 1.0) * 0.5;
        if (u >= 1.0)
            u -= 1.0;

        mainPhase = u;
        sub1Phase = std::fmod(0.5 * u + 0.13, 1.0);
        sub2Phase = std::fmod(0.333333333333 * u + 0.31, 1.0);

        drift = 0.0;
        for (auto& state : tone)
            state = VcoToneState{};
        driftCountdown = driftPeriod;
        gain = 1.0;
        gainTarget = 1.0;

        driftTarget = nextRandom();
    }

    // The two-sample polynomial residual of a unit step at phase 0, for a phase t and increment dt.
    static double polyBlep(double t, double dt) noexcept
    {
        if (dt <= 0.0)
            return 0.0;
        if (t < dt)
        {
            const double x = t / dt;
            return 2.0 * x - x * x - 1.0;
        }
        if (t > 1.0 - dt)
        {
            const double x = (t - 1.0) / dt;
            return x * x + 2.0 * x + 1.0;
        }
        return 0.0;
    }

    // Low voices (up to 90 Hz) get the most body and added fundamental; above 500 Hz none of it.
    template <typename Maths = ReferenceMaths>
    static double brightnessWeight(double hz) noexcept
    {
        if (hz <= 90.0)
            return 1.0;
        if (hz >= 500.0)
            return 0.0;
        const double t = Maths::isFast ? (hz - 90.0) * (1.0 / 410.0) : (hz - 90.0) / 410.0;
        return 1.0 - (3.0 - 2.0 * t) * t * t;
    }

    // A full-scale PWM offset swings the width between 0.14 and 0.86, inside the safety bounds.
    static double pulseWidthFor(double modulation) noexcept
    {
        return std::clamp(0.5 + pwmDepth * std::clamp(modulation, -1.0, 1.0), pwmSafetyLowest,
                          pwmSafetyHighest);
    }

    // Unmodulated, the main pulse width breathes with SUB1's saw, between 0.32 and 0.68, inside the
    // safety bounds.
    static double widthFollowingSub1(double sub1Saw) noexcept
    {
        return std::clamp(0.5 + sub1FollowDepth * std::clamp(sub1Saw, -1.0, 1.0), sub1FollowSafetyLowest,
                          sub1FollowSafetyHighest);
    }

    // The pulse of one output, with this sample's sine of its phase (the added fundamental).
    static double pulseWave(double phase, double dt, double width, double brightness, double sine) noexcept
    {
        const double w = std::clamp(width, edgeLowest, edgeHighest);
        double fallPhase = phase - w;
        if (fallPhase < 0.0)
            fallPhase += 1.0;

        double v = (phase < w ? 1.0 : -1.0) + polyBlep(phase, dt) - polyBlep(fallPhase, dt);
        // The low half a touch louder than the high half, as in a slightly unbalanced circuit.
        v *= v >= 0.0 ? 0.985 : 1.015;
        return v + sine * (0.025 + 0.055 * brightness);
    }

    // The saw of one output with its four added partials, each from its own sine.
    static double sawWave(double phase, double dt, double b) noexcept
    {
        return 2.0 * phase - 1.0 - polyBlep(phase, dt) + (0.085 + 0.105 * b) * std::sin(twoPi * phase) +
               0.026 * std::sin(2.0 * twoPi * phase + 0.18) + 0.01 * std::sin(3.0 * twoPi * phase - 0.11) +
               0.035 * std::sin(twoPi * phase + 0.65);
    }

    // The same saw with the four partials from one sine and cosine of the phase: sin(k a + d) =
    // sin(k a) cos d + cos(k a) sin d, with the double- and triple-angle forms for k = 2 and 3.
    static double sawWave(double phase, double dt, double b, SinCos first) noexcept
    {
        const double s = first.sin;
        const double c = first.cos;
        const double sinDouble = 2.0 * s * c;
        const double cosDouble = (c - s) * (c + s);
        const double sinTriple = s * (3.0 - 4.0 * s * s);
        const double cosTriple = c * (4.0 * c * c - 3.0);
        const double sinWeight = (0.085 + 0.105 * b) + 0.035 * std::cos(0.65);
        const double cosWeight = 0.035 * std::sin(0.65);
        const double colour = sinWeight * s + cosWeight * c +
                              0.026 * (std::cos(0.18) * sinDouble + std::sin(0.18) * cosDouble) +
                              0.01 * (std::cos(0.11) * sinTriple - std::sin(0.11) * cosTriple);
        return 2.0 * phase - 1.0 - polyBlep(phase, dt) + colour;
    }

    // Adds low-pass body below 260 Hz and 1450 Hz, more for low voices (brightness b near 1), then
    // softens the very top.
    double toneShape(double x, double b, VcoToneState& state) const noexcept
    {
        state.lowpass[0] += (x - state.lowpass[0]) * toneCoefficient[0];
        state.lowpass[1] += (x - state.lowpass[1]) * toneCoefficient[1];
        const double u = (0.1 + 0.24 * b) * state.lowpass[0] + x + (0.1 + 0.07 * b) * state.lowpass[1];
        state.lowpass[2] += (u - state.lowpass[2]) * toneCoefficient[2];
        return 0.82 * (0.74 * u + 0.26 * state.lowpass[2]);
    }

    // Asymmetric soft clip (the positive side pushed harder, which adds even harmonics), normalised
    // so that an input of 1 comes out near 1, then a 7 Hz DC blocker for the offset it creates.
    template <typename Maths = ReferenceMaths>
    double saturate(double x, VcoToneState& state) const noexcept
    {
        return blockDc(normalisedSaturation<Maths>(Maths::tanh(saturatorArgument(x))), state);
    }

    // The argument of the saturator's tanh.
    static double saturatorArgument(double x) noexcept
    {
        const double y = x + saturatorBend * (x * x - saturatorBendCentre);
        return saturatorDrive * (y >= 0.0 ? positiveAsymmetry : negativeAsymmetry) * y;
    }

    template <typename Maths>
    static double normalisedSaturation(double saturated) noexcept
    {
        return Maths::isFast ? saturated * (1.0 / tanhOfSaturatorDrive) : saturated / tanhOfSaturatorDrive;
    }

    double blockDc(double z, VcoToneState& state) const noexcept
    {
        const double out = z - state.dcInput + dcPole * state.dcOutput;
        state.dcInput = z;
        state.dcOutput = out;
        return out;
    }

    // processSample regrouped for speed, in three pieces a caller may put other work between:
    // beginSample, shapeSample, finishSample, in that order, on one sample in flight. The same steps,
    // the same random draws in the same order. The frequencies come from one division instead of
    // five, the sines and cosines of the three phases and the three saturations are worked out two at
    // a time, and each output's partials come from one sine and cosine (sawWave with a SinCos).
    // Differs from the reference by rounding and by the error of the policy's functions only.
    struct SampleInFlight
    {
        std::array<double, 3> increment{};
        std::array<double, 3> brightness{};
        std::array<SinCos, 3> phaseSinCos{};
        std::array<double, 3> drive{}; // the saturators' arguments
    };

    // The pitch: frequencies, increments, brightness, and the sines and cosines of the phases.
    template <typename Maths>
    SampleInFlight beginSample(std::int32_t sub1Divider, std::int32_t sub2Divider) noexcept
    {
        using Pair = typename Maths::Pair;
        sub1Divider = DivisionRange::clamp(sub1Divider);
        sub2Divider = DivisionRange::clamp(sub2Divider);
        SampleInFlight s;
        const double f = driftedFrequency<Maths>();
        const double perSample = 1.0 / sampleRate;
        const double f1 = f * dividerReciprocal[sub1Divider];
        const double f2 = f * dividerReciprocal[sub2Divider];
        s.increment = {std::clamp(f * perSample, 0.0, maxIncrement),
                       std::clamp(f1 * perSample, 0.0, maxIncrement),
                       std::clamp(f2 * perSample, 0.0, maxIncrement)};
        s.brightness = {brightnessWeight<Maths>(f), brightnessWeight<Maths>(f1), brightnessWeight<Maths>(f2)};

        const auto mainAndSub1 = Maths::sinCosTwoPi(Pair{mainPhase, sub1Phase});
        s.phaseSinCos = {SinCos{mainAndSub1.sin[0], mainAndSub1.cos[0]},
                         SinCos{mainAndSub1.sin[1], mainAndSub1.cos[1]}, Maths::sinCosTwoPi(sub2Phase)};
        return s;
    }

    // The waves: the three raw waves, the gain wobble, the tone stages and the saturators' arguments.
    template <typename Maths>
    void shapeSample(SampleInFlight& s, double pwmModulation, bool pwmRouted) noexcept
    {
        const auto& inc = s.increment;
        const auto& brightness = s.brightness;
        const auto& phaseSinCos = s.phaseSinCos;
        std::array<double, 3> raw{};
        if (waveform == waveSquare)
        {
            const double width = pwmRouted ? pulseWidthFor(pwmModulation) : 0.5;
            raw[0] = pulseWave(mainPhase, inc[0], width, brightness[0], phaseSinCos[0].sin);
            raw[1] = pulseWave(sub1Phase, inc[1], width, brightness[1], phaseSinCos[1].sin);
            raw[2] = pulseWave(sub2Phase, inc[2], width, brightness[2], phaseSinCos[2].sin);
        }
        else if (waveform == wavePulseSubSaw)
        {
            raw[1] = sawWave(sub1Phase, inc[1], brightness[1], phaseSinCos[1]);
            raw[2] = sawWave(sub2Phase, inc[2], brightness[2], phaseSinCos[2]);
            const double width = pwmRouted ? pulseWidthFor(pwmModulation) : widthFollowingSub1(raw[1]);
            raw[0] = pulseWave(mainPhase, inc[0], width, brightness[0], phaseSinCos[0].sin);
        }
        else
        {
            raw[0] = sawWave(mainPhase, inc[0], brightness[0], phaseSinCos[0]);
            raw[1] = sawWave(sub1Phase, inc[1], brightness[1], phaseSinCos[1]);
            raw[2] = sawWave(sub2Phase, inc[2], brightness[2], phaseSinCos[2]);
        }

        gain += (gainTarget - gain) * gainCoefficient;

        for (std::size_t k = 0; k < raw.size(); ++k)
            s.drive[k] = saturatorArgument(toneShape(gain * raw[k], brightness[k], tone[k]));
    }

    // The output: the saturations (the three tanh calls as one pair and one single), the DC
    // blockers, and the phases moved on.
    template <typename Maths>
    VcoOutput finishSample(const SampleInFlight& s) noexcept
    {
        using Pair = typename Maths::Pair;
        const Pair firstTwo = Maths::tanh(Pair{s.drive[0], s.drive[1]});
        const std::array<double, 3> saturated{firstTwo[0], firstTwo[1], Maths::tanh(s.drive[2])};
        std::array<double, 3> out{};
        for (std::size_t k = 0; k < out.size(); ++k)
            out[k] = blockDc(normalisedSaturation<Maths>(saturated[k]), tone[k]);

        const bool mainWrapped = advancePhase(mainPhase, s.increment[0]);
        advancePhase(sub1Phase, s.increment[1]);
        advancePhase(sub2Phase, s.increment[2]);
        if (mainWrapped)
            gainTarget = 1.0 + 0.003 * nextRandom();

        return {static_cast<float>(out[0]), static_cast<float>(out[1]), static_cast<float>(out[2])};
    }

private:
    // Returns whether the phase wrapped; an increment of at most 0.45 never needs a second wrap.
    static bool advancePhase(double& phase, double increment) noexcept
    {
        phase += increment;
        if (phase < 1.0)
            return false;
        phase -= 1.0;
        return true;
    }
};
