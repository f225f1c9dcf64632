/*
 * Low-passes a mono mix at the full rate and keeps one filtered sample in every d for a reader on
 * another thread. prepare sets the factor and the filter together, since push relies on the cutoff
 * fitting the factor. The write count is released after each stored sample, and copyNewest
 * acquires it before it reads the ring.
 */
#include "shared/engines/analysis/TunerFeed.h"

#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/SampleRate.h"

#include <algorithm>
#include <cmath>

namespace qel::fx
{
namespace
{
    constexpr double analysisRateHz = 11025.0;
    constexpr double highestCutoffHz = 1800.0;
    // Decides the cutoff only for a decimated rate below 4000 Hz; at 11025 Hz it would allow 4961
    // Hz, so 1800 Hz holds.
    constexpr double nyquistShare = 0.45; // of the decimated rate
} // namespace

TunerFeed::TunerFeed() noexcept
{
    prepare (44100.0);
}

void TunerFeed::prepare (double sampleRate) noexcept
{
    const double fs = usableSampleRate (sampleRate);
    // 48000 / 11025 = 4.35 gives 4 and a decimated rate of 12000 Hz; a rate under half of 11025
    // would round to 0, hence the floor of 1.
    const int d = std::max (static_cast<int> (std::lround (fs / analysisRateHz)), 1);
    decimationFactor.store (d, std::memory_order_relaxed);
    rate.store (fs / d, std::memory_order_relaxed);

    // Designed at the full rate, below the decimated Nyquist frequency.
    setCoefficients (lowPass, butterworthLowpass4 (std::min (nyquistShare * fs / d, highestCutoffHz), fs));
    lowPass.reset();
    counter = 0;
}

void TunerFeed::push (const float* left, const float* right, int numSamples) noexcept
{
    if (left == nullptr || ! isEnabled())
        return;

    const int d = decimation();
    std::uint32_t count = written.load (std::memory_order_relaxed);
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = right != nullptr ? 0.5f * left[i] + 0.5f * right[i] : left[i];
        float y = lowPass.process (finiteOrZero (x));
        if (! std::isfinite (y))
        {
            // Only an overflow gets here; start the filter afresh rather than store silence from now on.
            lowPass.reset();
            y = 0.0f;
        }

        // The counter carries over between calls, so the spacing of kept samples does not depend
        // on the block size.
        if (++counter >= d)
        {
            counter = 0;
            ring[count & ringMask].store (y, std::memory_order_relaxed);
            written.store (++count, std::memory_order_release);
        }
    }
}

void TunerFeed::copyNewest (float* destination, int count) const noexcept
{
    count = std::clamp (count, 0, ringSize);
    const std::uint32_t first = writeCount() - static_cast<std::uint32_t> (count);
    for (int i = 0; i < count; ++i)
        destination[i] = sampleAt (first + static_cast<std::uint32_t> (i));
}
} // namespace qel::fx
