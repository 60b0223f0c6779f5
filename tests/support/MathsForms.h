#pragma once

#include "processor/dsp/Maths.h"

#include <gtest/gtest.h>

#include <string>

// Typed tests over both maths policies: the reference form and the fast form the instrument runs.
namespace MathsForms
{
using Both = testing::Types<ReferenceMaths, FastMaths>;

struct Name
{
    template <typename Maths>
    static std::string GetName(int)
    {
        return Maths::isFast ? "FastMaths" : "ReferenceMaths";
    }
};
} // namespace MathsForms
