#include "shared/engines/modulation/tape/StereoSmear.h"

#include "shared/engines/dsp/OnePole.h"
#include "shared/engines/dsp/SampleRate.h"

#include <algorithm>
#include <cmath>

namespace qel::fx
{
namespace
{
    struct AllpassSection
    {
        double hz, q;
    };

    // Corner frequencies and Qs of the two chains, chosen apart so that the sides decorrelate across the band.
    constexpr std::array<AllpassSection, 6> leftSections{
        {{231.0, 1.23}, {275.0, 2.79}, {679.0, 3.0}, {1599.0, 2.71}, {3396.0, 1.08}, {5737.0, 1.11}}};
    constexpr std::array<AllpassSection, 6> rightSections{
        {{216.0, 2.32}, {344.0, 1.67}, {889.0, 2.87}, {1879.0, 0.40}, {3549.0, 0.86}, {5829.0, 0.76}}};

    constexpr double shareSmoothingHz = 12.0;
    constexpr float snapDistance = 0.00001f;
    constexpr float denormalFloor = 1.0e-20f;

    BiquadCoefficients allpassFor (const AllpassSection& section, double sampleRate) noexcept
    {
        const double w0 = rbj::omega (std::clamp (section.hz, 10.0, 0.45 * sampleRate), sampleRate);
        return rbj::allPass (w0, std::sin (w0) / (2.0 * std::max (section.q, 0.05)));
    }

    float flushDenormal (float x) noexcept
    {
        return std::abs (x) < denormalFloor ? 0.0f : x;
    }
} // namespace

void StereoSmear::prepare (double sampleRate) noexcept
{
    const double fs = usableSampleRate (sampleRate);
    for (int i = 0; i < numSections; ++i)
    {
        const auto s = static_cast<size_t> (i);
        leftChain[s].coefficients = allpassFor (leftSections[s], fs);
        rightChain[s].coefficients = allpassFor (rightSections[s], fs);
    }
    shareCoefficient = onePoleCoefficient (shareSmoothingHz, fs);
    clearChains();
}

void StereoSmear::reset() noexcept
{
    clearChains();
}

void StereoSmear::clearChains() noexcept
{
    for (auto& section : leftChain)
        section.reset();
    for (auto& section : rightChain)
        section.reset();
}

bool StereoSmear::chainsAreFinite() const noexcept
{
    for (const auto& section : leftChain)
        if (! section.isFinite())
            return false;
    for (const auto& section : rightChain)
        if (! section.isFinite())
            return false;
    return true;
}

float StereoSmear::run (Chain& chain, float x) noexcept
{
    for (auto& section : chain)
    {
        x = section.process (x);
        section.s1 = flushDenormal (section.s1);
        section.s2 = flushDenormal (section.s2);
    }
    return x;
}

void StereoSmear::process (float* left, float* right, int numSamples) noexcept
{
    if (! chainsAreFinite())
        clearChains();
    if (right == nullptr || (target == 0.0f && share == 0.0f))
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        share += shareCoefficient * (target - share);
        if (std::abs (target - share) < snapDistance)
            share = target;

        if (share == 0.0f)
        {
            clearChains();
            continue;
        }
        left[i] += share * (run (leftChain, left[i]) - left[i]);
        right[i] += share * (run (rightChain, right[i]) - right[i]);
    }
}
} // namespace qel::fx
