#pragma once

#include "shared/engines/dsp/LaneMaths.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace qel::fx
{
/** Whether every phase stays strictly between -1 and 1 turn over the next m steps, with room to spare for the
    rounding of the steps (a millionth of a turn, against at most eight half-ulps of a turn a segment): there the whole
    part that lanesWrapTurns takes away is 0, so leaving the wrap out gives the same values. */
template <std::size_t groups>
[[nodiscard]] inline bool staysWithinATurn (const std::array<FloatLanes, groups>& phase,
                                            const std::array<FloatLanes, groups>& step, int m) noexcept
{
    const auto one = FloatLanes::broadcast (1.0f), zero = FloatLanes::broadcast (0.0f);
    const auto steps = FloatLanes::broadcast (static_cast<float> (m)), room = FloatLanes::broadcast (1.0e-6f);
    FloatLanes beyond = zero;
    for (std::size_t g = 0; g < groups; ++g)
        beyond = beyond + whereBelow (abs (phase[g]) + abs (step[g]) * steps + room, one, zero, one);
    return beyond.sum() == 0.0f;
}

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
