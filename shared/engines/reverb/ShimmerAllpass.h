#pragma once

#include "shared/engines/dsp/AllpassRun.h"
#include "shared/engines/dsp/DelayRing.h"
#include "shared/engines/dsp/FixedCubicRead.h"

#include <algorithm>

namespace qel::fx::shimmer
{
/** A Schroeder all-pass on a ring at a fixed delay: w = x + a r, y = r - a w, where r is the ring read at the delay. */
struct Allpass
{
    DelayRing ring;
    FixedCubicRead tap;
    float gain = 0.0f;

    /** Sizes the ring for milliseconds plus 5 ms (allocates). */
    void prepare (double sampleRate, float milliseconds, float newGain)
    {
        constexpr double roomMs = 5.0;
        constexpr int padding = 4;
        ring.resize (padding + static_cast<int> (sampleRate * (roomMs + milliseconds) / 1000.0));
        tap.set (static_cast<float> (sampleRate * milliseconds / 1000.0), ring);
        gain = newGain;
    }

    /** process over n samples in place. */
    void processRun (float* x, int n) noexcept { allpassRun (ring, tap, gain, x, n); }

    float process (float x) noexcept
    {
        const float r = tap.read (ring);
        const float w = x + gain * r;
        ring.write (w);
        ring.advance();
        return r - gain * w;
    }
};
} // namespace qel::fx::shimmer
