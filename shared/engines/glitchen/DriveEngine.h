#pragma once

#include "shared/engines/dsp/Biquad.h"
#include "shared/engines/dsp/StereoLaneFilters.h"

#include <array>

namespace qel::fx
{
/** Amplifier-style saturator: a pre-emphasis shelf, an asymmetric asinh shaper run at twice the sample rate behind
    Butterworth band limits, a de-emphasis shelf and a DC blocker; the two channels run side by side in vector lanes.
    The drive glides through two 10 ms one-poles, and the engine fades itself out, and then costs nothing, when the
    drive goes to 0. */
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

    /** What the drive amount sets: the shaper's gain and bias, the output gain and the emphasis shelves. */
    struct Shaping
    {
        float preGain = 1.0f, bias = 0.0f, biasOffset = 0.0f, outputGain = 1.0f;
        FirstOrderCoefficients preEmphasis, deEmphasis, dcBlocker;
    };

    /** Shaping and band limits with every value in all four lanes. */
    struct LaneShaping
    {
        struct FirstOrder
        {
            FloatLanes b0, b1, a1;
        };

        FloatLanes preGain, bias, biasOffset, outputGain;
        FirstOrder preEmphasis, deEmphasis, dcBlocker;
        std::array<LaneBiquad::Coefficients, 2> bandLimit;

        LaneShaping (const Shaping& s, const std::array<BiquadCoefficients, 2>& limit) noexcept;
    };

    /** Both channels of the saturator side by side: left in lane 0, right in lane 1. */
    struct Channels
    {
        FloatLanes preEmphasis = FloatLanes::broadcast (0.0f), deEmphasis = FloatLanes::broadcast (0.0f),
                   dcBlocker = FloatLanes::broadcast (0.0f);
        std::array<LaneBiquad, 2> upSampler, downSampler; // at twice the rate

        /** One sample of each channel to the shaper's input, at twice the rate: the first sample of both channels
            in lanes 0 and 1, the second in lanes 2 and 3. */
        FloatLanes upsample (FloatLanes x, const LaneShaping& s) noexcept;
        /** The shaped pair back to the sample rate and out; a channel whose result is not finite is cleared and
            gives 0. */
        FloatLanes downsample (FloatLanes shaped, const LaneShaping& s) noexcept;
        static constexpr int stateCount = (3 + 2 * static_cast<int> (std::tuple_size_v<decltype (upSampler)> +
                                                                     std::tuple_size_v<decltype (downSampler)>)) *
                                          FloatLanes::size;
        /** Every state value, lane by lane. */
        [[nodiscard]] std::array<float, stateCount> states() const noexcept;
        /** Clears the channels whose first-order states are no longer finite. */
        void clearChannelsNotFinite() noexcept;
        void clearChannel (int lane) noexcept;
        void clear() noexcept;
    };

    static constexpr int piece = 32; // samples per pass of processRun

    void updateCoefficients() noexcept;
    void advanceSmoothers() noexcept;
    [[nodiscard]] float rampTarget() const noexcept;
    void processRun (float* left, float* right, int numSamples) noexcept;
    /** processRun on settled settings, leaving out silence that would change nothing. */
    void processSettled (float* left, float* right, int numSamples) noexcept;

    double sampleRate = 44100.0;
    float driveTarget = 0.0f;
    float driveSmoothA = 0.0f, driveSmoothB = 0.0f; // B drives the coefficients
    float wetRamp = 0.0f;                           // blend of the processed signal over the input
    float smoothing = 1.0f, rampStep = 1.0f;
    bool needsClear = false;

    Shaping shaping;
    std::array<BiquadCoefficients, 2> bandLimit;
    Channels channels;
};
} // namespace qel::fx
