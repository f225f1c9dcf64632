/*
 * Runs a block through all-pass stages in series, their delay buffers end to end in one pool whose
 * room per stage allocate fixes before setLengths picks lengths within it.
 */
#include "shared/engines/reverb/spring/DispersionChain.h"

#include "shared/engines/reverb/spring/AllpassSegment.h"

#include <algorithm>

namespace qel::fx::spring
{
// For a base of 10, stage 0 gets 6.4, rounded to 6, and stage 11 gets 13.6, rounded to 14.
int DispersionChain::stageLength (int i, double baseSamples) noexcept
{
    const double share = static_cast<double> (i) / (numStages - 1) * 2.0 * spread + (1.0 - spread);
    return std::max (1, static_cast<int> (share * baseSamples + 0.5));
}

void DispersionChain::allocate (double longestBaseSamples)
{
    int total = 0;
    for (int i = 0; i < numStages; ++i)
    {
        offset[static_cast<size_t> (i)] = total;
        capacity[static_cast<size_t> (i)] = stageLength (i, longestBaseSamples);
        total += capacity[static_cast<size_t> (i)];
    }
    pool.assign (static_cast<size_t> (total), 0.0f);
    setLengths (longestBaseSamples);
}

void DispersionChain::setLengths (double baseSamples) noexcept
{
    totalDelay = 0;
    for (size_t i = 0; i < numStages; ++i)
    {
        length[i] = std::min (capacity[i], stageLength (static_cast<int> (i), baseSamples));
        // A position kept beyond a shorter new length would make the segment length in process
        // negative.
        position[i] = 0;
        totalDelay += length[i];
    }
}

void DispersionChain::clear() noexcept
{
    std::fill (pool.begin(), pool.end(), 0.0f);
    position.fill (0);
}

void DispersionChain::process (float* samples, int n) noexcept
{
    // Before allocate the lengths are 0, and the loop below would never advance.
    if (pool.empty())
        return;

    // Stage by stage over the run, cut where a stage's position wraps: within a segment no sample depends on another.
    const float a = coefficient;
    for (size_t s = 0; s < numStages; ++s)
    {
        float* const buffer = pool.data() + offset[s];
        const int stageEnd = length[s];
        int p = position[s];
        for (int i = 0; i < n;)
        {
            // With a length of 6, position 4 and n = 10 the segments are 2, 6 and 2, and the
            // position ends at 2.
            const int len = std::min (stageEnd - p, n - i);
            passSegment (std::array<float*, 1>{buffer + p}, samples + i, len, a);
            i += len;
            p += len;
            if (p == stageEnd)
                p = 0;
        }
        position[s] = p;
    }
}
} // namespace qel::fx::spring
