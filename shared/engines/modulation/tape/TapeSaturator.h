#pragma once

#include "shared/engines/dsp/Biquad.h"

#include <array>

namespace qel::fx
{
/** The asymmetric tape curve y = v / sqrt (1 + (g v)²): positive half-waves are driven three times harder than
    negative ones, and the normaliser keeps a ±0.14 signal at about its peak level. */
struct TapeSaturationCurve
{
    bool on = false;
    float positiveDrive = 0.0f;
    float negativeDrive = 0.0f;
    float normaliser = 1.0f;

    [[nodiscard]] static TapeSaturationCurve forSaturation (float saturation) noexcept;
    [[nodiscard]] float shape (float v) const noexcept;
};

/** One channel of the tape saturation, run at twice the sample rate so that its harmonics do not fold back. Only
    the distortion that the curve adds is low-passed (at 7 kHz), so the clean signal keeps its top end. */
class TapeSaturator
{
public:
    /** Designs the band-limiting filters and the distortion smoother for the rate 2 fs. */
    void prepare (double sampleRate) noexcept;
    void reset() noexcept;
    [[nodiscard]] bool isFinite() const noexcept;

    float process (float x, const TapeSaturationCurve& curve) noexcept;

private:
    float saturate (float v, const TapeSaturationCurve& curve) noexcept;

    BiquadChain<2> upFilter, downFilter;
    float distortionCoefficient = 0.0f;
    float distortion = 0.0f; // the 7 kHz smoother of the added distortion
};
} // namespace qel::fx
