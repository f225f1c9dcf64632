#pragma once

#include "shared/engines/dsp/StateVariable.h"

#include <numbers>

namespace qel::fx
{
/** The high-pass output x - sqrt2 band - low of the trapezoidal state-variable filter, with the same coefficients as
    its low-pass. The band output is the mean of the first integrator state before and after the step. */
struct StateVariableHighPass
{
    StateVariableLowPass core;

    float process (float x, const SvfCoefficients& c) noexcept
    {
        constexpr float damping = std::numbers::sqrt2_v<float>;
        const float stateBefore = core.ic1;
        const float low = core.process (x, c);
        const float band = 0.5f * (core.ic1 + stateBefore);
        return x - damping * band - low;
    }

    void reset() noexcept { core.reset(); }
    [[nodiscard]] bool isFinite() const noexcept { return core.isFinite(); }
};
} // namespace qel::fx
