#pragma once

#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/OnePole.h"

#include <array>
#include <cstddef>

namespace qel::fx::spring
{
/** The damping inside every spring loop: a low-pass blended with the direct signal, then a high-pass that keeps only a
    share of the lows, times the loop gain. */
struct LoopFilter
{
    float loopGain = 0.0f;
    float highPassKeep = 1.0f; // share of the lows that the loop keeps
    float blend = 1.0f;        // share of the signal that bypasses the low-pass
    float highPassCoefficient = 0.0f, lowPassCoefficient = 0.0f;
    OnePole highPassState, lowPassState;

    float process (float x) noexcept
    {
        const float lowPassed = lowPassState.process (x, lowPassCoefficient);
        const float blended = (1.0f - blend) * lowPassed + blend * x;
        const float lows = highPassState.process (blended, highPassCoefficient);
        return (blended - (1.0f - highPassKeep) * lows) * loopGain;
    }

    void reset() noexcept
    {
        highPassState.reset();
        lowPassState.reset();
    }
};

/** Closes several loops over a run, side by side so that their filters' recursions overlap: what returned from each
    loop passes its filter and goes back into its ring with feed. Returns into sum, when given, the loops' outputs
    added in order. Loop is any type with a DelayRing ring and a LoopFilter filter. */
template <typename Loop, std::size_t Count>
void closeLoops (const std::array<Loop*, Count>& loops, const std::array<const float*, Count>& returned,
                 const float* feed, float* sum, int n) noexcept
{
    std::array<LoopFilter, Count> filters; // local copies, which the compiler keeps out of memory
    for (std::size_t j = 0; j < Count; ++j)
        filters[j] = loops[j]->filter;

    for (int i = 0; i < n; ++i)
    {
        float total = 0.0f;
        for (std::size_t j = 0; j < Count; ++j)
        {
            const float out = filters[j].process (returned[j][i]);
            loops[j]->ring.write (clampFeedback (out + feed[i]));
            loops[j]->ring.advance();
            total += out;
        }
        if (sum != nullptr)
            sum[i] = total;
    }

    for (std::size_t j = 0; j < Count; ++j)
        loops[j]->filter = filters[j];
}
} // namespace qel::fx::spring
