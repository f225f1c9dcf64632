/*
 * Runs the bands in series over the caller's buffer, in place. When all are at rest, each audible
 * band filters the whole block in one call; otherwise the block is cut into short segments, and
 * each band updates its targets before it filters a segment. The step sizes used for this depend
 * on the sample rate, so prepare has to run again whenever the rate changes.
 */
#include "shared/engines/eq/EqSection.h"

#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/SampleRate.h"

#include <algorithm>
#include <cmath>

namespace qel::fx
{
void EqSection::prepare (double newSampleRate) noexcept
{
    constexpr double smoothingSeconds = 0.02, fadeSeconds = 0.015;

    sampleRate = usableSampleRate (newSampleRate);
    // At 48 kHz this is 1 - exp (-16 / 960), about 0.0165 per segment, and the wet step below is 1
    // / 720 per sample.
    smoothing = 1.0 - std::exp (-segmentLength / (smoothingSeconds * sampleRate));
    wetStep = static_cast<float> (1.0 / (fadeSeconds * sampleRate));
    reset();
}

void EqSection::reset() noexcept
{
    for (auto& band : bands)
        band.jumpToRequest (sampleRate);
}

void EqSection::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (channels == nullptr || numChannels < 1 || channels[0] == nullptr)
        return;

    float* left = channels[0];
    float* right = numChannels > 1 ? channels[1] : nullptr;

    // Samples that are not finite reach the filters as 0, so that none can poison a band's state.
    const auto sanitise = [] (float* samples, int length)
    {
        if (samples != nullptr)
            std::transform (samples, samples + length, samples, finiteOrZero);
    };

    // With every band at rest the segments would change nothing between them: each band takes the block at once.
    if (std::all_of (bands.begin(), bands.end(), [this] (EqBand& band) { return band.isAtRest (sampleRate); }))
    {
        // With no band audible the buffer is left untouched, not even sanitised.
        if (std::none_of (bands.begin(), bands.end(), [] (const EqBand& band) { return band.wet > 0.0f; }))
            return;
        sanitise (left, numSamples);
        sanitise (right, numSamples);
        for (auto& band : bands)
            if (band.wet > 0.0f)
                band.process (left, right, numSamples, wetStep);
        return;
    }

    for (int start = 0; start < numSamples; start += segmentLength)
    {
        // The last segment may be shorter: 100 samples make six of 16 and one of 4.
        const int length = std::min (segmentLength, numSamples - start);
        float* segmentLeft = left + start;
        float* segmentRight = right != nullptr ? right + start : nullptr;

        // Sanitising waits for the first band that has to run and happens once per segment, as
        // later bands take that band's output.
        bool sanitised = false;
        for (auto& band : bands)
            if (band.updateTargets (length, sampleRate, smoothing, wetStep))
            {
                if (! sanitised)
                {
                    sanitise (segmentLeft, length);
                    sanitise (segmentRight, length);
                    sanitised = true;
                }
                band.process (segmentLeft, segmentRight, length, wetStep);
            }
    }
}
} // namespace qel::fx
