/*
 * Finds the clip length by arithmetic alone: a chain adds up whole bars, while a single pattern
 * tests bar counts against the common multiple of its lanes' periods.
 */
#include "ClipLength.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace qel::pasquin
{
int clipBars (const Song& song, const PlaySettings& settings) noexcept
{
    const double step = settings.stepLength > 0.0 && std::isfinite (settings.stepLength) ? settings.stepLength : 0.25;
    const bool pingPongOrder = settings.direction == pingPong;
    // Ping-pong plays the two end steps once per pass: 4 steps run 0 1 2 3 2 1, a period of 6.
    const auto period = [&] (int laneLength)
    { return pingPongOrder && laneLength > 1 ? 2 * laneLength - 2 : laneLength; };

    if (const int chained = std::clamp (settings.chainCount, 0, numPatterns); chained > 0)
    {
        int bars = 0;
        for (int j = 0; j < chained; ++j)
        {
            const int steps = period (song.patterns[static_cast<std::size_t> (j)].laneLength (notesLane));
            // 17 steps of 0.25 fill 2 bars; the small subtraction keeps rounding error from adding
            // a bar to an exact fit.
            bars += std::max (1, static_cast<int> (std::ceil (steps * step * 0.25 - 1e-9)));
        }
        return bars;
    }

    if (settings.direction == randomOrder)
        return 4;

    const auto& p = song.patterns[static_cast<std::size_t> (std::clamp (settings.pattern, 0, numPatterns - 1))];
    long long steps = 1;
    for (int lane = 0; lane < numLanes; ++lane)
    {
        if ((lane == cc1Lane || lane == cc2Lane) && ! song.shown[static_cast<std::size_t> (lane)])
            continue;
        steps = std::lcm (steps, static_cast<long long> (period (p.laneLength (lane))));
    }

    for (int bars : {1, 2, 4, 8, 16})
    {
        const double x = bars * 4.0 / step;
        // A bar count must hold a whole number of steps. Steps of 0.75 give 5.33 per bar and never
        // come out whole for these counts, so the result is 16.
        const double whole = std::round (x);
        if (std::abs (x - whole) <= 1e-6 && static_cast<long long> (whole) % steps == 0)
            return bars;
    }
    return 16;
}
} // namespace qel::pasquin
