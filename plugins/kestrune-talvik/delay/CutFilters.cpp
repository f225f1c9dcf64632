/*
 * Runs a low cut and a high cut in place over two channels, each a second-order Butterworth filter
 * with its own state per channel. updateFilters decides which cuts are active and designs their
 * coefficients, and applyFilters then runs the active ones, low cut first. prepare sets the sample
 * rate but designs nothing, so a forced update must follow a change of rate.
 */
#include "delay/CutFilters.h"

#include "shared/engines/dsp/SampleRate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qel::talvik
{
namespace
{
    // Above about half the rate tan (pi f / fs) turns negative and the designs are unstable.
    constexpr double highestDesignShare = 0.49;
    constexpr double lowestDesignHz = 1.0;
    constexpr float frequencyTolerance = 0.001f; // Hz
    constexpr float bandMargin = 0.5f;           // Hz inside the floor and the ceiling
    constexpr float denormalFloor = 1.0e-8f;

    // At 44.1 kHz the highest design frequency is 21609 Hz, so a request for 22000 Hz is lowered
    // to that.
    double designFrequency (double hz, double sampleRate) noexcept
    {
        return std::clamp (hz, lowestDesignHz, highestDesignShare * sampleRate);
    }

    // A non-finite state would feed back into every later sample, so it is cleared. Tiny values
    // are zeroed so that a fading tail doesn't reach slow denormal arithmetic.
    void flushTinyState (fx::Biquad& filter) noexcept
    {
        if (! filter.isFinite())
            filter.reset();
        if (std::abs (filter.s1) < denormalFloor)
            filter.s1 = 0.0f;
        if (std::abs (filter.s2) < denormalFloor)
            filter.s2 = 0.0f;
    }
} // namespace

// The tangent prewarps the cutoff so that the bilinear transform puts it at hz. At a quarter of
// the sample rate k is 1 and g about 0.293. The feedforward terms g, -2g and g sum to zero, which
// blocks DC.
fx::BiquadCoefficients CutFilters::highPass (double hz, double fs) noexcept
{
    const double k = std::tan (std::numbers::pi * designFrequency (hz, fs) / fs);
    const double g = 1.0 / (1.0 + std::numbers::sqrt2 * k + k * k);
    return {float (g), float (-2.0 * g), float (g), float (2.0 * g * (k * k - 1.0)),
            float (g * (1.0 - std::numbers::sqrt2 * k + k * k))};
}

// Uses the reciprocal of the high pass's tangent. The feedforward terms sum to 4g, as does the
// denominator at DC, so the gain there is 1.
fx::BiquadCoefficients CutFilters::lowPass (double hz, double fs) noexcept
{
    const double c = 1.0 / std::tan (std::numbers::pi * designFrequency (hz, fs) / fs);
    const double g = 1.0 / (1.0 + std::numbers::sqrt2 * c + c * c);
    return {float (g), float (2.0 * g), float (g), float (2.0 * g * (1.0 - c * c)),
            float (g * (1.0 - std::numbers::sqrt2 * c + c * c))};
}

void CutFilters::prepare (double newSampleRate) noexcept
{
    sampleRate = fx::usableSampleRate (newSampleRate);
    reset();
}

void CutFilters::reset() noexcept
{
    for (auto& filter : lowCutFilters)
        filter.reset();
    for (auto& filter : highCutFilters)
        filter.reset();
}

void CutFilters::updateFilters (float lowCutHz, float highCutHz, float floorHz, float ceilingHz, bool force) noexcept
{
    // The comparison is with the last accepted cutoff, so steps too small to count still add up. A
    // changed floor or ceiling alone takes effect only with force.
    if (force || std::abs (lowCutHz - lastLowCut) > frequencyTolerance)
    {
        lastLowCut = lowCutHz;
        // With a floor of 20 Hz, a cutoff of 20.4 Hz leaves the cut off and 21 Hz switches it on.
        lowCutActive = lowCutHz > floorHz + bandMargin;
        if (lowCutActive)
            for (auto& filter : lowCutFilters)
                filter.coefficients = highPass (lowCutHz, sampleRate);
    }
    if (force || std::abs (highCutHz - lastHighCut) > frequencyTolerance)
    {
        lastHighCut = highCutHz;
        highCutActive = highCutHz < ceilingHz - bandMargin;
        if (highCutActive)
            for (auto& filter : highCutFilters)
                filter.coefficients = lowPass (highCutHz, sampleRate);
    }
}

void CutFilters::run (fx::Biquad& filter, float* samples, int numSamples) noexcept
{
    // The filter runs as a local copy: in place, every store to the samples could change its state.
    auto local = filter;
    for (int i = 0; i < numSamples; ++i)
        samples[i] = local.process (samples[i]);
    filter = local;
    flushTinyState (filter);
}

void CutFilters::applyFilters (float* left, float* right, int numSamples) noexcept
{
    // Both pointers must be valid for numSamples whenever a cut is active.
    float* const channels[] = {left, right};
    for (size_t c = 0; c < 2; ++c)
    {
        if (lowCutActive)
            run (lowCutFilters[c], channels[c], numSamples);
        if (highCutActive)
            run (highCutFilters[c], channels[c], numSamples);
    }
}
} // namespace qel::talvik
