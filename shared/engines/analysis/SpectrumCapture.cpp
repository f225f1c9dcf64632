/*
 * Hands recent samples from the audio thread to a reader without a lock: captureSpectrum fills
 * ring slots and then releases the new write count, and copyNewest acquires that count and walks
 * back from it.
 */
#include "shared/engines/analysis/SpectrumCapture.h"

#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/SampleRate.h"

#include <algorithm>

namespace qel::fx
{
void SpectrumCapture::prepare (double sampleRate) noexcept
{
    rate.store (usableSampleRate (sampleRate), std::memory_order_relaxed);
}

void SpectrumCapture::captureSpectrum (const float* left, const float* right, int numSamples) noexcept
{
    if (left == nullptr || numSamples <= 0 || ! isOpen())
        return;

    std::uint32_t count = written.load (std::memory_order_relaxed);
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = right != nullptr ? (left[i] + right[i]) * 0.5f : left[i];
        ring[count++ & ringMask].store (finiteOrZero (x), std::memory_order_relaxed);
    }
    // Published once per block: the reader never waits for samples of a block still being written.
    written.store (count, std::memory_order_release);
}

void SpectrumCapture::copyNewest (float* destination, int count) const noexcept
{
    count = std::clamp (count, 0, ringSize);
    // The unsigned wrap is harmless: a write count of 100 and a count of 512 start at slot 7780,
    // and slots not yet written read as 0.
    const std::uint32_t first = writeCount() - static_cast<std::uint32_t> (count);
    for (int i = 0; i < count; ++i)
        destination[i] = ring[(first + static_cast<std::uint32_t> (i)) & ringMask].load (std::memory_order_relaxed);
}
} // namespace qel::fx
