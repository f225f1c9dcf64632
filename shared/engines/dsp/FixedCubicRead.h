#pragma once

#include "shared/engines/dsp/DelayRing.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qel::fx
{
/** DelayRing::readCubic at a delay that stays put (an all-pass, a fixed tap): the Catmull-Rom weights are worked out
    once in set, so that a read is four whole-sample reads and four products. Same value as readCubic at that delay. */
class FixedCubicRead
{
public:
    /** The delay in samples, limited to 2 .. ring length - 3 as readCubic does. */
    void set (float delay, const DelayRing& ring) noexcept
    {
        if (! std::isfinite (delay))
            delay = 2.0f;
        delay = std::clamp (delay, 2.0f, static_cast<float> (std::max (ring.getLength() - 3, 2)));
        whole = static_cast<int> (delay);

        // readCubic lands between the samples whole + 1 and whole samples ago, at t = 1 - fraction from the older.
        const float t = 1.0f - (delay - static_cast<float> (whole));
        const float t2 = t * t, t3 = t2 * t;
        weights = {-0.5f * t + t2 - 0.5f * t3, 1.0f - 2.5f * t2 + 1.5f * t3, 0.5f * t + 2.0f * t2 - 1.5f * t3,
                   0.5f * (t3 - t2)};
    }

    [[nodiscard]] float read (const DelayRing& ring) const noexcept
    {
        return weights[0] * ring.readWhole (whole + 2) + weights[1] * ring.readWhole (whole + 1) +
               weights[2] * ring.readWhole (whole) + weights[3] * ring.readWhole (whole - 1);
    }

private:
    int whole = 2;
    std::array<float, 4> weights{0.0f, 0.0f, 1.0f, 0.0f};
};
} // namespace qel::fx
