/*
 * Measures lanesRationalTanh against std::tanh in double precision over about -12 to 12, then
 * checks odd symmetry, tiny arguments and saturation out to infinity, passing every input through
 * tanhOf four lanes at a time.
 */
#include "shared/engines/dsp/RationalTanh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

using qel::fx::FloatLanes;
using qel::fx::lanesRationalTanh;

namespace
{
/** The four lanes of tanh for four different inputs, so that a lane mixed up with another shows. */
std::array<float, 4> tanhOf (std::array<float, 4> x)
{
    std::array<float, 4> y{};
    lanesRationalTanh (FloatLanes::load (x.data())).store (y.data());
    return y;
}
} // namespace

TEST (RationalTanh, StaysWithinItsBoundOfTanh)
{
    double worstAbsolute = 0, worstRelativeNearZero = 0;
    // Tracked apart from the error, since a result slightly above 1 could still meet the 4e-7
    // bound.
    float largest = 0;
    for (int i = -1200000; i <= 1200000; i += 4)
    {
        std::array<float, 4> x{};
        for (int lane = 0; lane < 4; ++lane)
            x[size_t (lane)] = static_cast<float> ((i + lane) * 1e-5);
        const auto y = tanhOf (x);
        for (int lane = 0; lane < 4; ++lane)
        {
            const double exact = std::tanh (static_cast<double> (x[size_t (lane)]));
            const double error = std::abs (y[size_t (lane)] - exact);
            worstAbsolute = std::max (worstAbsolute, error);
            largest = std::max (largest, std::abs (y[size_t (lane)]));
            if (std::abs (x[size_t (lane)]) < 0.05f && x[size_t (lane)] != 0.0f)
                worstRelativeNearZero = std::max (worstRelativeNearZero, error / std::abs (exact));
        }
    }
    EXPECT_LT (worstAbsolute, 4e-7);
    EXPECT_LT (worstRelativeNearZero, 3e-7);
    EXPECT_LE (largest, 1.0f);
}

TEST (RationalTanh, IsOddAndSaturatesFarOut)
{
    constexpr float infinity = std::numeric_limits<float>::infinity();
    // Infinity needs its own check because a plain quotient of polynomials would give NaN there,
    // and EXPECT_NEAR fails on NaN. The 1e-7 tolerance admits just 1 and the float next below it.
    const auto far = tanhOf ({1e6f, -1e6f, infinity, -infinity});
    EXPECT_NEAR (far[0], 1.0f, 1e-7f);
    EXPECT_NEAR (far[1], -1.0f, 1e-7f);
    EXPECT_NEAR (far[2], 1.0f, 1e-7f);
    EXPECT_NEAR (far[3], -1.0f, 1e-7f);

    const auto positive = tanhOf ({0.3f, 1.7f, 4.2f, 1e-30f});
    const auto negative = tanhOf ({-0.3f, -1.7f, -4.2f, -1e-30f});
    // Equality is exact: flipping the sign of an input may change nothing but the sign of the
    // result.
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_EQ (negative[size_t (lane)], -positive[size_t (lane)]);
    // The tolerance is scaled to the argument, one part in ten million; an absolute 1e-7 would
    // also accept 0.
    EXPECT_NEAR (positive[3], 1e-30f, 1e-37f);
    EXPECT_EQ (tanhOf ({0.0f, 0.0f, 0.0f, 0.0f})[0], 0.0f);
}
