#pragma once

#include <algorithm>

// The whole numbers a rhythm divides the clock by and a sub-oscillator divides its oscillator's pitch
// by, so that a sub always sits on the sub-harmonic series.
namespace DivisionRange
{
constexpr int minimum = 1;
constexpr int maximum = 16;

constexpr int clamp(int division) noexcept
{
    return std::clamp(division, minimum, maximum);
}
} // namespace DivisionRange
