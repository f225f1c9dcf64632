#pragma once

#include "shared/engines/dsp/FastLogExp.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qel::fx
{
/** tanh for loops that must not branch on the signal: 1 - 2 / (2^(2|x| log2 e) + 1) through fastExp2, with the sign
    of x, and the Taylor series x - x^3/3 + 2x^5/15 below |x| = 0.05, where the first form would cancel; both are
    worked out and one is chosen, so that the compiler can keep it in vector lanes. Within 2e-7 of tanh (absolute)
    everywhere and within 1e-7 relative below |x| = 0.05. Not for a NaN. */
[[nodiscard]] inline float tanhByExp2 (float x) noexcept
{
    constexpr float seriesLimit = 0.05f;
    constexpr float saturated = 10.0f; // tanh (10) rounds to 1 in float
    const float magnitude = std::min (std::abs (x), saturated);
    const float x2 = x * x;
    const float series = x * (1.0f + x2 * (-1.0f / 3.0f + x2 * (2.0f / 15.0f)));
    const float e = fastExp2 ((2.0f * std::numbers::log2e_v<float>)*magnitude);
    const float closed = std::copysign (1.0f - 2.0f / (e + 1.0f), x);
    return magnitude < seriesLimit ? series : closed;
}
} // namespace qel::fx
