#pragma once

#include "processor/dsp/Maths.h"

#include <algorithm>
#include <array>
#include <cmath>

// One-pole coefficient per cutoff, entry i for a cutoff of i/128 x 0.45 x the host rate. Each entry
// makes the whole four-times path (linear interpolation up, four identical one-poles, every fourth
// output kept) exactly 3 dB down at that cutoff, so the filter never solves that equation per sample.
inline constexpr std::array<double, 129> filterCoefficientTable = {
    0.000000000000000, 0.012616014859779, 0.025076722517410, 0.037387798680005, 0.049554716065457,
    0.061582755333292, 0.073477015394702, 0.085242423152001, 0.096883742718416, 0.108405584170769,
    0.119812411890222, 0.131108552549682, 0.142298202810681, 0.153385436797296, 0.164374213419953,
    0.175268383627537, 0.186071697671904, 0.196787812474426, 0.207420299189332, 0.217972651062955,
    0.228448291691136, 0.238850583778565, 0.249182838503127, 0.259448325584768, 0.269650284151333,
    0.279791934482389, 0.289876490695397, 0.299907174415659, 0.309887229441147, 0.319819937374216,
    0.329708634142772, 0.339556727271791, 0.349367713689844, 0.359145197761533, 0.368892909121977,
    0.378614719749043, 0.388314659537297, 0.397996929427760, 0.407665910891133, 0.417326170249670,
    0.426982455943892, 0.436639686394638, 0.446302925570349, 0.455977342741440, 0.465668152196703,
    0.475380527939322, 0.485119487633627, 0.494889739449878, 0.504695485138700, 0.514540172943763,
    0.524426195237516, 0.534354528574620, 0.544324318829090, 0.554332421826369, 0.564372920771137,
    0.574436655565506, 0.584510814475480, 0.594578652650071, 0.604619410166013, 0.614608498955562,
    0.624518008241450, 0.634317540329652, 0.643975337045078, 0.653459602615948, 0.662739886441135,
    0.671788372552015, 0.680580937894717, 0.689097884434354, 0.697324307455546, 0.705250118311580,
    0.712869781590940, 0.720181848465734, 0.727188370937257, 0.733894271156704, 0.740306722524899,
    0.746434580389173, 0.752287883415606, 0.757877433759157, 0.763214455233191, 0.768310323265341,
    0.773176357690391, 0.777823668539817, 0.782263045245820, 0.786504880566761, 0.790559121708181,
    0.794435242338092, 0.798142230351710, 0.801688587267513, 0.805082336011799, 0.808331034574067,
    0.811441793603559, 0.814421296486483, 0.817275820812809, 0.820011260429260, 0.822633147497026,
    0.825146674142492, 0.827556713417953, 0.829867839386067, 0.832084346213824, 0.834210266214898,
    0.836249386817763, 0.838205266464559, 0.840081249464851, 0.841880479841491, 0.843605914214054,
    0.845260333770310, 0.846846355378541, 0.848366441894155, 0.849822911713357, 0.851217947625119,
    0.852553605010501, 0.853831819435959, 0.855054413684509, 0.856223104265868, 0.857339507443900,
    0.858405144816960, 0.859421448484086, 0.860389765827478, 0.861311363939317, 0.862187433718731,
    0.863019093662620, 0.863807393372102, 0.864553316794516, 0.865257785219236, 0.865921660044008,
    0.866545745327040, 0.867130790138806, 0.867677490726215, 0.868186492500732};

// Four saturating one-pole stages with tanh-limited resonance feedback, an input drive stage and a
// saturating output, run at four times the host rate. Everything is double precision.
struct LadderFilter
{
    static constexpr double minimumCutoff = 20.0, maximumCutoff = 18000.0; // Hz
    static constexpr double minimumDrive = 0.5, maximumDrive = 4.0;
    static constexpr double maximumModOctaves = 6.0;

    // The circuit's numbers, shared by both forms of a step. Drive below unity lowers the input by
    // up to 0.22; above unity (overdrive v, 0..1) it pre-shapes with a normalised tanh of slope
    // 1 + 1.65 v, mixed in by 0.72 v, adds 0.14 v of the slow input follower and bends by 0.018 v
    // about 0.25. The resonance feeds back 4.12 x its shape through tanh((1.1 + 0.2 r) y4), plus
    // 0.03 r of the last output, and full resonance pulls the cutoff down to 79/128 of itself. The
    // stage gains are 1 + 0.075 v, mismatched as in a real ladder, and the output saturates at
    // (1 + 0.2 r)(1 + 0.08 v)(1.04 + 0.04 v) x y4.
    static constexpr double underdriveCut = 0.22;
    static constexpr double preShapeSlope = 1.65;
    static constexpr double preShapeMix = 0.72;
    static constexpr double trackerMix = 0.14;
    static constexpr double bendDepth = 0.018, bendCentre = 0.25;
    static constexpr double feedbackDepth = 4.12;
    static constexpr double feedbackDrive = 1.1, feedbackDriveResonance = 0.2;
    static constexpr double lastOutputFeedback = 0.03;
    static constexpr double resonancePull = 0.6171875; // 79/128
    static constexpr double stageGainDepth = 0.075;
    static constexpr double laterStageMismatch[3] = {1.012, 0.998, 1.008}; // stages 2 to 4 against the first
    static constexpr double outputResonanceGain = 0.2;
    static constexpr double outputDriveGain = 0.08;
    static constexpr double outputBaseGain = 1.04, outputBaseDrive = 0.04;
    static constexpr double trackerHz = 220.0; // at the four-times rate
    static constexpr double smoothingSeconds = 0.02;

    double sampleRate = 44100.0;
    std::array<double, 4> stageOutput{};
    double previousInput = 0.0; // host-rate input of the previous host sample
    double lastOutput = 0.0;    // output of the previous host sample
    double inputTracker = 0.0;  // slow follower of the level-adjusted input
    double trackerCoefficient = 0.0;
    double cutoffTarget = 7000.0;
    double cutoff = 7000.0;
    double resonanceTarget = 0.22;
    double resonance = 0.22;
    double driveTarget = 1.55;
    double drive = 1.55;
    double cutoffModOctaves = 0.0;
    double smoothingCoefficient = 0.001;

    // Rate-dependent coefficients and a silent start. The smoothed values jump to the targets in force
    // before the call, so new targets set afterwards glide in rather than step.
    void prepare(double hostRate) noexcept
    {
        constexpr double pi = 3.14159265358979323846;
        sampleRate = std::max(hostRate, 1.0);
        smoothingCoefficient = 1.0 - std::exp(-1.0 / (smoothingSeconds * sampleRate));
        jumpToTargets();
        trackerCoefficient = 1.0 - std::exp(-2.0 * pi * trackerHz / (4.0 * sampleRate));
        stageOutput = {};
        inputTracker = 0.0;
        lastOutput = 0.0;
        previousInput = 0.0;
    }

    // Targets clamped to the ranges of the filter's knobs.
    void setTargets(double newCutoff, double newResonance, double newDrive) noexcept
    {
        cutoffTarget = std::clamp(newCutoff, minimumCutoff, maximumCutoff);
        resonanceTarget = std::clamp(newResonance, 0.0, 1.0);
        driveTarget = std::clamp(newDrive, minimumDrive, maximumDrive);
    }

    // The smoothed values take their targets at once, without the glide.
    void jumpToTargets() noexcept
    {
        cutoff = cutoffTarget;
        resonance = resonanceTarget;
        drive = driveTarget;
    }

    // Per host sample, the patch bay and the filter envelope: the cutoff offset in octaves and the
    // modulated resonance and drive targets, clamped like the knobs.
    void setModulation(double octaves, double newResonance, double newDrive) noexcept
    {
        cutoffModOctaves = std::clamp(octaves, -maximumModOctaves, maximumModOctaves);
        resonanceTarget = std::clamp(newResonance, 0.0, 1.0);
        driveTarget = std::clamp(newDrive, minimumDrive, maximumDrive);
    }

    // One step of the 20 ms one-pole glide, once per host sample.
    void smoothTowardTargets() noexcept
    {
        cutoff += (cutoffTarget - cutoff) * smoothingCoefficient;
        resonance += (resonanceTarget - resonance) * smoothingCoefficient;
        drive += (driveTarget - drive) * smoothingCoefficient;
    }

    // One host sample: four linearly interpolated steps at the four-times rate, keeping the last.
    // There is no decimation filter; the first three outputs are simply dropped.
    template <typename Maths = ReferenceMaths>
    double processHostSample(double input) noexcept
    {
        if constexpr (Maths::isFast)
        {
            beginHostSample<Maths>(input);
            for (int part = 0; part < hostSampleParts; ++part)
                runHostSamplePart<Maths>(part);
            return finishHostSample<Maths>();
        }

        const double start = previousInput;
        double output = 0.0;
        for (int k = 1; k <= 4; ++k)
            output = processSample(start + k * 0.25 * (input - start));
        previousInput = input;
        lastOutput = output;
        return output;
    }

    // Resonance shaped as a smoothstep: it drives the feedback and pulls the cutoff down.
    double resonanceShape() const noexcept
    {
        const double r = std::clamp(resonance, 0.0, 1.0);
        return (3.0 - 2.0 * r) * r * r;
    }

    // Cutoff after modulation and the resonance pull (full resonance lowers it by 79/128), kept between
    // 20 Hz and the lower of 18 kHz and 0.45 x the host rate, the top of the coefficient table.
    double effectiveCutoff() const noexcept
    {
        double fc = cutoff * std::exp2(cutoffModOctaves) * std::pow(resonancePull, resonanceShape());
        if (fc < minimumCutoff)
            fc = minimumCutoff;
        else
            fc = std::min({fc, 0.45 * sampleRate, maximumCutoff});
        return fc;
    }

    // Per-stage coefficient, interpolated from the table and held below the runaway.
    double stageCoefficient() const noexcept
    {
        const double m = std::clamp(effectiveCutoff() / sampleRate / 0.45 * 128.0, 0.0, 128.0);
        const int i = std::clamp(static_cast<int>(std::floor(m)), 0, 127);
        const double lower = filterCoefficientTable[static_cast<std::size_t>(i)];
        const double upper = filterCoefficientTable[static_cast<std::size_t>(i + 1)];
        const double overdrive = std::clamp((drive - 1.0) / 3.0, 0.0, 1.0);
        return std::clamp(lower + (upper - lower) * (m - i), 0.0,
                          stableCoefficientLimit(resonanceShape(), overdrive));
    }

    // The loop through the four stages and the feedback, which reads the last stage one step late,
    // is strongest at the Nyquist frequency of the four-times rate: each stage passes gG / (2 - gG)
    // there, and the late feedback, subtracted, comes back in phase. Once the feedback gain times
    // the four stages' product passes 1, the filter runs away into a tone at that frequency, which
    // keeping every fourth sample folds to a DC offset. Only a cutoff near the top of a 44.1 or
    // 48 kHz host rate gets there; the coefficient is held where that loop gain, every stage taken
    // at the largest stage gain, is 0.9.
    static constexpr double maximumCoefficient = 0.98;
    static constexpr double maximumNyquistLoopGain = 0.9;
    static constexpr double largestStageMismatch =
        std::max({1.0, laterStageMismatch[0], laterStageMismatch[1], laterStageMismatch[2]});

    double stableCoefficientLimit(double shape, double overdrive) const noexcept
    {
        const double feedbackGain =
            feedbackDepth * shape * (feedbackDrive + feedbackDriveResonance * resonance);
        // Below this gain no coefficient of the table (at most 0.87, stage gains at most 1.09) runs away.
        if (feedbackGain <= maximumNyquistLoopGain)
            return maximumCoefficient;
        const double perStage = std::sqrt(std::sqrt(maximumNyquistLoopGain / feedbackGain));
        const double largestStageGain = largestStageMismatch * (1.0 + stageGainDepth * overdrive);
        return std::min(maximumCoefficient, 2.0 * perStage / ((1.0 + perStage) * largestStageGain));
    }

    // One sample at four times the host rate.
    double processSample(double input) noexcept
    {
        const double shape = resonanceShape();
        const double g = stageCoefficient();

        // Drive above unity bends the input, below unity only lowers it (to 0.78 at drive 0.5).
        const double overdrive = std::clamp((drive - 1.0) / 3.0, 0.0, 1.0);
        const double underdrive = std::clamp(2.0 * (1.0 - drive), 0.0, 1.0);

        const double level = input * (1.0 - underdriveCut * underdrive);
        inputTracker += (level - inputTracker) * trackerCoefficient;

        const double preWarp = 1.0 + preShapeSlope * overdrive;
        const double shaped = std::tanh(preWarp * level) / std::tanh(preWarp);
        const double driven = (1.0 - preShapeMix * overdrive) * level + preShapeMix * overdrive * shaped +
                              trackerMix * overdrive * inputTracker;

        // The squared term adds a little even-order colour; its -0.25 offset is why silence at high
        // drive settles slightly below zero.
        const double feedbackInput =
            driven + bendDepth * overdrive * (driven * driven - bendCentre) -
            feedbackDepth * shape *
                std::tanh((feedbackDrive + feedbackDriveResonance * resonance) * stageOutput[3]) -
            lastOutputFeedback * resonance * lastOutput;

        // Slightly mismatched stage gains, as in a real transistor ladder.
        const double stageGain = 1.0 + stageGainDepth * overdrive;
        const std::array<double, 4> stageGains = {stageGain, laterStageMismatch[0] * stageGain,
                                                  laterStageMismatch[1] * stageGain,
                                                  laterStageMismatch[2] * stageGain};
        double stageInput = feedbackInput;
        for (std::size_t k = 0; k < 4; ++k)
        {
            const double gain = stageGains[k];
            stageOutput[k] += g * (std::tanh(gain * stageInput) - std::tanh(gain * stageOutput[k]));
            stageInput = stageOutput[k];
        }

        return std::tanh((1.0 + outputResonanceGain * resonance) * stageOutput[3] *
                         (1.0 + outputDriveGain * overdrive) *
                         (outputBaseGain + outputBaseDrive * overdrive));
    }

    // The same four steps as processHostSample, regrouped for speed, and split so that a caller can
    // put other work between their pieces: beginHostSample, runHostSamplePart for parts 0 to 11 in
    // order, then finishHostSample. Each step is a chain of five dependent saturations, the latency
    // that bounds the filter; independent work placed between the parts runs while a chain waits. The
    // sample's coefficients are fixed in beginHostSample, so new targets and the glide may move in
    // between.
    //
    // Cutoff, resonance and drive move only once per host sample, so the coefficients are worked out
    // once for all four steps, and only the fourth output goes through the output saturation. Each
    // stage update is written as (y - g tanh(G y)) + g tanh(G x), so that its first half, which needs
    // only the stage's previous output, is worked out beside the chain instead of on it. The results
    // differ from the reference only by rounding and by the error of the policy's tanh.
    template <typename Maths>
    void beginHostSample(double input) noexcept
    {
        using Pair = typename Maths::Pair;
        InFlightSample& s = inFlight;
        const double shape = resonanceShape();
        const double overdrive = std::clamp((drive - 1.0) / 3.0, 0.0, 1.0);
        s.g = regroupedStageCoefficient<Maths>(shape, overdrive);

        const double underdrive = std::clamp(2.0 * (1.0 - drive), 0.0, 1.0);
        const double inputGain = 1.0 - underdriveCut * underdrive;
        const double preWarp = 1.0 + preShapeSlope * overdrive;
        const double dryMix = 1.0 - preShapeMix * overdrive;
        const double shapedMix = preShapeMix * overdrive / Maths::tanh(preWarp);
        const double trackedMix = trackerMix * overdrive;
        const double bend = bendDepth * overdrive;
        const double lastOutputTerm = lastOutputFeedback * resonance * lastOutput;
        s.feedbackGain = feedbackDepth * shape;
        s.feedbackDrive = feedbackDrive + feedbackDriveResonance * resonance;
        s.gain1 = 1.0 + stageGainDepth * overdrive;
        s.gain2 = laterStageMismatch[0] * s.gain1;
        s.gain3 = laterStageMismatch[1] * s.gain1;
        s.gain4 = laterStageMismatch[2] * s.gain1;
        s.outputGain = (1.0 + outputResonanceGain * resonance) * (1.0 + outputDriveGain * overdrive) *
                       (outputBaseGain + outputBaseDrive * overdrive);

        // The input side of all four steps first: it does not wait on the filter, and its shaping
        // saturations go two at a time.
        const double start = previousInput;
        double level[4]{};
        double tracked[4]{};
        double tracker = inputTracker;
        for (int k = 0; k < 4; ++k)
        {
            level[k] = (start + (k + 1) * 0.25 * (input - start)) * inputGain;
            tracker += (level[k] - tracker) * trackerCoefficient;
            tracked[k] = tracker;
        }
        const Pair shaped12 = Maths::tanh(Pair{preWarp * level[0], preWarp * level[1]});
        const Pair shaped34 = Maths::tanh(Pair{preWarp * level[2], preWarp * level[3]});
        const double shaped[4] = {shaped12[0], shaped12[1], shaped34[0], shaped34[1]};
        for (int k = 0; k < 4; ++k)
        {
            const double driven = dryMix * level[k] + shapedMix * shaped[k] + trackedMix * tracked[k];
            s.drivenWithBend[k] = driven + bend * (driven * driven - bendCentre) - lastOutputTerm;
        }
        s.tracker = tracker;
        s.input = input;
        s.y = stageOutput;
        s.feedbackArgument = s.feedbackDrive * s.y[3];
    }

    static constexpr int hostSampleParts = 12;

    // A third of a step of the loop through the stages and the feedback, for part / 3 = step 0..3:
    // the feedback and the first stage, then the second and third stages, then the fourth. Each
    // saturation's argument comes from the one before it by a single multiply-add: gain x (held + g t)
    // is written gain x held + (gain x g) t.
    template <typename Maths>
    void runHostSamplePart(int part) noexcept
    {
        using Pair = typename Maths::Pair;
        InFlightSample& s = inFlight;
        const double g = s.g;
        switch (part % 3)
        {
        case 0:
        {
            const Pair own12 = Maths::tanh(Pair{s.gain1 * s.y[0], s.gain2 * s.y[1]});
            const Pair own34 = Maths::tanh(Pair{s.gain3 * s.y[2], s.gain4 * s.y[3]});
            s.held = {s.y[0] - g * own12[0], s.y[1] - g * own12[1], s.y[2] - g * own34[0],
                      s.y[3] - g * own34[1]};
            const double feedback = Maths::tanh(s.feedbackArgument);
            const int step = (part / 3) & 3;
            s.t[0] = Maths::tanh(s.gain1 * s.drivenWithBend[step] - (s.gain1 * s.feedbackGain) * feedback);
            break;
        }
        case 1:
            s.t[1] = Maths::tanh(s.gain2 * s.held[0] + (s.gain2 * g) * s.t[0]);
            s.t[2] = Maths::tanh(s.gain3 * s.held[1] + (s.gain3 * g) * s.t[1]);
            break;
        default:
        {
            const double t4 = Maths::tanh(s.gain4 * s.held[2] + (s.gain4 * g) * s.t[2]);
            s.feedbackArgument = s.feedbackDrive * s.held[3] + (s.feedbackDrive * g) * t4;
            s.y = {s.held[0] + g * s.t[0], s.held[1] + g * s.t[1], s.held[2] + g * s.t[2],
                   s.held[3] + g * t4};
            break;
        }
        }
    }

    template <typename Maths>
    double finishHostSample() noexcept
    {
        stageOutput = inFlight.y;
        inputTracker = inFlight.tracker;
        const double output = Maths::tanh(inFlight.outputGain * inFlight.y[3]);
        previousInput = inFlight.input;
        lastOutput = output;
        return output;
    }

private:
    // What one host sample of the regrouped form carries from its beginning to its end.
    struct InFlightSample
    {
        double g = 0.0, feedbackGain = 0.0, feedbackDrive = 0.0, outputGain = 0.0;
        double gain1 = 0.0, gain2 = 0.0, gain3 = 0.0, gain4 = 0.0;
        std::array<double, 4> drivenWithBend{};
        std::array<double, 4> y{};
        std::array<double, 4> held{}; // within a step, from its first part to its last
        std::array<double, 3> t{};
        double feedbackArgument = 0.0, tracker = 0.0, input = 0.0;
    };
    InFlightSample inFlight;

    // stageCoefficient with the two powers of two of the cutoff joined into one.
    template <typename Maths>
    double regroupedStageCoefficient(double shape, double overdrive) const noexcept
    {
        const double log2ResonancePull = std::log2(resonancePull);
        double fc = cutoff * Maths::exp2(cutoffModOctaves + shape * log2ResonancePull);
        if (fc < minimumCutoff)
            fc = minimumCutoff;
        else
            fc = std::min({fc, 0.45 * sampleRate, maximumCutoff});
        const double m = std::clamp(fc / sampleRate / 0.45 * 128.0, 0.0, 128.0);
        const int i = std::min(static_cast<int>(m), 127); // m >= 0, so the conversion is the floor
        const double lower = filterCoefficientTable[static_cast<std::size_t>(i)];
        const double upper = filterCoefficientTable[static_cast<std::size_t>(i + 1)];
        return std::clamp(lower + (upper - lower) * (m - i), 0.0, stableCoefficientLimit(shape, overdrive));
    }
};
