/*
 * Compares tanhByExp with the double-precision tanh across the positive floats, then checks zero,
 * the infinities and NaN on their own.
 */
#include "shared/engines/dsp/ExpTanh.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
using qel::fx::tanhByExp;

TEST (ExpTanh, StaysWithinItsErrorBoundOverTheWholeFloatRange)
{
    // Every 101st positive float from the smallest subnormal to infinity, against tanh in double.
    double worstAbsolute = 0, worstRelativeNearZero = 0;
    // Positive floats sort in the order of their bit patterns, so stepping the integer reaches
    // every exponent; 0x7f800000 is infinity and stays out.
    for (std::uint32_t bits = 1; bits < 0x7f800000u; bits += 101)
    {
        const float x = std::bit_cast<float> (bits);
        const double exact = std::tanh (double (x));
        const float y = tanhByExp (x);
        ASSERT_EQ (tanhByExp (-x), -y) << x;
        const double error = std::abs (double (y) - exact);
        worstAbsolute = std::max (worstAbsolute, error);
        // Near zero the absolute bound proves little: at 1e-6 an error of 1.5e-7 would be 15
        // percent.
        if (x < 0.05f)
            worstRelativeNearZero = std::max (worstRelativeNearZero, error / exact);
    }
    EXPECT_LT (worstAbsolute, 1.5e-7);
    EXPECT_LT (worstRelativeNearZero, 1.0e-7);

    EXPECT_EQ (tanhByExp (0.0f), 0.0f);
    EXPECT_EQ (tanhByExp (std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ (tanhByExp (-std::numeric_limits<float>::infinity()), -1.0f);
    EXPECT_TRUE (std::isnan (tanhByExp (std::numeric_limits<float>::quiet_NaN())));
}
} // namespace
