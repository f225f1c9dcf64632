#pragma once

#include "shared/engines/dsp/DelayRing.h"
#include "shared/engines/dsp/FloatLanes.h"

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

    /** The longest run whose reads all see samples written before it: the newest point lies whole - 1 samples back. */
    [[nodiscard]] int longestRun() const noexcept { return whole - 1; }

    /** read over a run of n samples, value for value: out[i] is what read gives at sample i of the run, with the
        ring's write position i samples on from where the run starts. alreadyWritten is how many of the run's samples
        the ring has taken: 0, when the reads come first (then n is at most longestRun, so that no read reaches a
        sample of the run), or n, when the run was written first (then the delay and n together stay within the
        ring's length, so that no write overtakes a read). Four reads go side by side where the run's points lie
        within the buffer without wrapping. */
    void readRun (const DelayRing& ring, float* out, int n, int alreadyWritten = 0) const noexcept
    {
        const int length = ring.getLength();
        int oldest = ring.getWritePosition() - alreadyWritten - (whole + 2); // the first point of sample 0's read
        while (oldest < 0)
            oldest += length;

        int i = 0;
        if (oldest + n + 2 < length) // the run's points lie side by side
        {
            const float* x = ring.data() + oldest;
            const auto w0 = FloatLanes::broadcast (weights[0]), w1 = FloatLanes::broadcast (weights[1]),
                       w2 = FloatLanes::broadcast (weights[2]), w3 = FloatLanes::broadcast (weights[3]);
            for (; i + FloatLanes::size <= n; i += FloatLanes::size)
                (w0 * FloatLanes::load (x + i) + w1 * FloatLanes::load (x + i + 1) + w2 * FloatLanes::load (x + i + 2) +
                 w3 * FloatLanes::load (x + i + 3))
                    .store (out + i);
        }
        for (; i < n; ++i)
        {
            const auto at = [&] (int k)
            {
                const int p = oldest + i + k;
                return ring.data()[p >= length ? p - length : p];
            };
            out[i] = weights[0] * at (0) + weights[1] * at (1) + weights[2] * at (2) + weights[3] * at (3);
        }
    }

private:
    int whole = 2;
    std::array<float, 4> weights{0.0f, 0.0f, 1.0f, 0.0f};
};
} // namespace qel::fx
