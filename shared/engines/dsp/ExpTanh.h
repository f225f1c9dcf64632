#pragma once

#include <cmath>

namespace qel::fx
{
/** tanh through one exponential, 1 - 2 / (e^(2|x|) + 1) with the sign of x, and its Taylor series near 0 where that
    form would cancel. Within 1.5e-7 of tanh everywhere (absolute) and within 1e-7 relative below |x| = 0.05, at
    about a third of the cost of std::tanh. A value that is not a number stays one. */
[[nodiscard]] inline float tanhByExp (float x) noexcept
{
    constexpr float seriesLimit = 0.05f;
    const float magnitude = std::abs (x);
    if (magnitude < seriesLimit)
    {
        // x - x^3 / 3 + 2 x^5 / 15; the next term, 17 x^7 / 315, is below 5e-11 here.
        const float x2 = x * x;
        return x * (1.0f + x2 * (-1.0f / 3.0f + x2 * (2.0f / 15.0f)));
    }
    const float y = 1.0f - 2.0f / (std::exp (2.0f * magnitude) + 1.0f);
    return std::copysign (y, x);
}
} // namespace qel::fx
