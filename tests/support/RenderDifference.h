#pragma once

// How far one render is from another: the energy of the difference relative to the energy of the
// second render, in dB (minus infinity for identical renders). Renders of different lengths are as
// far apart as can be: plus infinity.

#include <cmath>
#include <limits>
#include <vector>

inline double differenceDb(const std::vector<float>& render, const std::vector<float>& reference)
{
    if (render.size() != reference.size())
        return std::numeric_limits<double>::infinity();
    double signal = 0.0, difference = 0.0;
    for (size_t i = 0; i < reference.size(); ++i)
    {
        signal += double(reference[i]) * reference[i];
        const double d = double(render[i]) - double(reference[i]);
        difference += d * d;
    }
    if (difference == 0.0)
        return -std::numeric_limits<double>::infinity();
    return signal > 0.0 ? 10.0 * std::log10(difference / signal) : std::numeric_limits<double>::infinity();
}
