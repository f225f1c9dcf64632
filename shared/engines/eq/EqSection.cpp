#include "shared/engines/eq/EqSection.h"

#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/SampleRate.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace qel::fx
{
void EqSection::prepare (double newSampleRate) noexcept
{
    constexpr double smoothingSeconds = 0.02, fadeSeconds = 0.015;

    sampleRate = usableSampleRate (newSampleRate);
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

    for (int start = 0; start < numSamples; start += segmentLength)
    {
        const int length = std::min (segmentLength, numSamples - start);
        float* segmentLeft = left + start;
        float* segmentRight = right != nullptr ? right + start : nullptr;

        bool sanitised = false;
        for (auto& band : bands)
            if (band.updateTargets (length, sampleRate, smoothing, wetStep))
            {
                // Samples that are not finite reach the filters as 0, so that none can poison a band's state.
                if (! sanitised)
                {
                    for (auto* samples : {segmentLeft, segmentRight})
                        if (samples != nullptr)
                            std::transform (samples, samples + length, samples, finiteOrZero);
                    sanitised = true;
                }
                band.process (segmentLeft, segmentRight, length, wetStep);
            }
    }
}
} // namespace qel::fx
