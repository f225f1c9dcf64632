#pragma once

#include <algorithm>
#include <cmath>

namespace qel::fx
{
/** Largest magnitude that an engine or unit lets out; anything beyond, or not finite, becomes silence. */
inline constexpr float outputGuardLimit = 64.0f;

/** Largest magnitude written into a reverb feedback loop. */
inline constexpr float feedbackClampLimit = 48.0f;

[[nodiscard]] inline float guardOutput (float x, float limit = outputGuardLimit) noexcept
{
    return (std::isfinite (x) && std::abs (x) <= limit) ? x : 0.0f;
}

/** Input samples that are not finite reach engines and filters as 0, so one bad sample cannot poison their states. */
[[nodiscard]] inline float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

[[nodiscard]] inline float clampFeedback (float x) noexcept
{
    return std::clamp (finiteOrZero (x), -feedbackClampLimit, feedbackClampLimit);
}
} // namespace qel::fx
