#pragma once

#include "shared/engines/dsp/OnePole.h"

#include <algorithm>
#include <cmath>

namespace qel::fx::glitchen
{
/** The cut-off and carrier knobs of the distortion engines: a 0..1 position bent by the curve exponent and spread
    exponentially from lowHz to highHz. */
[[nodiscard]] inline float sweptFrequency (float position, float lowHz, float highHz, float curve) noexcept
{
    const float bent = std::pow (std::clamp (position, 0.0f, 1.0f), curve);
    return std::clamp (lowHz * std::pow (highHz / lowHz, bent), lowHz, highHz);
}

/** Smoothed controls and filter coefficients of the distortion engines move once every this many samples. */
inline constexpr int controlInterval = 16;

/** The glide of their cut-offs: a 250 Hz one-pole evaluated at the control rate. */
[[nodiscard]] inline float controlRateSmoothing (double sampleRate) noexcept
{
    constexpr double glideCornerHz = 250.0;
    return onePoleCoefficient (glideCornerHz, sampleRate / controlInterval);
}

/** Cut-offs at or above this pass the low-pass stages by. */
inline constexpr float lowPassBypassHz = 19000.0f;
} // namespace qel::fx::glitchen
