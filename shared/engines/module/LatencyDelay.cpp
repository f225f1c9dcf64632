#include "shared/engines/module/LatencyDelay.h"

#include <algorithm>
#include <array>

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
    std::array<float*, 2> io{buffer.getWritePointer (0), buffer.getWritePointer (channels - 1)};
    std::array<float*, 2> stored{ring.getWritePointer (0), ring.getWritePointer (1)};

    for (int i = 0; i < samples; ++i)
    {
        for (int channel = 0; channel < channels; ++channel)
            std::swap (stored[(size_t)channel][writePosition], io[(size_t)channel][i]);

        if (++writePosition == length)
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
