/*
 * Detects onsets in an envelope fed one value per call. process smooths it into a held peak that
 * rises at once and falls slowly, then compares that with the held value one window earlier. A
 * large enough rise fires once, and the detector must re-arm before it can fire again. prepare
 * sets the sizes and thresholds and ends with a reset.
 */
#include "shared/engines/modulation/EnvelopeFollower.h"

#include <algorithm>
#include <cmath>

namespace qel::fx
{
void EnvelopeFollower::prepare (float sampleRate, float releaseMs, float windowMs, float riseRatioToFire,
                                float rearmRatioToArm, float smallestRise, float holdMs)
{
    const double fs = sampleRate > 0.0f ? sampleRate : 44100.0;
    // The held value falls by e^-2 over the release time.
    decay = static_cast<float> (std::exp (-2.0 / (std::max (releaseMs * 0.001, 0.0001) * fs)));
    window.assign (static_cast<size_t> (std::max (std::lround (fs * windowMs * 0.001), 1L)), 0.0f);
    riseRatio = riseRatioToFire;
    rearmRatio = rearmRatioToArm;
    minRise = smallestRise;
    holdSamples = static_cast<int> (std::max (std::lround (fs * holdMs * 0.001), 0L));
    reset();
}

void EnvelopeFollower::reset() noexcept
{
    held = 0.0f;
    std::fill (window.begin(), window.end(), 0.0f);
    writePosition = 0;
    // Counts the hold as already over, so the first onset can fire.
    sinceOnset = holdSamples;
    armed = true;
}

bool EnvelopeFollower::process (float envelope) noexcept
{
    held = envelope > held ? envelope : envelope + (held - envelope) * decay;

    float old = 0.0f;
    if (! window.empty())
    {
        // The slot about to be overwritten holds the value from window.size() calls ago.
        old = window[static_cast<size_t> (writePosition)];
        window[static_cast<size_t> (writePosition)] = held;
        if (++writePosition >= static_cast<int> (window.size()))
            writePosition = 0;
    }

    if (sinceOnset < holdSamples)
        ++sinceOnset;

    const float rise = held - old;
    // The floor avoids division by zero: a rise from 0 to 0.01 gives a ratio of 100.
    const float ratio = rise / std::max (old, 0.0001f);

    if (! armed)
    {
        if (ratio < rearmRatio)
            armed = true;
        return false;
    }
    if (rise > minRise && ratio > riseRatio)
    {
        // Disarms even during the hold time, so a suppressed rise does not fire late.
        armed = false;
        if (sinceOnset >= holdSamples)
        {
            sinceOnset = 0;
            return true;
        }
    }
    return false;
}
} // namespace qel::fx
