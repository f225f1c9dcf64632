/*
 * Ring-modulates a stereo buffer in place with one sine carrier shared by both channels. setKnobs
 * stores targets plus two settings that apply at once. process calls controlStep once per control
 * interval to glide carrier frequency, cut-off and rectify towards their targets, then shapes the
 * carrier for each sample, multiplies both channels by it, blends in the octave signal in Octave
 * mode and low-passes the result. Call prepare before setKnobs, since it overwrites the frequency
 * and cut-off targets.
 */
#include "shared/engines/glitchen/RingModEngine.h"

#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/SampleRate.h"
#include "shared/engines/dsp/TurnSine.h"
#include "shared/engines/glitchen/KnobCurves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qel::fx
{
namespace
{
    constexpr float lowestCarrierHz = 2.0f, highestCarrierHz = 3000.0f, carrierCurve = 0.6f;
    constexpr float lowestCutoffHz = 300.0f, highestCutoffHz = 20000.0f, cutoffCurve = 0.4f;
    constexpr float preparedCarrierHz = 2.0f;
    constexpr float wobbleRateHz = 4.0f;
    constexpr float wobbleDepth = 0.6f;             // relative carrier swing at full tweak
    constexpr float highestCarrierFraction = 0.49f; // of the sample rate
} // namespace

RingModEngine::RingModEngine() noexcept
{
    lowPassCoefficients = svfCoefficients (lowPass, sampleRate);
}

void RingModEngine::prepare (double newSampleRate) noexcept
{
    sampleRate = usableSampleRate (newSampleRate);
    frequencyTarget = preparedCarrierHz;
    lowPassTarget = highestCutoffHz;
    smoothing = glitchen::controlRateSmoothing (sampleRate);
    // Has to come last: it copies the targets set above and designs the filter for the new rate.
    reset();
}

// Snaps the smoothed values to their targets, so that no glide is heard at the start, and zeroes
// counter so that the next sample runs a control step.
void RingModEngine::reset() noexcept
{
    for (auto& c : channels)
        c = {};
    carrierPhase = wobblePhase = 0.0f;
    frequency = frequencyTarget;
    lowPass = lowPassTarget;
    rectify = rectifyTarget;
    counter = 0;
    lowPassCoefficients = svfCoefficients (lowPass, sampleRate);
}

void RingModEngine::setKnobs (float frequencyPercent, float tweakPercent, float lowPassPercent, float rectifyPercent,
                              float modeChoice) noexcept
{
    constexpr float percent = 0.01f;
    frequencyTarget =
        glitchen::sweptFrequency (frequencyPercent * percent, lowestCarrierHz, highestCarrierHz, carrierCurve);
    tweak = std::clamp (tweakPercent * percent, 0.0f, 1.0f);
    lowPassTarget = glitchen::sweptFrequency (lowPassPercent * percent, lowestCutoffHz, highestCutoffHz, cutoffCurve);
    rectifyTarget = std::clamp (rectifyPercent * percent, -1.0f, 1.0f);
    // The cast truncates, so 1.9 still selects Octave and 0.99 selects Wobble.
    octaveMode = static_cast<int> (modeChoice) == 1;
}

void RingModEngine::controlStep() noexcept
{
    rectify += (rectifyTarget - rectify) * smoothing;
    frequency += (frequencyTarget - frequency) * smoothing;
    // The design takes a tangent: only worth it when the cut-off has moved.
    if (const float glided = lowPass + (lowPassTarget - lowPass) * smoothing; glided != lowPass)
    {
        lowPass = glided;
        lowPassCoefficients = svfCoefficients (lowPass, sampleRate);
    }
}

// A DC blocker on the rectified input keeps its octave-up component.
float RingModEngine::Channel::octaveUp (float x) noexcept
{
    constexpr float blockerPole = 0.999f;
    const float magnitude = std::abs (x);
    octaveHighPass = magnitude - previousAbs + blockerPole * octaveHighPass;
    previousAbs = magnitude;
    return octaveHighPass;
}

void RingModEngine::process (float* left, float* right, int numSamples) noexcept
{
    if (numSamples < 1)
        return;

    constexpr float octaveGain = 1.4f;
    // Both values must be high: the filter stays in while the cut-off glides in either direction.
    // Decided once per call.
    const bool bypassLowPass = lowPassTarget >= glitchen::lowPassBypassHz && lowPass >= glitchen::lowPassBypassHz;
    const auto rate = static_cast<float> (sampleRate);
    const float highestCarrierHzHere = highestCarrierFraction * rate;
    const float wobbleIncrement = wobbleRateHz / rate;
    const float inverseRate = 1.0f / rate;
    float* const io[2] = {left, right};

    for (int i = 0; i < numSamples; ++i)
    {
        // With an interval of 16, sample 0 steps, sample 15 brings counter back to 0 and sample 16
        // steps again. The count carries over between calls.
        if (counter == 0)
        {
            controlStep();
            counter = 1;
        }
        else if (++counter == glitchen::controlInterval)
        {
            counter = 0;
        }

        // Without tweak the wobble scales the carrier by exactly 1; its phase still turns.
        float carrierHz = frequency;
        // At full tweak a 100 Hz carrier swings between 40 and 160 Hz.
        if (! octaveMode && tweak != 0.0f)
            carrierHz *= 1.0f + wobbleDepth * tweak * turnSine (wobblePhase);
        carrierHz = std::clamp (carrierHz, 0.0f, highestCarrierHzHere);

        float carrier = turnSine (carrierPhase);
        // At rectify 1 the carrier becomes its magnitude, at -1 the negated magnitude. At 0.5 a
        // carrier of -0.8 gives -0.4 + 0.4 = 0, so just the positive half-waves remain.
        if (rectify != 0.0f)
            carrier = (1.0f - std::abs (rectify)) * carrier + std::abs (carrier) * rectify;

        carrierPhase = wrapTurns (carrierPhase + carrierHz * inverseRate);
        wobblePhase = wrapTurns (wobblePhase + wobbleIncrement);

        for (int ch = 0; ch < 2; ++ch)
        {
            auto& channel = channels[static_cast<size_t> (ch)];
            const float x = finiteOrZero (io[ch][i]);
            float y = x * carrier;
            // Tweak 0 leaves the ring-modulated signal, tweak 1 replaces it with the octave
            // signal. octaveUp runs even at tweak 0, which keeps its history current.
            if (octaveMode)
                y += (octaveGain * channel.octaveUp (x) - y) * tweak;
            if (! bypassLowPass)
                y = channel.lowPass.process (y, lowPassCoefficients);
            io[ch][i] = y;
        }
    }

    for (auto& c : channels)
    {
        c.lowPass.clearIfNotFinite();
        // The blocker feeds back on itself, so a non-finite value would persist into later calls.
        if (! std::isfinite (c.octaveHighPass))
            c.octaveHighPass = c.previousAbs = 0.0f;
    }
}
} // namespace qel::fx
