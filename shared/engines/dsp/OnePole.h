#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qel::fx
{
/** Coefficient of the one-pole smoother y += c (x - y) with corner frequency hz: c = 1 - exp(-2 pi f / fs), in 0..1. */
[[nodiscard]] inline float onePoleCoefficient (double hz, double sampleRate) noexcept
{
    return std::clamp (static_cast<float> (1.0 - std::exp (-2.0 * std::numbers::pi * hz / sampleRate)), 0.0f, 1.0f);
}

/** Coefficient of the one-pole smoother with time constant seconds: c = 1 - exp(-1 / (T fs)), in 0..1. */
[[nodiscard]] inline float timeConstantCoefficient (double seconds, double sampleRate) noexcept
{
    if (! (seconds > 0.0))
        return 1.0f;
    return std::clamp (static_cast<float> (1.0 - std::exp (-1.0 / (seconds * sampleRate))), 0.0f, 1.0f);
}

/** Unit-variance factor of white noise low-passed by a one-pole with coefficient c: sqrt((2 - c) / c). */
[[nodiscard]] inline float unitVarianceFactor (float coefficient) noexcept
{
    return coefficient > 0.0f ? std::sqrt ((2.0f - coefficient) / coefficient) : 0.0f;
}

/** The one-pole low-pass y += c (x - y); the coefficient is held by the owner, which often shares it. */
struct OnePole
{
    float state = 0.0f;

    float process (float input, float coefficient) noexcept
    {
        state += coefficient * (input - state);
        return state;
    }

    float highPass (float input, float coefficient) noexcept { return input - process (input, coefficient); }
    void reset (float value = 0.0f) noexcept { state = value; }
};
} // namespace qel::fx
