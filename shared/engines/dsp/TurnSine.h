#pragma once

#include <cmath>

namespace qel::fx
{
/** sin (2 pi turns) by an odd polynomial on the quarter wave, within 1e-6 of std::sin for |turns| below 2^31.
    Free of branches and selects, so that a loop over many slow modulators vectorises. */
[[nodiscard]] inline float turnSine (float turns) noexcept
{
    // Into -0.5 .. 0.5 turns by truncation (floor is a library call on the baseline instruction set), then onto the
    // quarter wave: sin (2 pi t) = sign (t) sin (2 pi r) with r = 0.25 - |0.25 - |t||.
    float t = turns - static_cast<float> (static_cast<int> (turns));
    t -= static_cast<float> (static_cast<int> (t + t));
    const float r = 0.25f - std::abs (0.25f - std::abs (t));

    // Taylor coefficients of sin (2 pi r) to the 11th power; the remainder is below 1e-7 on the quarter wave.
    constexpr float c1 = 6.28318531f, c3 = -41.3417022f, c5 = 81.6052492f, c7 = -76.7058597f, c9 = 42.0586940f,
                    c11 = -15.0946426f;
    const float r2 = r * r;
    return std::copysign (r * (c1 + r2 * (c3 + r2 * (c5 + r2 * (c7 + r2 * (c9 + r2 * c11))))), t);
}

/** Keeps a phase in cycles within 0 .. 1 after an increment below 1: minus 1 once it reaches 1. */
[[nodiscard]] inline float wrapTurns (float phase) noexcept
{
    return phase - static_cast<float> (static_cast<int> (phase));
}
} // namespace qel::fx
