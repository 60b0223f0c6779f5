#pragma once

// The two maths policies the DSP parts and the sample engine are written against.
//
// ReferenceMaths is the straightforward form: the standard library's functions, evaluated exactly as
// the formulas read. FastMaths is what the instrument runs: bounded approximations of the same
// functions, each written once here with its error bound (tested in tests/dsp/MathsTests.cpp), plus
// the licence for the DSP parts to skip or regroup work whose result cannot change by more than
// rounding. Both live in the same binary, so a render with one can be compared with the other.
//
// Nothing here depends on -ffast-math: every approximation is plain IEEE double arithmetic in
// round-to-nearest, so its result is the same on every x86-64 build.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

// The one clamp of levels, offsets, amounts and knob values: a NaN lands on the fallback instead of
// passing through into a level, a phase or an integer conversion.
inline float clampOrFallback(float value, float low, float high, float fallback) noexcept
{
    if (value != value)
        return fallback;
    return value < low ? low : (high < value ? high : value);
}

struct SinCos
{
    double sin = 0.0;
    double cos = 1.0;
};

struct ReferenceMaths
{
    static constexpr bool isFast = false;

    static double tanh(double x) noexcept { return std::tanh(x); }
    static double exp(double x) noexcept { return std::exp(x); }
    static double exp2(double x) noexcept { return std::exp2(x); }
    static double exp2Small(double x) noexcept { return std::exp2(x); }

    static double sinTwoPi(double phase) noexcept
    {
        return std::sin(6.283185307179586476925286766559 * phase);
    }

    static SinCos sinCosTwoPi(double phase) noexcept
    {
        const double angle = 6.283185307179586476925286766559 * phase;
        return {std::sin(angle), std::cos(angle)};
    }
};

struct FastMaths
{
    static constexpr bool isFast = true;

    // 1.5 x 2^52: adding it rounds a double below 2^51 in magnitude to the nearest integer (ties to
    // even), which then sits in the low bits of the sum's mantissa.
    static constexpr double roundingShift = 6755399441055744.0;

    // Two doubles in one SSE register: independent evaluations side by side, at the cost of one.
    using Pair = double __attribute__((vector_size(16)));

    // tanh with an absolute error of at most 4e-10 for every x; odd, |result| < 1, NaN passes through.
    //
    // The scalar form is piecewise and has no division: below 1 an odd polynomial x P(x^2) of degree
    // 17 (measured error 2.6e-10), then a polynomial in |x| - middle on each of [1, 2), [2, 3), [3, 5)
    // and [5, 7), each interpolating tanh at Chebyshev points that include both ends, so the pieces
    // meet without a step (1.6e-10, 5.3e-11, 1.3e-11, 1.5e-10), and from 7 on 1 - 2q(1 - q) with
    // q = e^(-2|x|), short of the series by 2q^3 < 1e-18, held from 18 on, where it is the largest
    // double below 1. The piece is picked by comparisons the processor predicts well, as a filter's
    // arguments move little from one sample to the next, so a chain of dependent evaluations waits
    // only for the polynomials: that chain is what bounds the ladder filter.
    //
    // The pair form is a (11, 10) rational minimax fit on [-11, 11] in the odd form x P(x^2) / Q(x^2),
    // with the input clamped to that range (tanh(11) is 1 - 5.6e-10), measured error 3.8e-10. One
    // division and no branch, so both lanes stay in one register.
    static double tanh(double x) noexcept
    {
        const double a = std::fabs(x);
        if (a < 1.0)
        {
            const double* c = tanhNearZero;
            const double z = x * x;
            const double z2 = z * z;
            const double z4 = z2 * z2;
            const double z8 = z4 * z4;
            return x * (((c[0] + c[1] * z) + z2 * (c[2] + c[3] * z)) +
                        z4 * ((c[4] + c[5] * z) + z2 * (c[6] + c[7] * z)) + z8 * c[8]);
        }
        const double top = tanhPieces[tanhPieceCount - 1].upper;
        if (a >= top)
        {
            const double q = exp(-2.0 * (a < 18.0 ? a : 18.0));
            return std::copysign(1.0 - 2.0 * q * (1.0 - q), x);
        }
        if (!(a < top))
            return x; // NaN
        int k = 0;
        while (!(a < tanhPieces[k].upper))
            ++k;
        const double* c = tanhPieces[k].c;
        const double u = a - tanhPieces[k].middle;
        const double u2 = u * u;
        const double u4 = u2 * u2;
        const double u8 = u4 * u4;
        const double low = (c[0] + c[1] * u) + u2 * (c[2] + c[3] * u);
        const double middle = (c[4] + c[5] * u) + u2 * (c[6] + c[7] * u);
        const double high = (c[8] + c[9] * u) + u2 * c[10];
        return std::copysign((low + u4 * middle) + u8 * high, x);
    }

    static Pair tanh(Pair x) noexcept
    {
        constexpr double limit = 11.0;
        constexpr double p0 = 0.9999999980155183, p1 = 0.14019293680377834, p2 = 0.004320099376304677,
                         p3 = 3.9602657761964393e-05, p4 = 9.651109299868577e-08, p5 = 2.822920942321795e-11;
        constexpr double q1 = 0.4735262616276492, q2 = 0.028828863871188597, q3 = 0.00048063607447591144,
                         q4 = 2.360355573595431e-06, q5 = 2.4250573308838224e-09;
        // One max and one min instruction: a NaN second operand is returned as it is.
        const Pair clamped = _mm_min_pd(_mm_set1_pd(limit), _mm_max_pd(_mm_set1_pd(-limit), x));
        const Pair z = clamped * clamped;
        const Pair z2 = z * z;
        const Pair z4 = z2 * z2;
        const Pair p = (p0 + p1 * z) + z2 * (p2 + p3 * z) + z4 * (p4 + p5 * z);
        const Pair q = (1.0 + q1 * z) + z2 * (q2 + q3 * z) + z4 * (q4 + q5 * z);
        return clamped * p / q;
    }

    static constexpr double tanhNearZero[9] = {
        0.99999999963022528,   -0.33333327327996481,    0.13333171156783401,
        -0.053951196443120657, 0.021778231247327537,    -0.0085825895114702372,
        0.0030649014406892959, -0.00083321623910689951, 0.00011958780648289359};
    struct TanhPiece
    {
        double upper, middle;
        double c[11]; // in powers of |x| - middle, unused ones 0
    };
    static constexpr int tanhPieceCount = 4;
    static constexpr TanhPiece tanhPieces[tanhPieceCount] = {
        {2.0,
         1.5,
         {0.90514825364486644, 0.18070664202956114, -0.16356629915076597, 0.087815991726662037,
          -0.024964548682245984, -0.0026555582254190393, 0.0070934613283482468, -0.0039998206541189436,
          0.0010221325896240942, 0.00032095888246977329, -0.00036309752560371645}},
        {3.0,
         2.5,
         {0.98661429820453277, 0.026592226667548051, -0.026236279771233349, 0.017021007162747609,
          -0.0080475053918064815, 0.0028572183366786283, -0.00072181411515253564, 8.0081284359229947e-05,
          4.7629334119101637e-05, -3.3859438569730051e-05}},
        {5.0,
         4.0,
         {0.99932929973906704, 0.0013409508085000449, -0.0013400512384334806, 0.00089216680402095711,
          -0.00044488798091379296, 0.00017700873857127838, -5.8356776405259431e-05, 1.6287659315060429e-05,
          -3.9078078076069412e-06, 8.1127752499910965e-07, -1.1696084411260339e-07}},
        {7.0,
         6.0,
         {0.99998771165079557, 2.4575365858668792e-05, -2.4576013486699766e-05, 1.6396716571488131e-05,
          -8.1940221158344824e-06, 3.2365505029695937e-06, -1.0840637920808675e-06, 3.5770774164375862e-07,
          -8.6948131053972902e-08}},
    };

    // Relative error at most 1e-15 for x in [-1022, 1023] (the Taylor remainder of the degree-12
    // polynomial on [-0.5, 0.5] is 2.4e-16, the rest is rounding). Beyond that range the input is
    // clamped. That is tight enough for oscillator pitch, where any error integrates into the phase.
    static double exp2(double x) noexcept
    {
        const double clamped = x < -1022.0 ? -1022.0 : (x > 1023.0 ? 1023.0 : x);
        const double shifted = clamped + roundingShift;
        const double whole = shifted - roundingShift;
        const double f = clamped - whole; // exact, within [-0.5, 0.5]

        // Taylor coefficients of 2^f = e^(f ln 2).
        constexpr double c0 = 1.0, c1 = 0.69314718055994529, c2 = 0.24022650695910072,
                         c3 = 0.055504108664821583, c4 = 0.0096181291076284769, c5 = 0.0013333558146428443,
                         c6 = 0.00015403530393381609, c7 = 1.5252733804059841e-05, c8 = 1.321548679014431e-06,
                         c9 = 1.01780860092397e-07, c10 = 7.0549116208011234e-09,
                         c11 = 4.4455382718708116e-10, c12 = 2.5678435993488206e-11;
        const double f2 = f * f;
        const double f4 = f2 * f2;
        const double f8 = f4 * f4;
        const double low = ((c0 + c1 * f) + f2 * (c2 + c3 * f)) + f4 * ((c4 + c5 * f) + f2 * (c6 + c7 * f));
        const double high = ((c8 + c9 * f) + f2 * (c10 + c11 * f)) + f4 * c12;
        const double fraction = low + f8 * high;

        std::uint64_t shiftedBits = 0;
        std::memcpy(&shiftedBits, &shifted, sizeof shiftedBits);
        // The whole exponent n sits in the low bits; n + 1023 is the biased exponent of 2^n. Unsigned
        // arithmetic keeps a NaN input (whose bits are arbitrary) free of overflow.
        const auto biased = static_cast<std::uint32_t>(shiftedBits) + 1023u;
        const std::uint64_t scaleBits = static_cast<std::uint64_t>(biased & 0x7ffu) << 52;
        double scale = 0.0;
        std::memcpy(&scale, &scaleBits, sizeof scale);
        return fraction * scale;
    }

    // 2^x for |x| <= 1/1024, as the oscillator drift needs it (its exponent stays within 3.9e-4):
    // the Taylor series to the fourth power leaves a remainder below 1e-19, so the result is within
    // 4e-16 relative (two steps of the double grid at 1, from rounding). Larger inputs are handed to exp2.
    static double exp2Small(double x) noexcept
    {
        if (!(x >= -1.0 / 1024.0 && x <= 1.0 / 1024.0))
            return exp2(x);
        const double y = x * 0.69314718055994530942;
        return 1.0 + y * (1.0 + y * (0.5 + y * (1.0 / 6.0 + y * (1.0 / 24.0))));
    }

    // e^x through exp2: the product x log2(e) adds a relative error of about |x| x 1.6e-16.
    static double exp(double x) noexcept { return exp2(x * 1.4426950408889634074); }

    struct SinCosPair
    {
        Pair sin, cos;
    };

    // sin and cos of 2 pi x phase, absolute error at most 2e-15 for |phase| < 2^40 (the Taylor
    // remainders on the reduced range are 4.6e-17 and 1.0e-15). The phase is reduced to the nearest
    // quarter cycle, which is exact, and the quadrant applied afterwards. The Pair form gives each
    // lane the value the scalar form gives.
    static SinCos sinCosTwoPi(double phase) noexcept
    {
        double shifted = 0.0, s = 0.0, c = 0.0;
        reducedSinCos(phase, shifted, s, c);

        // sin and cos of a quarter-turn multiple: quadrant 0, 1, 2, 3.
        static constexpr double quadrantCos[4] = {1.0, 0.0, -1.0, 0.0};
        static constexpr double quadrantSin[4] = {0.0, 1.0, 0.0, -1.0};
        std::uint64_t shiftedBits = 0;
        std::memcpy(&shiftedBits, &shifted, sizeof shiftedBits);
        const auto quadrant = static_cast<std::size_t>(shiftedBits & 3u);
        const double qc = quadrantCos[quadrant];
        const double qs = quadrantSin[quadrant];
        return {s * qc + c * qs, c * qc - s * qs};
    }

    static SinCosPair sinCosTwoPi(Pair phase) noexcept
    {
        using Bits = long long __attribute__((vector_size(16)));
        Pair shifted{}, s{}, c{};
        reducedSinCos(phase, shifted, s, c);

        // An odd quadrant swaps sine and cosine and negates the new cosine; the upper two negate both.
        Bits bits{};
        std::memcpy(&bits, &shifted, sizeof bits);
        const Bits odd = (bits & Bits{1, 1}) != Bits{0, 0};
        const Bits upper = (bits & Bits{2, 2}) != Bits{0, 0};
        const Pair sign = upper ? Pair{-1.0, -1.0} : Pair{1.0, 1.0};
        const Pair sinOut = odd ? c : s;
        const Pair cosOut = odd ? -s : c;
        return {sinOut * sign, cosOut * sign};
    }

    template <typename T>
    static void reducedSinCos(T phase, T& shifted, T& s, T& c) noexcept
    {
        shifted = 4.0 * phase + roundingShift;
        const T quarter = shifted - roundingShift;
        const T r = phase - 0.25 * quarter; // exact, within [-1/8, 1/8]
        const T r2 = r * r;
        const T r4 = r2 * r2;
        const T r8 = r4 * r4;

        // Taylor coefficients of sin(2 pi r) and cos(2 pi r).
        constexpr double s1 = 6.2831853071795862, s3 = -41.341702240399762, s5 = 81.605249276075057,
                         s7 = -76.705859753061389, s9 = 42.058693944897655, s11 = -15.09464257682299,
                         s13 = 3.819952584848282, s15 = -0.71812230177850056;
        constexpr double k0 = 1.0, k2 = -19.739208802178716, k4 = 64.939394022668296,
                         k6 = -85.456817206693728, k8 = 60.244641371876661, k10 = -26.426256783374399,
                         k12 = 7.9035363713184692, k14 = -1.714390711088672;
        const T sinOdd =
            ((s1 + s3 * r2) + r4 * (s5 + s7 * r2)) + r8 * ((s9 + s11 * r2) + r4 * (s13 + s15 * r2));
        s = r * sinOdd;
        c = ((k0 + k2 * r2) + r4 * (k4 + k6 * r2)) + r8 * ((k8 + k10 * r2) + r4 * (k12 + k14 * r2));
    }

    static double sinTwoPi(double phase) noexcept { return sinCosTwoPi(phase).sin; }
};
