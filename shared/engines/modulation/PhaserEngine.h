#pragma once

#include "shared/engines/dsp/OnePole.h"

#include <array>

namespace qel::fx
{
/** Sweeps six all-pass stages and mixes them with the input, which notches the spectrum. The two sides sweep a
    quarter cycle apart, and a high-passed share of the output is fed back. */
class PhaserEngine
{
public:
    float rate = 0.35f;  // Hz, 0.03..8
    float depth = 0.75f; // 0..1: the sweep between 250 Hz and 1800 Hz at 1

    void prepare (double sampleRate);
    void reset() noexcept;

    /** inRight may be null (both sides then process the left input). */
    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept;

private:
    /** First-order all-pass y = m u + u[-1] - m y[-1]. */
    struct FirstOrderAllpass
    {
        float previousInput = 0.0f;
        float previousOutput = 0.0f;

        float process (float u, float m) noexcept
        {
            const float y = m * u + previousInput - m * previousOutput;
            previousInput = u;
            previousOutput = y;
            return y;
        }
    };

    struct Channel
    {
        std::array<FirstOrderAllpass, 6> stages;
        OnePole feedbackLowPass;
        float feedback = 0.0f;

        float process (float input, float coefficient, float feedbackCoefficient) noexcept;
        /** Every state at 0 (of either sign). */
        [[nodiscard]] bool isSettled() const noexcept;
    };

    static constexpr int chunkSize = 64;

    /** The stage coefficients of the next numSamples samples, for each side, into the sweep blocks. */
    void sweep (int numSamples, double increment) noexcept;
    void turnLfo (double increment) noexcept;

    double sampleRate = 44100.0;
    double lfoPhase = 0.0;
    float restingCornerHz = 670.82f; // sqrt (250 × 1800): the geometric middle of the sweep
    float sweepHalfRange = 0.0f;     // natural logarithm of the corner's swing at depth 1
    float highestCornerHz = 0.45f * 44100.0f;
    float feedbackCoefficient = 0.01f;
    std::array<Channel, 2> channels;
    std::array<float, chunkSize> leftSweep{}, rightSweep{};
};
} // namespace qel::fx
