#pragma once

#include "shared/engines/dsp/OnePole.h"

namespace qel::fx::spring
{
/** The swing of an amp's tank after the player stops: a gate watches the input, and once its envelope falls below a
    quarter of its recent peak the lows and the highs of the tank's sound wobble in level, at 2.4 and 4.8 Hz, fading
    out over a window that grows with the decay. */
class AmpWobble
{
public:
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** Sets the window from the decay in seconds. */
    void setDecay (float decaySeconds) noexcept;

    /** One sample: input is the conditioned input that the gate watches, tank the signal that wobbles. */
    float process (float input, float tank) noexcept;

    /** process over n samples (at most maxRun), tank in place: the gate and the band split sample by sample, the
        swings four samples side by side. The same values as process. */
    void processRun (const float* input, float* tank, int n) noexcept;

    static constexpr int maxRun = 64;

private:
    // Gate.
    float envelopeRelease = 0.0f, peakRelease = 0.0f, gateSmoothing = 1.0f;
    float envelope = 0.0f, peak = 0.0f, smoothedGate = 0.0f;
    double secondsSinceInput = 0.0;
    double sampleSeconds = 1.0 / 44100.0;

    // Band split at 1200 Hz: two one-poles, the second on what the first left.
    float splitCoefficient = 0.0f;
    OnePole splitFirst, splitSecond;

    float windowSeconds = 1.72f;
};
} // namespace qel::fx::spring
