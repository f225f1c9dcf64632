#include "shared/engines/modulation/PhaserEngine.h"

#include "shared/engines/dsp/AllpassTuning.h"
#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/SampleRate.h"
#include "shared/engines/dsp/SilentBlock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qel::fx
{
namespace
{
    constexpr double lowestSweepHz = 250.0;
    constexpr double highestSweepHz = 1800.0;
    constexpr float feedbackShare = 0.62f;
    constexpr double feedbackHighPassHz = 90.0; // keeps the lows out of the feedback
    constexpr float lowestCornerHz = 20.0f;
    constexpr float settledState = 1.0e-30f;

    /** e^v for |v| up to 1 (the sweep's swing in natural-log units is at most 0.99): its Taylor series to the 9th
        power, within 3e-7 relative, and free of branches so that a block of corners is worked out in one pass. */
    float expOfSwing (float v) noexcept
    {
        constexpr float c2 = 1.0f / 2, c3 = 1.0f / 6, c4 = 1.0f / 24, c5 = 1.0f / 120, c6 = 1.0f / 720,
                        c7 = 1.0f / 5040, c8 = 1.0f / 40320, c9 = 1.0f / 362880;
        return 1.0f + v * (1.0f + v * (c2 + v * (c3 + v * (c4 + v * (c5 + v * (c6 + v * (c7 + v * (c8 + v * c9))))))));
    }
} // namespace

float PhaserEngine::Channel::process (float input, float m, float feedbackLowPassCoefficient) noexcept
{
    if (! std::isfinite (feedback) || ! std::isfinite (feedbackLowPass.state))
    {
        feedback = 0.0f;
        feedbackLowPass.reset();
    }
    float u = input + feedbackShare * feedback;
    for (auto& stage : stages)
        u = stage.process (u, m);
    feedback = feedbackLowPass.highPass (u, feedbackLowPassCoefficient);
    // With denormals flushed, the high-pass's state stops where its step vanishes (near 1e-36) and would feed that
    // into the stages for ever; so far below any sound it is taken as the 0 it stands for, and silence settles.
    if (std::abs (feedbackLowPass.state) < settledState)
        feedbackLowPass.state = 0.0f;
    return 0.5f * input + 0.5f * u;
}

bool PhaserEngine::Channel::isSettled() const noexcept
{
    return feedback == 0.0f && feedbackLowPass.state == 0.0f &&
           std::all_of (stages.begin(), stages.end(),
                        [] (const FirstOrderAllpass& s)
                        { return s.previousInput == 0.0f && s.previousOutput == 0.0f; });
}

void PhaserEngine::prepare (double newSampleRate)
{
    sampleRate = usableSampleRate (newSampleRate);
    restingCornerHz = static_cast<float> (std::sqrt (lowestSweepHz * highestSweepHz));
    sweepHalfRange = static_cast<float> ((std::log (highestSweepHz) - std::log (lowestSweepHz)) / 2.0);
    highestCornerHz = static_cast<float> (0.45 * sampleRate);
    feedbackCoefficient = onePoleCoefficient (feedbackHighPassHz, sampleRate);
    reset();
}

void PhaserEngine::reset() noexcept
{
    channels = {};
    lfoPhase = 0.0;
}

void PhaserEngine::sweep (int numSamples, double increment) noexcept
{
    // The two LFOs, sin 2πφ and sin 2π(φ + 1/4) = cos 2πφ, turned sample by sample by a rotation, which starts
    // from the exact phase in every chunk.
    const double angle = 2.0 * std::numbers::pi * lfoPhase;
    double sine = std::sin (angle), cosine = std::cos (angle);
    const double step = 2.0 * std::numbers::pi * increment;
    const double cosStep = std::cos (step), sinStep = std::sin (step);
    for (int i = 0; i < numSamples; ++i)
    {
        leftSweep[static_cast<size_t> (i)] = static_cast<float> (sine);
        rightSweep[static_cast<size_t> (i)] = static_cast<float> (cosine);
        const double turnedSine = sine * cosStep + cosine * sinStep;
        cosine = cosine * cosStep - sine * sinStep;
        sine = turnedSine;

        turnLfo (increment);
    }

    // Each LFO value becomes its stages' coefficient: the corner exp (centre + half-range × depth × lfo), that is
    // the resting corner times e^(swing), clamped to 20 Hz..0.45 fs.
    const float swing = sweepHalfRange * std::clamp (depth, 0.0f, 1.0f);
    const auto fs = static_cast<float> (sampleRate);
    for (auto* values : {&leftSweep, &rightSweep})
        for (int i = 0; i < numSamples; ++i)
        {
            auto& v = (*values)[static_cast<size_t> (i)];
            const float corner =
                std::min (std::max (restingCornerHz * expOfSwing (swing * v), lowestCornerHz), highestCornerHz);
            v = allpassCoefficient (corner, fs);
        }
}

void PhaserEngine::turnLfo (double increment) noexcept
{
    lfoPhase += increment;
    if (lfoPhase >= 1.0)
        lfoPhase -= std::floor (lfoPhase);
}

void PhaserEngine::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                            int numSamples) noexcept
{
    if (! std::isfinite (lfoPhase))
        lfoPhase = 0.0;
    const double increment = rate / sampleRate;
    if (inRight == nullptr)
        inRight = inLeft;

    for (int offset = 0; offset < numSamples; offset += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - offset);
        // Silence into stages that hold nothing gives +0 and leaves them holding nothing (zeros of either sign, which
        // no later sample can tell apart): only the LFO moves on, as the sweep would move it.
        if (isSilentBlock (inLeft + offset, n) && isSilentBlock (inRight + offset, n) && channels[0].isSettled() &&
            channels[1].isSettled())
        {
            for (int i = 0; i < n; ++i)
                turnLfo (increment);
            std::fill_n (outLeft + offset, n, 0.0f);
            std::fill_n (outRight + offset, n, 0.0f);
            continue;
        }
        sweep (n, increment);
        for (int i = 0; i < n; ++i)
        {
            const int k = offset + i;
            outLeft[k] =
                channels[0].process (finiteOrZero (inLeft[k]), leftSweep[static_cast<size_t> (i)], feedbackCoefficient);
            outRight[k] = channels[1].process (finiteOrZero (inRight[k]), rightSweep[static_cast<size_t> (i)],
                                               feedbackCoefficient);
        }
    }
}
} // namespace qel::fx
