#include "shared/engines/module/LatencyDelay.h"

#include <algorithm>

namespace qel::fx
{
void LatencyDelay::setLength (int samples)
{
    length = std::max (0, samples);
    if (samples < 1)
        return;

    ring.setSize (2, length);
    ring.clear();
    writePosition = 0;
}

void LatencyDelay::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    if (length == 0 || numSamples < 1)
        return;

    const auto channels = std::min ({2, numChannels, buffer.getNumChannels()});
    if (channels < 1)
        return;

    const auto samples = std::min (numSamples, buffer.getNumSamples());

    // Each sample leaves the ring as the one it replaces enters: runs of the block swap places with the ring, a run
    // ending where the ring wraps.
    for (int done = 0; done < samples;)
    {
        const int run = std::min (samples - done, length - writePosition);
        for (int channel = 0; channel < channels; ++channel)
        {
            float* stored = ring.getWritePointer (channel) + writePosition;
            std::swap_ranges (stored, stored + run, buffer.getWritePointer (channel) + done);
        }
        done += run;
        writePosition += run;
        if (writePosition == length)
            writePosition = 0;
    }
}

void LatencyDelay::clear() noexcept
{
    if (length > 0)
        ring.clear();
    writePosition = 0;
}
} // namespace qel::fx
