#pragma once

#include "shared/engines/dsp/Biquad.h"
#include "shared/engines/dsp/LaneMaths.h"

#include <cmath>
#include <numbers>

namespace qel::fx
{
// Filters and a shaper for engines that run their channels side by side in the lanes of FloatLanes (left in lane 0,
// right in lane 1): each lane rounds exactly as the scalar filter does.

/** sqrt of each lane. */
[[nodiscard]] inline FloatLanes lanesSqrt (FloatLanes x) noexcept
{
#if QEL_FX_FLOAT_LANES_SSE2
    return {_mm_sqrt_ps (x.v)};
#else
    FloatLanes r;
    for (std::size_t i = 0; i < 4; ++i)
        r.v[i] = std::sqrt (x.v[i]);
    return r;
#endif
}

/** Lanes 0 and 1 of a, then lanes 0 and 1 of b: two stereo values in one vector. */
[[nodiscard]] inline FloatLanes lanesJoinLow (FloatLanes a, FloatLanes b) noexcept
{
#if QEL_FX_FLOAT_LANES_SSE2
    return {_mm_movelh_ps (a.v, b.v)};
#else
    return {{a.v[0], a.v[1], b.v[0], b.v[1]}};
#endif
}

/** Lanes 2 and 3 of x moved down to 0 and 1 (and kept in 2 and 3). */
[[nodiscard]] inline FloatLanes lanesHigh (FloatLanes x) noexcept
{
#if QEL_FX_FLOAT_LANES_SSE2
    return {_mm_movehl_ps (x.v, x.v)};
#else
    return {{x.v[2], x.v[3], x.v[2], x.v[3]}};
#endif
}

/** asinhByLog of each lane for x of 0 and above, with the logarithm taken by lanesLog2: within 5e-7 of std::asinh
    (relative) below x = 1e18. */
[[nodiscard]] inline FloatLanes lanesAsinhOfMagnitude (FloatLanes x) noexcept
{
    const auto c = [] (float k) { return FloatLanes::broadcast (k); };
    const FloatLanes x2 = x * x;
    const FloatLanes series =
        x * (c (1.0f) +
             x2 * (c (-1.0f / 6.0f) + x2 * (c (3.0f / 40.0f) + x2 * (c (-5.0f / 112.0f) + x2 * c (35.0f / 1152.0f)))));
    const FloatLanes closed = c (std::numbers::ln2_v<float>) * lanesLog2 (x + lanesSqrt (x2 + c (1.0f)));
    return whereBelow (x, c (0.25f), series, closed);
}

/** A biquad in transposed direct form II on every lane, as Biquad::process. */
struct LaneBiquad
{
    FloatLanes s1 = FloatLanes::broadcast (0.0f), s2 = FloatLanes::broadcast (0.0f);

    /** The coefficients, one in every lane. */
    struct Coefficients
    {
        FloatLanes b0, b1, b2, a1, a2;

        static Coefficients of (const BiquadCoefficients& c) noexcept
        {
            return {FloatLanes::broadcast (c.b0), FloatLanes::broadcast (c.b1), FloatLanes::broadcast (c.b2),
                    FloatLanes::broadcast (c.a1), FloatLanes::broadcast (c.a2)};
        }
    };

    FloatLanes process (FloatLanes x, const Coefficients& c) noexcept
    {
        const FloatLanes y = c.b0 * x + s1;
        s1 = c.b1 * x - c.a1 * y + s2;
        s2 = c.b2 * x - c.a2 * y;
        return y;
    }

    /** process (0), which leaves out the products with the input: the same values. */
    FloatLanes processSilence (const Coefficients& c) noexcept
    {
        const FloatLanes y = s1;
        s1 = s2 - c.a1 * y;
        s2 = FloatLanes::broadcast (0.0f) - c.a2 * y;
        return y;
    }
};
} // namespace qel::fx
