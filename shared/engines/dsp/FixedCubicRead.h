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
        ring's length, so that no write overtakes a read). Four reads go side by side wherever their points lie
        within the buffer without wrapping; only the reads whose points straddle the ring's end go one by one. */
    void readRun (const DelayRing& ring, float* out, int n, int alreadyWritten = 0) const noexcept
    {
        const int length = ring.getLength();
        int oldest = ring.getWritePosition() - alreadyWritten - (whole + 2); // the first point of sample 0's read
        while (oldest < 0)
            oldest += length;

        const float* const x = ring.data();
        const auto w0 = FloatLanes::broadcast (weights[0]), w1 = FloatLanes::broadcast (weights[1]),
                   w2 = FloatLanes::broadcast (weights[2]), w3 = FloatLanes::broadcast (weights[3]);
        const auto weighed = [this] (float a, float b, float c, float d)
        { return weights[0] * a + weights[1] * b + weights[2] * c + weights[3] * d; };
        const auto sideBySide = [&] (int first, float* o, int count) // reads whose points do not wrap
        {
            const float* const p = x + first;
            int j = 0;
            for (; j + FloatLanes::size <= count; j += FloatLanes::size)
                (w0 * FloatLanes::load (p + j) + w1 * FloatLanes::load (p + j + 1) + w2 * FloatLanes::load (p + j + 2) +
                 w3 * FloatLanes::load (p + j + 3))
                    .store (o + j);
            for (; j < count; ++j)
                o[j] = weighed (p[j], p[j + 1], p[j + 2], p[j + 3]);
        };

        if (oldest + n + 2 < length) // the whole run's points lie side by side
        {
            sideBySide (oldest, out, n);
            return;
        }
        for (int i = 0; i < n;)
        {
            const int start = oldest + i < length ? oldest + i : oldest + i - length; // of sample i's points
            const int count = std::min (n - i, length - 3 - start);
            if (count > 0)
            {
                sideBySide (start, out + i, count);
                i += count;
                continue;
            }
            const auto at = [&] (int k) { return x[start + k < length ? start + k : start + k - length]; };
            out[i] = weighed (at (0), at (1), at (2), at (3)); // its points straddle the ring's end
            ++i;
        }
    }

private:
    int whole = 2;
    std::array<float, 4> weights{0.0f, 0.0f, 1.0f, 0.0f};
};
} // namespace qel::fx
