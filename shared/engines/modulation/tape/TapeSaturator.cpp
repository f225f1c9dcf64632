#include "shared/engines/modulation/tape/TapeSaturator.h"

#include "shared/engines/dsp/OnePole.h"
#include "shared/engines/dsp/SampleRate.h"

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
    const float swing = (curve.shape (referencePeak) - curve.shape (-referencePeak)) / 2.0f;
    curve.normaliser = referencePeak / std::max (swing, 0.0001f);
    return curve;
}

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
    const auto coefficients = butterworthLowpass4 (bandLimit, 2.0 * fs);
    setCoefficients (upFilter, coefficients);
    setCoefficients (downFilter, coefficients);
    distortionCoefficient = onePoleCoefficient (distortionCornerHz, 2.0 * fs);
    reset();
}

void TapeSaturator::reset() noexcept
{
    upFilter.reset();
    downFilter.reset();
    distortion = 0.0f;
}

bool TapeSaturator::isFinite() const noexcept
{
    return std::isfinite (distortion) && upFilter.isFinite() && downFilter.isFinite();
}

float TapeSaturator::saturate (float v, const TapeSaturationCurve& curve) noexcept
{
    distortion += distortionCoefficient * ((curve.shape (v) - v) - distortion);
    return (distortion + v) * curve.normaliser;
}

float TapeSaturator::process (float x, const TapeSaturationCurve& curve) noexcept
{
    // Zero-stuffing at 2 fs; the second output of the decimator is dropped but keeps its filter running.
    const float atSample = saturate (upFilter.process (2.0f * x), curve);
    const float between = saturate (upFilter.process (0.0f), curve);
    const float y = downFilter.process (atSample);
    downFilter.process (between);
    return y;
}
} // namespace qel::fx
