/*
 * Repairs a block in place and then lets it out or silences it, carrying from block to block the
 * run of bad ones, which a block without repairs, a reset request or prepare returns to 0.
 */
#include "processor/OutputSanitiser.h"

#include <algorithm>
#include <cmath>

namespace qel::talvik
{
namespace
{
    constexpr double toleranceSeconds = 0.025;
    constexpr int fewestBlocks = 4, mostBlocks = 64;
    constexpr float runawayLimit = 1000.0f;
} // namespace

void OutputSanitiser::prepare (double sampleRate, int blockSize) noexcept
{
    // At 48000 Hz, 64 samples a block give 1200 / 64 = 18.75, so 19 blocks; 512 give 2.3, raised
    // to 4.
    const double blocks = toleranceSeconds * std::max (sampleRate, 0.0) / std::max (blockSize, 1);
    tolerance = int (std::clamp (std::lround (blocks), long (fewestBlocks), long (mostBlocks)));
    badBlocks = 0;
}

bool OutputSanitiser::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    bool nonFinite = false, clamped = false;
    for (int c = 0; c < numChannels; ++c)
    {
        float* x = buffer.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
        {
            // Tested first, since an infinity would otherwise exceed the limit below and count as
            // a runaway.
            if (! std::isfinite (x[i]))
            {
                x[i] = 0.0f;
                nonFinite = true;
            }
            else if (std::abs (x[i]) > runawayLimit)
            {
                x[i] = std::copysign (runawayLimit, x[i]);
                clamped = true;
            }
        }
    }

    if (! nonFinite && ! clamped)
    {
        badBlocks = 0;
        return false;
    }
    if (++badBlocks < tolerance && ! clamped)
        return false;

    buffer.clear();
    badBlocks = 0;
    return true;
}
} // namespace qel::talvik
