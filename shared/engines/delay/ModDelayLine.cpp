#include "shared/engines/delay/ModDelayLine.h"

#include "shared/engines/dsp/ExpTanh.h"
#include "shared/engines/dsp/FastLogExp.h"
#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/OnePole.h"
#include "shared/engines/dsp/SampleRate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qel::fx
{
namespace
{
    constexpr double ringSeconds = 6.1;
    constexpr int ringMargin = 4; // samples
    constexpr float minimumDelay = 2.0f, maximumDelaySeconds = 6.0f;
    constexpr float wideOffsetSeconds = 0.018f;
    constexpr float maximumFeedback = 0.86f;

    constexpr double glideHz = 2.6;
    constexpr double crossfadeSeconds = 0.02, modeChangeSeconds = 0.03;
    constexpr float settleDistance = 0.0001f; // saturation and ducking land on their targets below this

    constexpr double driftRateHz = 0.42;
    constexpr std::array<double, 2> driftRates{1.0, 0.83}; // left, right
    constexpr std::array<double, 2> driftStartPhases{0.0, 0.27};
    constexpr float driftDepthSeconds = 0.0032f;
    // The drift's darkening: 20 kHz at no drift, 6 kHz at full drift, never below 1400 Hz.
    constexpr double brightestHz = 20000.0, darkeningPerDrift = 0.3, darkestHz = 1400.0;
    constexpr double lowPassLimitShare = 0.4; // of the sample rate; a corner above it needs no filter

    // Ducker: an envelope with a 0.5 ms attack against one with 25 ms, both releasing in 120 ms.
    constexpr double fastAttackSeconds = 0.0005, slowAttackSeconds = 0.025, releaseSeconds = 0.12;
    constexpr float deepestDuck = 0.63f; // -4 dB
    constexpr float envelopeFloor = 1e-9f;

    constexpr float tailFloorGain = 0.001f; // -60 dB
    constexpr float noFeedback = 0.001f;
    constexpr float unfedTailFactor = 1.5f;
    constexpr float longestTailSeconds = 30.0f;

    [[nodiscard]] float smoothStep (float x) noexcept
    {
        return (3.0f - 2.0f * x) * x * x;
    }

    [[nodiscard]] float positiveOrZero (float x) noexcept
    {
        return std::isfinite (x) && x > 0.0f ? x : 0.0f;
    }

    [[nodiscard]] float approach (float value, float target, float coefficient) noexcept
    {
        value += (target - value) * coefficient;
        return std::abs (target - value) < settleDistance ? target : value;
    }
} // namespace

void ModDelayLine::prepare (double newSampleRate)
{
    sampleRate = usableSampleRate (newSampleRate);
    glide = onePoleCoefficient (glideHz, sampleRate);
    fadeStep = static_cast<float> (1.0 / std::max (crossfadeSeconds * sampleRate, 1.0));
    modeBlendStep = static_cast<float> (1.0 / std::max (modeChangeSeconds * sampleRate, 1.0));

    const int length = ringMargin + static_cast<int> (ringSeconds * sampleRate);
    for (auto& tap : taps)
        tap.ring.resize (length);

    attack05 = timeConstantCoefficient (fastAttackSeconds, sampleRate);
    time25 = timeConstantCoefficient (slowAttackSeconds, sampleRate);
    time120 = timeConstantCoefficient (releaseSeconds, sampleRate);

    updateOffsetTargets();
    updateDrift();
    reset();
}

void ModDelayLine::reset() noexcept
{
    for (std::size_t c = 0; c < taps.size(); ++c)
    {
        auto& tap = taps[c];
        tap.ring.clear();
        tap.offset = tap.offsetTarget;
        tap.outputLowPass = tap.feedbackLowPass = 0.0f;
        tap.fastEnvelope = tap.slowEnvelope = 0.0f;
        tap.drift.setPhase (driftStartPhases[c]);
    }
    modeBlend = 1.0f;
}

void ModDelayLine::snapToTargets() noexcept
{
    for (auto& tap : taps)
    {
        tap.smoothDelay = tap.currentDelay = tap.previousDelay = tap.targetDelay;
        tap.fade = 1.0f;
        tap.offset = tap.offsetTarget;
    }
    saturation = saturationTarget;
    ducking = duckingTarget;
    updateDeepestDuckRatio();
    modeBlend = 1.0f;
}

// The ratio below which the ducker stands at its floor, so that the power is worked out only above it.
void ModDelayLine::updateDeepestDuckRatio() noexcept
{
    deepestDuckRatio = ducking > 0.0f ? std::exp (std::log (deepestDuck) / ducking) : 0.0f;
}

void ModDelayLine::setTimes (float leftSeconds, float rightSeconds) noexcept
{
    const auto toSamples = [this] (float seconds)
    {
        const double samples = std::isfinite (seconds) ? sampleRate * seconds : 0.0;
        return static_cast<float> (std::clamp (samples, double (minimumDelay), maximumDelaySeconds * sampleRate));
    };
    taps[0].targetDelay = toSamples (leftSeconds);
    taps[1].targetDelay = toSamples (rightSeconds);
}

void ModDelayLine::setFeedback (float amount) noexcept
{
    feedback = std::clamp (finiteOrZero (amount), 0.0f, 1.0f) * maximumFeedback;
}

void ModDelayLine::setMode (int newMode) noexcept
{
    newMode = std::clamp (newMode, int (normal), int (pingPong));
    if (newMode == mode)
        return;
    fromWeights = modeWeights();
    modeBlend = 0.0f;
    mode = newMode;
    updateOffsetTargets();
}

void ModDelayLine::setDrift (float amount) noexcept
{
    amount = std::clamp (finiteOrZero (amount), 0.0f, 1.0f);
    if (amount != drift)
    {
        drift = amount;
        updateDrift();
    }
}

void ModDelayLine::setSaturation (float drive) noexcept
{
    saturationTarget = positiveOrZero (drive);
}

void ModDelayLine::setDucking (float exponent) noexcept
{
    duckingTarget = positiveOrZero (exponent);
}

void ModDelayLine::updateOffsetTargets() noexcept
{
    taps[0].offsetTarget = 0.0f;
    taps[1].offsetTarget = mode == wide ? static_cast<float> (wideOffsetSeconds * sampleRate) : 0.0f;
}

void ModDelayLine::updateDrift() noexcept
{
    const double cornerHz =
        std::clamp (brightestHz * std::pow (darkeningPerDrift, double (drift)), darkestHz, brightestHz);
    driftLowPass = cornerHz >= lowPassLimitShare * sampleRate ? 1.0f : onePoleCoefficient (cornerHz, sampleRate);
    driftDepth = static_cast<float> (drift * driftDepthSeconds * sampleRate);
    for (std::size_t c = 0; c < taps.size(); ++c)
        taps[c].drift.setStep (driftRates[c] * driftRateHz / sampleRate);
}

void ModDelayLine::DriftOscillator::setPhase (double cycles) noexcept
{
    cosine = std::cos (2.0 * std::numbers::pi * cycles);
    sine = std::sin (2.0 * std::numbers::pi * cycles);
}

void ModDelayLine::DriftOscillator::setStep (double cyclesPerSample) noexcept
{
    stepCosine = std::cos (2.0 * std::numbers::pi * cyclesPerSample);
    stepSine = std::sin (2.0 * std::numbers::pi * cyclesPerSample);
}

void ModDelayLine::DriftOscillator::renormalise() noexcept
{
    const double scale = 1.0 / std::sqrt (cosine * cosine + sine * sine);
    cosine *= scale;
    sine *= scale;
}

ModDelayLine::Weights ModDelayLine::modeWeights() const noexcept
{
    const float blend = modeBlend >= 1.0f ? 1.0f : smoothStep (modeBlend);
    Weights weights;
    for (std::size_t k = 0; k < weights.size(); ++k)
        weights[k] = (1.0f - blend) * fromWeights[k] + (static_cast<int> (k) == mode ? blend : 0.0f);
    return weights;
}

float ModDelayLine::tailSeconds() const noexcept
{
    const float longest = static_cast<float> (std::max (taps[0].targetDelay, taps[1].targetDelay) / sampleRate);
    if (feedback <= noFeedback)
        return unfedTailFactor * longest;
    return std::min (longest * (1.0f + std::log (tailFloorGain) / std::log (feedback)), longestTailSeconds);
}

ModDelayLine::TapOutput ModDelayLine::processTap (Tap& tap) noexcept
{
    tap.smoothDelay += (tap.targetDelay - tap.smoothDelay) * glide;
    tap.offset += (tap.offsetTarget - tap.offset) * glide;

    if (tap.fade >= 1.0f && std::abs (tap.targetDelay - tap.currentDelay) > 1.0f)
    {
        tap.previousDelay = tap.currentDelay;
        tap.currentDelay = tap.targetDelay;
        tap.fade = 0.0f;
    }

    float sway = 0.0f;
    if (driftDepth > 0.0f)
    {
        tap.drift.advance();
        sway = static_cast<float> (tap.drift.sine) * driftDepth;
    }

    // The heard tap glides, so a time change bends the pitch; the recirculating tap crossfades to the new time.
    const float heardDelay = static_cast<float> (tap.smoothDelay + tap.offset) + sway;
    float heard = tap.ring.readCubic (heardDelay);

    float fed;
    if (tap.fade < 1.0f)
    {
        const float progress = tap.fade;
        const float toNew = tap.ring.readCubic (tap.currentDelay + sway);
        const float fromOld = tap.ring.readCubic (tap.previousDelay + sway);
        tap.fade = std::min (tap.fade + fadeStep, 1.0f);
        fed = fromOld + smoothStep (progress) * (toNew - fromOld);
    }
    else
    {
        const float fedDelay = tap.currentDelay + sway;
        fed = fedDelay == heardDelay ? heard : tap.ring.readCubic (fedDelay);
    }

    if (driftLowPass < 1.0f)
    {
        heard = tap.outputLowPass += (heard - tap.outputLowPass) * driftLowPass;
        fed = tap.feedbackLowPass += (fed - tap.feedbackLowPass) * driftLowPass;
    }

    float recirculated = saturation > 0.0f ? tanhByExp (saturation * fed) / saturation : fed;

    const float level = std::abs (recirculated);
    tap.fastEnvelope += (level - tap.fastEnvelope) * (level > tap.fastEnvelope ? attack05 : time120);
    tap.slowEnvelope += (level - tap.slowEnvelope) * (level > tap.slowEnvelope ? time25 : time120);

    // Pulls transients in the recirculating signal down, by at most 4 dB.
    if (ducking > 0.0f && tap.fastEnvelope > tap.slowEnvelope)
    {
        const float ratio = (tap.slowEnvelope + envelopeFloor) / (tap.fastEnvelope + envelopeFloor);
        recirculated *= ratio <= deepestDuckRatio ? deepestDuck : fastExp2 (ducking * fastLog2 (ratio));
    }

    return {heard, recirculated};
}

void ModDelayLine::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                            int numSamples) noexcept
{
    if (taps[0].ring.isEmpty()) // not prepared
    {
        std::fill (outLeft, outLeft + std::max (numSamples, 0), 0.0f);
        std::fill (outRight, outRight + std::max (numSamples, 0), 0.0f);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float left = finiteOrZero (inLeft[i]);
        const float right = finiteOrZero (inRight[i]);
        saturation = approach (saturation, saturationTarget, glide);
        if (ducking != duckingTarget)
        {
            ducking = approach (ducking, duckingTarget, glide);
            updateDeepestDuckRatio();
        }

        const auto l = processTap (taps[0]);
        const auto r = processTap (taps[1]);

        const float mono = 0.5f * (left + right);
        const auto routed = [&] (int row) -> std::array<float, 2>
        {
            switch (row)
            {
            case wide:
                return {feedback * l.recirculated + mono, feedback * r.recirculated + mono};
            case pingPong:
                return {feedback * r.recirculated + mono, feedback * l.recirculated};
            default:
                return {feedback * l.recirculated + left, feedback * r.recirculated + right};
            }
        };

        std::array<float, 2> written{};
        if (modeBlend < 1.0f)
        {
            const auto weights = modeWeights();
            for (int row = 0; row < 3; ++row)
                if (weights[static_cast<std::size_t> (row)] > 0.0f)
                {
                    const auto values = routed (row);
                    written[0] += weights[static_cast<std::size_t> (row)] * values[0];
                    written[1] += weights[static_cast<std::size_t> (row)] * values[1];
                }
            modeBlend = std::min (modeBlend + modeBlendStep, 1.0f);
        }
        else
        {
            written = routed (mode);
        }

        // A runaway (or a value that is not a number) silences the rest of the block and starts the line afresh.
        const auto withinLimit = [] (float x) { return std::abs (x) <= outputGuardLimit; };
        if (! (withinLimit (l.heard) && withinLimit (r.heard) && withinLimit (written[0]) && withinLimit (written[1])))
        {
            std::fill (outLeft + i, outLeft + numSamples, 0.0f);
            std::fill (outRight + i, outRight + numSamples, 0.0f);
            reset();
            return;
        }

        outLeft[i] = l.heard;
        outRight[i] = r.heard;
        for (std::size_t c = 0; c < taps.size(); ++c)
        {
            taps[c].ring.write (written[c]);
            taps[c].ring.advance();
        }
    }

    for (auto& tap : taps)
        tap.drift.renormalise();
}
} // namespace qel::fx
