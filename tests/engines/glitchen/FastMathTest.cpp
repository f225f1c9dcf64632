/*
 * Sweeps fast base-2 logarithm, exponential and asinh approximations in float and holds the worst
 * error of each sweep under a fixed bound. Single values that must come out exact, or clamp, are
 * checked after the sweep.
 */
#include "shared/engines/dsp/AsinhByLog.h"
#include "shared/engines/dsp/FastLogExp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using namespace qel::fx;

// Each approximation against the double-precision function over its whole range, at steps fine enough to meet every
// mantissa pattern many times over.

TEST (FastLogExp, Log2IsWithinItsBoundEverywhere)
{
    double worst = 0;
    for (double e = -125.9; e < 127.0; e += 0.0001)
    {
        const auto x = static_cast<float> (std::exp2 (e));
        // Taken from the rounded float rather than from e, so rounding the argument does not count
        // as error of the approximation.
        const double exact = std::log2 (static_cast<double> (x));
        // Absolute error while |log2| is below 1, relative beyond: near x = 1 the logarithm passes
        // through 0, where a relative error would blow up.
        worst = std::max (worst, std::abs (fastLog2 (x) - exact) / std::max (1.0, std::abs (exact)));
    }
    EXPECT_LT (worst, 1.5e-7);
    EXPECT_EQ (fastLog2 (1.0f), 0.0f);
    EXPECT_EQ (fastLog2 (0.25f), -2.0f);
}

TEST (FastLogExp, Exp2IsWithinItsBoundAndClampsOutsideTheNormalRange)
{
    double worst = 0;
    for (double x = -126.0; x <= 127.0; x += 0.00013)
    {
        const auto xf = static_cast<float> (x);
        const double exact = std::exp2 (static_cast<double> (xf));
        worst = std::max (worst, std::abs (fastExp2 (xf) - exact) / exact);
    }
    EXPECT_LT (worst, 3e-7);
    EXPECT_EQ (fastExp2 (3.0f), 8.0f);
    // Inputs clamp to -126 and 127, so results stay normal and finite instead of reaching 0 or
    // infinity.
    EXPECT_FLOAT_EQ (fastExp2 (-1000.0f), std::exp2 (-126.0f));
    EXPECT_FLOAT_EQ (fastExp2 (1000.0f), std::exp2 (127.0f));
}

TEST (AsinhByLog, IsWithinItsBoundFromTinyToHugeArguments)
{
    double worst = 0;
    for (double e = -40.0; e < 60.0; e += 0.0001)
    {
        const auto x = static_cast<float> (std::exp2 (e));
        for (float v : {x, -x})
        {
            const double exact = std::asinh (static_cast<double> (v));
            worst = std::max (worst, std::abs (asinhByLog (v) - exact) / std::abs (exact));
        }
    }
    EXPECT_LT (worst, 6e-7);
    // The relative error above cannot cover zero, where it would divide by 0.
    EXPECT_EQ (asinhByLog (0.0f), 0.0f);
}
} // namespace
