#include "shared/engines/modulation/ChorusEngine.h"

#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/SampleRate.h"
#include "shared/engines/dsp/SilentBlock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace qel::fx
{
namespace
{
    constexpr double ringSeconds = 0.031;
    constexpr double rampSeconds = 0.02;
    constexpr float secondVoiceOffset = 0.35f; // cycles
    constexpr std::array<double, 2> leftBaseMs{9.0, 14.0};
    constexpr std::array<double, 2> rightBaseMs{12.5, 18.0};
    constexpr float voiceSum = 0.70710677f; // two voices per side at equal power
    constexpr double highPassHz = 100.0;
    constexpr double lowPassHz = 9000.0;
    constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;
} // namespace

void ChorusEngine::SideFilter::processSilence (float* out, int n, float highPassCoefficient,
                                               float lowPassCoefficient) noexcept
{
    // On +0 the states decay until a step leaves them as they were: once the coefficient's share of what is left
    // comes to 0 (flushed, or rounded away among the denormals). From then on every step gives the same sample.
    SideFilter next = *this;
    const float y = next.process (0.0f, highPassCoefficient, lowPassCoefficient);
    const auto same = [] (const OnePole& a, const OnePole& b) { return sameBits (a.state, b.state); };
    if (same (next.highPass, highPass) && same (next.lowPass, lowPass))
    {
        std::fill_n (out, n, y);
        return;
    }
    for (int k = 0; k < n; ++k)
        out[k] = process (0.0f, highPassCoefficient, lowPassCoefficient);
}

void ChorusEngine::prepare (double newSampleRate)
{
    sampleRate = usableSampleRate (newSampleRate);
    voices.resize (4 + static_cast<int> (ringSeconds * sampleRate));
    for (size_t j = 0; j < 2; ++j)
    {
        leftBaseDelays[j] = static_cast<float> (leftBaseMs[j] * 0.001 * sampleRate);
        rightBaseDelays[j] = static_cast<float> (rightBaseMs[j] * 0.001 * sampleRate);
    }
    highPassCoefficient = onePoleCoefficient (highPassHz, sampleRate);
    lowPassCoefficient = onePoleCoefficient (lowPassHz, sampleRate);

    const int rampSteps = static_cast<int> (std::floor (rampSeconds * sampleRate));
    rateRamp.reset (rampSteps);
    depthRamp.reset (rampSteps);
    phaseRamp.reset (rampSteps);
    reset();
}

void ChorusEngine::reset() noexcept
{
    voices.clear();
    silentWrites = voices.getLength();
    lfoPhase = 0.0;
    leftFilter = {};
    rightFilter = {};
    jumpRamps = true;
}

void ChorusEngine::sweep (int numSamples) noexcept
{
    // One LFO, turned sample by sample by a rotation that starts from the exact phase in every chunk; the four taps
    // read it at fixed (second voice) and ramped (right side) offsets, by angle addition.
    const double angle = 2.0 * std::numbers::pi * lfoPhase;
    double sine = std::sin (angle), cosine = std::cos (angle);
    double step = rateRamp.getCurrentValue() / sampleRate;
    double cosStep = std::cos (2.0 * std::numbers::pi * step), sinStep = std::sin (2.0 * std::numbers::pi * step);

    const float cosVoiceOffset = std::cos (twoPi * secondVoiceOffset);
    const float sinVoiceOffset = std::sin (twoPi * secondVoiceOffset);
    float cosSideOffset = std::cos (twoPi * phaseRamp.getCurrentValue());
    float sinSideOffset = std::sin (twoPi * phaseRamp.getCurrentValue());
    const auto samplesPerMs = static_cast<float> (0.001 * sampleRate);

    for (size_t i = 0; i < static_cast<size_t> (numSamples); ++i)
    {
        if (rateRamp.isSmoothing())
        {
            step = rateRamp.getNextValue() / sampleRate;
            cosStep = std::cos (2.0 * std::numbers::pi * step);
            sinStep = std::sin (2.0 * std::numbers::pi * step);
        }
        const float depthSamples = depthRamp.getNextValue() * samplesPerMs;
        if (phaseRamp.isSmoothing())
        {
            const float offset = phaseRamp.getNextValue();
            cosSideOffset = std::cos (twoPi * offset);
            sinSideOffset = std::sin (twoPi * offset);
        }

        const auto sin0 = static_cast<float> (sine), cos0 = static_cast<float> (cosine);
        const float sin1 = sin0 * cosVoiceOffset + cos0 * sinVoiceOffset;
        const float cos1 = cos0 * cosVoiceOffset - sin0 * sinVoiceOffset;
        taps[i] = {sin0 * depthSamples + leftBaseDelays[0], sin1 * depthSamples + leftBaseDelays[1],
                   (sin0 * cosSideOffset + cos0 * sinSideOffset) * depthSamples + rightBaseDelays[0],
                   (sin1 * cosSideOffset + cos1 * sinSideOffset) * depthSamples + rightBaseDelays[1]};

        const double turnedSine = sine * cosStep + cosine * sinStep;
        cosine = cosine * cosStep - sine * sinStep;
        sine = turnedSine;
        turnLfo (step);
    }
}

void ChorusEngine::sweepUnheard (int numSamples) noexcept
{
    // The rotation starts again from the exact phase in the next chunk, so only the phase and the ramps move on: sample
    // by sample, as the ramps' sums round at each step.
    double step = rateRamp.getCurrentValue() / sampleRate;
    for (int i = 0; i < numSamples; ++i)
    {
        if (rateRamp.isSmoothing())
            step = rateRamp.getNextValue() / sampleRate;
        depthRamp.getNextValue();
        phaseRamp.getNextValue();
        turnLfo (step);
    }
}

void ChorusEngine::turnLfo (double step) noexcept
{
    lfoPhase += step;
    if (lfoPhase >= 1.0)
        lfoPhase -= std::floor (lfoPhase);
}

void ChorusEngine::processUnheard (float* outLeft, float* outRight, int n) noexcept
{
    // Silence into a ring of silence: every voice reads +0, so the taps do not matter and the reads can be left out.
    // The ring still takes the chunk, so that its write position moves on as it would, and the band limits take +0,
    // on which their states decay exactly as they would.
    static constexpr std::array<float, chunkSize> zeros{};
    sweepUnheard (n);
    voices.writeRun (zeros.data(), n);
    leftFilter.processSilence (outLeft, n, highPassCoefficient, lowPassCoefficient);
    rightFilter.processSilence (outRight, n, highPassCoefficient, lowPassCoefficient);
}

void ChorusEngine::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                            int numSamples) noexcept
{
    if (voices.isEmpty())
        return;
    if (! std::isfinite (lfoPhase))
        lfoPhase = 0.0;

    if (jumpRamps)
    {
        rateRamp.setCurrentAndTargetValue (rate);
        depthRamp.setCurrentAndTargetValue (depth);
        phaseRamp.setCurrentAndTargetValue (phase);
        jumpRamps = false;
    }
    rateRamp.setTargetValue (rate);
    depthRamp.setTargetValue (depth);
    phaseRamp.setTargetValue (phase);

    for (int offset = 0; offset < numSamples; offset += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - offset);
        const bool silentInput = isSilentBlock (inLeft + offset, n) && isSilentBlock (inRight + offset, n);
        // A ring that holds nothing but +0 gives +0 whatever the tap: the differences of its points are all +0, and
        // the fraction is not negative.
        const bool unheard = silentInput && silentWrites == voices.getLength();
        silentWrites = silentInput ? std::min (silentWrites + n, voices.getLength()) : 0;
        if (unheard)
        {
            processUnheard (outLeft + offset, outRight + offset, n);
            continue;
        }

        sweep (n);
        for (int i = 0; i < n; ++i)
        {
            const int k = offset + i;
            const auto t = static_cast<size_t> (i);
            voices.write (0.5f * (finiteOrZero (inLeft[k]) + finiteOrZero (inRight[k])));
            std::array<float, 4> v{};
            voices.readCubic (FloatLanes::load (taps[t].data())).store (v.data());
            const float leftSum = v[0] + v[1];
            const float rightSum = v[2] + v[3];
            voices.advance();

            outLeft[k] = leftFilter.process (voiceSum * leftSum, highPassCoefficient, lowPassCoefficient);
            outRight[k] = rightFilter.process (voiceSum * rightSum, highPassCoefficient, lowPassCoefficient);
        }
    }
}
} // namespace qel::fx
