/*
 * Blends each side of a stereo signal, in place, with a phase-shifted copy of itself made by a
 * chain of second-order all-pass sections. Both sides run through the same filter calls, one per
 * vector lane, so a section's coefficients and state hold left and right together. prepare has to
 * set the coefficients and the smoothing before process runs; process then moves the share towards
 * the target each sample and skips the filters while the share is 0.
 */
#include "shared/engines/modulation/tape/StereoSmear.h"

#include "shared/engines/dsp/OnePole.h"
#include "shared/engines/dsp/SampleRate.h"
#include "shared/engines/modulation/tape/StereoLanes.h"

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

    // Caps the corner at 0.45 of the sample rate, so that sin (w0), and with it the section's
    // bandwidth, stays above 0: at 8000 Hz the 5737 Hz corner comes down to 3600 Hz.
    BiquadCoefficients allpassFor (const AllpassSection& section, double sampleRate) noexcept
    {
        const double w0 = rbj::omega (std::clamp (section.hz, 10.0, 0.45 * sampleRate), sampleRate);
        return rbj::allPass (w0, std::sin (w0) / (2.0 * std::max (section.q, 0.05)));
    }

    FloatLanes flushDenormal (FloatLanes x) noexcept
    {
        return whereBelow (abs (x), FloatLanes::broadcast (denormalFloor), FloatLanes::broadcast (0.0f), x);
    }
} // namespace

void StereoSmear::prepare (double sampleRate) noexcept
{
    const double fs = usableSampleRate (sampleRate);
    for (size_t s = 0; s < numSections; ++s)
    {
        const auto l = allpassFor (leftSections[s], fs);
        const auto r = allpassFor (rightSections[s], fs);
        coefficients[s] = {tape_lanes::stereo (l.b0, r.b0), tape_lanes::stereo (l.b1, r.b1),
                           tape_lanes::stereo (l.b2, r.b2), tape_lanes::stereo (l.a1, r.a1),
                           tape_lanes::stereo (l.a2, r.a2)};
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
    chains.fill (LaneBiquad{});
}

bool StereoSmear::chainsAreFinite() const noexcept
{
    for (const auto& section : chains)
    {
        float s1[FloatLanes::size], s2[FloatLanes::size];
        section.s1.store (s1);
        section.s2.store (s2);
        for (size_t lane = 0; lane < 2; ++lane)
            if (! std::isfinite (s1[lane]) || ! std::isfinite (s2[lane]))
                return false;
    }
    return true;
}

FloatLanes StereoSmear::run (FloatLanes x) noexcept
{
    for (size_t s = 0; s < numSections; ++s)
    {
        auto& section = chains[s];
        x = section.process (x, coefficients[s]);
        section.s1 = flushDenormal (section.s1);
        section.s2 = flushDenormal (section.s2);
    }
    return x;
}

void StereoSmear::process (float* left, float* right, int numSamples) noexcept
{
    // A NaN or infinity in a recursive state would stay there for good, so each block starts by
    // checking for one and then drops the states of both sides.
    if (! chainsAreFinite())
        clearChains();
    if (right == nullptr || (target == 0.0f && share == 0.0f))
        return;

    for (int i = 0; i < numSamples; ++i)
    {
        share += shareCoefficient * (target - share);
        // The glide alone only nears its target; landing on exactly 0 is what lets the tests for 0
        // switch the filters off.
        if (std::abs (target - share) < snapDistance)
            share = target;

        if (share == 0.0f)
        {
            // Cleared so that the next fade-in starts from silence and not from the tail of audio
            // heard long before.
            clearChains();
            continue;
        }
        float smeared[FloatLanes::size];
        run (tape_lanes::stereo (left[i], right[i])).store (smeared);
        left[i] += share * (smeared[0] - left[i]);
        right[i] += share * (smeared[1] - right[i]);
    }
}
} // namespace qel::fx
