/*
 * Works out the drives and normaliser of the asymmetric curve, designs the filters that run at 2
 * fs, and keeps their state clean. prepare comes first, since until then the filter coefficients
 * are zero and nothing passes. The audio path itself is inline in the class and reads what is set
 * here; clearChannel and isFinite work on one lane, so a channel gone bad is reset without
 * disturbing the other.
 */
#include "shared/engines/modulation/tape/TapeSaturator.h"

#include "shared/engines/dsp/OnePole.h"
#include "shared/engines/dsp/SampleRate.h"
#include "shared/engines/modulation/tape/StereoLanes.h"

#include <algorithm>
#include <cmath>

namespace qel::fx
{
namespace
{
    constexpr float positiveDrivePerUnit = 6.6f; // 4.4 × 1.5
    constexpr float negativeDrivePerUnit = 2.2f; // 4.4 × 0.5
    constexpr float referencePeak = 0.14f;
    constexpr double distortionCornerHz = 7000.0;
    constexpr double highestBandLimitHz = 19000.0;
    constexpr double bandLimitShareOfRate = 0.49;
} // namespace

TapeSaturationCurve TapeSaturationCurve::forSaturation (float saturation) noexcept
{
    TapeSaturationCurve curve;
    curve.on = saturation > 0.0f;
    curve.positiveDrive = positiveDrivePerUnit * saturation;
    curve.negativeDrive = negativeDrivePerUnit * saturation;
    // Half the peak-to-peak output for a ±0.14 input. At saturation 1 the peaks are about 0.103
    // and -0.134, so swing is 0.118 and the normaliser 1.18; at 0 the curve is the identity and
    // the normaliser is 1.
    const float swing = (curve.shape (referencePeak) - curve.shape (-referencePeak)) / 2.0f;
    curve.normaliser = referencePeak / std::max (swing, 0.0001f);
    return curve;
}

// Tends to 1/g for large inputs, and returns v unchanged where g is 0. Both branches meet at 0
// with slope 1, so changing the drive there causes no step.
float TapeSaturationCurve::shape (float v) const noexcept
{
    const float g = v >= 0.0f ? positiveDrive : negativeDrive;
    return v / std::sqrt (1.0f + (g * v) * (g * v));
}

void TapeSaturator::prepare (double sampleRate) noexcept
{
    const double fs = usableSampleRate (sampleRate);
    // Band-limit just below the base rate's Nyquist frequency, so that the images of the zero-stuffing are gone
    // before the curve and its harmonics are gone before decimation.
    const double bandLimit = std::min (bandLimitShareOfRate * fs, highestBandLimitHz);
    // Both chains share these coefficients but keep separate states. At 44.1 kHz the limit is 19
    // kHz, at 32 kHz it is 15.68 kHz.
    const auto sections = butterworthLowpass4 (bandLimit, 2.0 * fs);
    for (std::size_t s = 0; s < sections.size(); ++s)
        coefficients[s] = LaneBiquad::Coefficients::of (sections[s]);
    distortionCoefficient = FloatLanes::broadcast (onePoleCoefficient (distortionCornerHz, 2.0 * fs));
    reset();
}

void TapeSaturator::reset() noexcept
{
    upFilter.fill (LaneBiquad{});
    downFilter.fill (LaneBiquad{});
    distortion = FloatLanes::broadcast (0.0f);
}

void TapeSaturator::clearChannel (int channel) noexcept
{
    using tape_lanes::withLaneCleared;
    for (auto* chain : {&upFilter, &downFilter})
        for (auto& section : *chain)
        {
            section.s1 = withLaneCleared (section.s1, channel);
            section.s2 = withLaneCleared (section.s2, channel);
        }
    distortion = withLaneCleared (distortion, channel);
}

bool TapeSaturator::isFinite (int channel) const noexcept
{
    using tape_lanes::laneIsFinite;
    if (! laneIsFinite (distortion, channel))
        return false;
    for (const auto* chain : {&upFilter, &downFilter})
        for (const auto& section : *chain)
            if (! laneIsFinite (section.s1, channel) || ! laneIsFinite (section.s2, channel))
                return false;
    return true;
}
} // namespace qel::fx
