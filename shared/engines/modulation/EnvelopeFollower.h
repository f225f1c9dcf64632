#pragma once

#include <vector>

namespace qel::fx
{
/** Note-onset detector on an envelope: holds the envelope's peaks with a slow decay and fires when the held value
    has risen sharply against its value a short window ago. After firing it stays disarmed until the rise has
    settled, and onsets are at least the hold time apart (a rise inside the hold time disarms without firing). */
class EnvelopeFollower
{
public:
    /** Sizes the window ring (allocates) and resets. A rate of 0 or less is taken as 44100. The ratios compare
        the rise with the held value a window ago; minRise is the smallest rise that counts. */
    void prepare (float sampleRate, float releaseMs, float windowMs, float riseRatio, float rearmRatio, float minRise,
                  float holdMs);

    /** Forgets the envelope history; the first onset after a reset may fire at once. */
    void reset() noexcept;

    /** One sample of the envelope; returns true when an onset fires on it. */
    bool process (float envelope) noexcept;

private:
    std::vector<float> window; // the held envelope over the last window, oldest at the write position
    int writePosition = 0;
    float held = 0.0f;
    float decay = 0.0f;
    float riseRatio = 0.55f;
    float rearmRatio = 0.15f;
    float minRise = 0.005f;
    int holdSamples = 0;
    int sinceOnset = 0;
    bool armed = true;
};
} // namespace qel::fx
