#pragma once

#include <numbers>

namespace qel::fx
{
/** The coefficient m of the first-order all-pass y = m u + u[-1] - m y[-1] whose phase passes -90 degrees at the
    corner f: m = (t - 1) / (t + 1) with t = tan (pi f / fs). Worked out as tan (pi f / fs - pi / 4) by its [5/4]
    Padé approximant, which stays within 4e-7 of the exact value (in float) for every corner from 0 to fs / 2, at a
    fraction of the cost of std::tan; for sweeps that retune their stages every sample. */
[[nodiscard]] inline float allpassCoefficient (float cornerHz, float sampleRate) noexcept
{
    const float x = std::numbers::pi_v<float> * (cornerHz / sampleRate - 0.25f); // within ±pi/4
    const float x2 = x * x;
    return x * (945.0f - x2 * (105.0f - x2)) / (945.0f - x2 * (420.0f - 15.0f * x2));
}
} // namespace qel::fx
