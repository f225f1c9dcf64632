#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qel::fx
{
/** Coefficients of the trapezoidal state-variable low-pass with Butterworth damping (sqrt 2). The default is a filter
    at a quarter of the sample rate, so that a low-pass used before its owner computes coefficients stays stable. */
struct SvfCoefficients
{
    float a1 = 0.29289323f, a2 = 0.29289323f, a3 = 0.29289323f;
};

/** The state-variable low-pass of the distortion engines: g = tan (pi f / fs) with f kept within 10 Hz .. 0.49 fs. */
[[nodiscard]] inline SvfCoefficients svfCoefficients (double hz, double sampleRate) noexcept
{
    constexpr double lowestHz = 10.0;
    constexpr double highestFractionOfRate = 0.49;
    constexpr double damping = std::numbers::sqrt2;

    const double highestHz = highestFractionOfRate * sampleRate;
    const double f = hz >= lowestHz ? std::min (hz, highestHz) : std::min (lowestHz, highestHz); // NaN goes low
    const double g = std::tan (std::numbers::pi * f / sampleRate);
    const double a1 = 1.0 / (1.0 + g * (g + damping));
    const double a2 = g * a1;
    return {static_cast<float> (a1), static_cast<float> (a2), static_cast<float> (g * a2)};
}

/** One channel of the state-variable low-pass; the coefficients are held by the owner, which often shares them. */
struct StateVariableLowPass
{
    float ic1 = 0.0f, ic2 = 0.0f;

    float process (float x, const SvfCoefficients& c) noexcept
    {
        const float t = x - ic2;
        const float band = c.a1 * ic1 + c.a2 * t;
        const float low = ic2 + c.a2 * ic1 + c.a3 * t;
        ic1 = 2.0f * band - ic1;
        ic2 = 2.0f * low - ic2;
        return low;
    }

    void reset() noexcept { ic1 = ic2 = 0.0f; }
    [[nodiscard]] bool isFinite() const noexcept { return std::isfinite (ic1) && std::isfinite (ic2); }

    /** Clears the filter when its state has become unusable, so one bad value cannot silence the owner. */
    void clearIfNotFinite() noexcept
    {
        if (! isFinite())
            reset();
    }
};
} // namespace qel::fx
