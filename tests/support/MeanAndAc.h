#pragma once

// The mean of a stretch of signal and its RMS level about that mean: a DC offset and what moves.

#include <cmath>
#include <cstddef>

struct MeanAndAc
{
    double mean, ac;

    template <typename Sample>
    static MeanAndAc of(const Sample* x, std::size_t count)
    {
        double sum = 0.0;
        for (std::size_t i = 0; i < count; ++i)
            sum += double(x[i]);
        const double mean = sum / double(count);
        double squares = 0.0;
        for (std::size_t i = 0; i < count; ++i)
            squares += (double(x[i]) - mean) * (double(x[i]) - mean);
        return {mean, std::sqrt(squares / double(count))};
    }
};
