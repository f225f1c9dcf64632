#pragma once

#include "shared/engines/dsp/Biquad.h"
#include "shared/engines/dsp/OnePole.h"
#include "shared/engines/dsp/StereoLaneFilters.h"
#include "shared/engines/dsp/StereoMirroredRing.h"
#include "shared/engines/dsp/Xorshift32.h"

#include <array>

namespace qel::fx
{
/** Worn tape: a noise-driven micro-wobble of a short delay, then, above amount 0, a biased soft saturation with
    level compensation, a DC blocker and a gentle low-pass. At amount 0 it is a pure delay of its base delay
    (66 samples at 44.1 kHz), which owners report as latency. */
class TapeWear
{
public:
    /** Sizes the rings (allocates), designs the filters and resets. */
    void prepare (double sampleRate);
    void reset() noexcept;

    /** Amount 0..1; recomputes the saturation curve and its level compensation. */
    void setAmount (float newAmount) noexcept;
    [[nodiscard]] float getAmount() const noexcept { return amount; }

    /** In place, two channels (a null right channel is skipped). */
    void process (float* left, float* right, int numSamples) noexcept;

    /** The delay at rest, in whole samples: round (1.5 ms × fs). */
    [[nodiscard]] int getBaseDelaySamples() const noexcept { return static_cast<int> (baseDelay); }

private:
    /** The saturation's filters of both channels side by side (left in lane 0, right in lane 1). */
    struct SaturationState
    {
        FloatLanes blend = FloatLanes::broadcast (0.0f);
        FloatLanes dcBlocker = FloatLanes::broadcast (0.0f);
        LaneBiquad lowPass;

        [[nodiscard]] bool isFinite (int channel) const noexcept;
        void clear (int channel) noexcept;
    };

    /** Low-passed noise at one corner, scaled to unit variance. */
    struct WobbleNoise
    {
        OnePole lowPass;
        float coefficient = 0.0f;
        float unitVariance = 0.0f;

        float next (Xorshift32& noise) noexcept
        {
            return lowPass.process (noise.nextBipolar(), coefficient) * unitVariance;
        }
    };

    float nextWobble() noexcept;
    void clearChannel (int channel) noexcept;
    /** The biased soft saturation with its level compensation, on every lane. */
    [[nodiscard]] FloatLanes curve (FloatLanes x) const noexcept;
    /** The blend, DC blocker and low-pass after the curve, both channels one step. */
    FloatLanes filter (FloatLanes y) noexcept;

    static constexpr std::uint32_t noiseSeed = 0x2545f491u;
    static constexpr int chunk = 64; // samples whose delays are worked out before the channels run

    double sampleRate = 44100.0;
    float baseDelay = 0.0f; // whole samples
    float wobbleScale = 0.0f;
    float amountCoefficient = 0.0f;
    float blendCoefficient = 0.0f;
    float dcCoefficient = 0.0f;
    LaneBiquad::Coefficients lowPassCoefficients{};
    std::array<WobbleNoise, 3> wobble;
    StereoMirroredRing ring; // both channels, read at the one wobble
    SaturationState saturation;

    float amount = 0.0f;
    float drive = 1.0f;
    float bias = 0.0f;
    float biasOffset = 0.0f; // tanh (bias) as the lanes work it out, so that silence stays silent
    float gain = 1.0f;
    float blendShare = 0.0f;

    float smoothedAmount = 0.0f;
    Xorshift32 noise{noiseSeed};
};
} // namespace qel::fx
