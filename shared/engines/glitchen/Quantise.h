#pragma once

#include <cmath>

namespace qel::fx::glitchen
{
/** x rounded to the nearest multiple of step, halves upwards: floor (x / step + 0.5) step, with the reciprocal of the
    step given. Floors by truncation, which the baseline instruction set does without a library call. */
[[nodiscard]] inline float quantiseToStep (float x, float step, float inverseStep) noexcept
{
    constexpr float wholeFromHere = 8388608.0f; // 2^23: every float this large is whole already
    const float v = x * inverseStep + 0.5f;
    if (! (std::abs (v) < wholeFromHere))
        return v * step;
    float whole = static_cast<float> (static_cast<int> (v));
    if (whole > v)
        whole -= 1.0f;
    return whole * step;
}
} // namespace qel::fx::glitchen
