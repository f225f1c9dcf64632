#pragma once

#include "shared/engines/dsp/Biquad.h"

#include <array>

namespace qel::fx
{
/** Amplifier-style saturator: a pre-emphasis shelf, an asymmetric asinh shaper run at twice the sample rate behind
    Butterworth band limits, a de-emphasis shelf and a DC blocker. The drive glides through two 10 ms one-poles, and
    the engine fades itself out, and then costs nothing, when the drive goes to 0. */
class DriveEngine
{
public:
    DriveEngine() noexcept;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    /** The drive amount, 0..1. */
    void setDrive (float amount) noexcept;

    /** In place; right may be null, then only the left channel runs. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** True once the drive glide and the wet ramp have arrived: whole blocks then run on fixed coefficients. */
    [[nodiscard]] bool isSettled() const noexcept;

private:
    /** A first-order section in transposed direct form: y = b0 x + s; s = b1 x - a1 y. */
    struct FirstOrderCoefficients
    {
        float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
    };

    struct FirstOrderSection
    {
        float state = 0.0f;

        float process (float x, const FirstOrderCoefficients& c) noexcept
        {
            const float y = c.b0 * x + state;
            state = c.b1 * x - c.a1 * y;
            return y;
        }
    };

    /** What the drive amount sets: the shaper's gain and bias, the output gain and the emphasis shelves. */
    struct Shaping
    {
        float preGain = 1.0f, bias = 0.0f, biasOffset = 0.0f, outputGain = 1.0f;
        FirstOrderCoefficients preEmphasis, deEmphasis, dcBlocker;
    };

    struct Channel
    {
        FirstOrderSection preEmphasis, deEmphasis, dcBlocker;
        BiquadChain<2> upSampler, downSampler; // at twice the rate

        /** One sample through the whole saturator; a result that is not finite clears the channel and gives 0. */
        float process (float x, const Shaping& s) noexcept;
        [[nodiscard]] bool firstOrderStatesFinite() const noexcept;
        void clear() noexcept;
    };

    void updateCoefficients() noexcept;
    void advanceSmoothers() noexcept;
    [[nodiscard]] float rampTarget() const noexcept;
    void processRun (float* left, float* right, int numSamples) noexcept;

    double sampleRate = 44100.0;
    float driveTarget = 0.0f;
    float driveSmoothA = 0.0f, driveSmoothB = 0.0f; // B drives the coefficients
    float wetRamp = 0.0f;                           // blend of the processed signal over the input
    float smoothing = 1.0f, rampStep = 1.0f;
    bool needsClear = false;

    Shaping shaping;
    std::array<BiquadCoefficients, 2> bandLimit;
    std::array<Channel, 2> channels;
};
} // namespace qel::fx
