#pragma once

#include "shared/engines/dsp/LaneMaths.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace qel::fx
{
/** lanesSlowSineRun for several groups of lanes over the same run: out[i][g] is what lanesSlowSineRun gives group g
    at sample i, phase[g] ends where it leaves that group's phase. Each phase steps through a chain of dependent
    operations sample by sample; taken group by group in turn within each sample, the chains of the groups overlap
    instead of following one another. The same steps in the same order for every group, so the same values (the
    wraps left out where they take away nothing: staysWithinATurn). */
template <std::size_t groups>
inline void lanesSlowSineRuns (std::array<FloatLanes, groups>& phase, const std::array<FloatLanes, groups>& step,
                               std::array<FloatLanes, groups>* out, int n) noexcept
{
    std::array<FloatLanes, groups> from;
    for (std::size_t g = 0; g < groups; ++g)
        from[g] = lanesTurnSine (phase[g]);

    for (int i = 0; i < n; i += slowSineSpan)
    {
        const int m = std::min (slowSineSpan, n - i);
        if (staysWithinATurn (phase, step, m))
        {
            for (int j = 0; j < m; ++j)
                for (std::size_t g = 0; g < groups; ++g)
                    phase[g] = phase[g] + step[g];
        }
        else
        {
            for (int j = 0; j < m; ++j)
                for (std::size_t g = 0; g < groups; ++g)
                    phase[g] = lanesWrapTurns (phase[g] + step[g]);
        }
        if (m == 1) // the last sample: no segment to draw, and nothing after it needs the sine
        {
            out[i] = from;
            break;
        }
        const auto perStep = FloatLanes::broadcast (1.0f / static_cast<float> (m));
        for (std::size_t g = 0; g < groups; ++g)
        {
            const FloatLanes to = lanesTurnSine (phase[g]);
            const FloatLanes slope = (to - from[g]) * perStep;
            for (int j = 0; j < m; ++j)
                out[i + j][g] = from[g] + slope * FloatLanes::broadcast (static_cast<float> (j));
            from[g] = to;
        }
    }
}
} // namespace qel::fx
