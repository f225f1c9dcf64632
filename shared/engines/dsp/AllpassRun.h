#pragma once

#include "shared/engines/dsp/DelayRing.h"
#include "shared/engines/dsp/FixedCubicRead.h"

#include <algorithm>
#include <array>

namespace qel::fx
{
/** A Schroeder all-pass on a ring read at a fixed delay, w = x + g r, y = r - g w, over n samples in place: in runs
    short enough that every read of a run precedes its writes, so that the reads and the arithmetic go four samples
    side by side. The same values as the all-pass sample by sample (read, write w, advance). */
inline void allpassRun (DelayRing& ring, const FixedCubicRead& tap, float gain, float* x, int n) noexcept
{
    constexpr int longestPass = 64;
    const int longest = std::clamp (tap.longestRun(), 1, longestPass);
    for (int start = 0; start < n; start += longest)
    {
        const int len = std::min (longest, n - start);
        float* const run = x + start;
        std::array<float, longestPass> r, w;
        tap.readRun (ring, r.data(), len);
        for (int i = 0; i < len; ++i)
        {
            const auto k = static_cast<std::size_t> (i);
            w[k] = run[i] + gain * r[k];
            run[i] = r[k] - gain * w[k];
        }
        ring.writeRun (w.data(), len);
    }
}
} // namespace qel::fx
