/*
 * Separates each sample into a one-pole low-pass and the remainder, then sums the two with
 * reciprocal gains. prepare must run first, because it sets the filter coefficients for the sample
 * rate and clears the state. process then refreshes the gains through setTone and filters in
 * place, carrying one low-pass value per channel from block to block.
 */
#include "shared/engines/module/ToneTilt.h"

#include "shared/engines/dsp/OnePole.h"

#include <cmath>

namespace qel::fx
{
namespace
{
    constexpr double cornerHz = 700.0;
    constexpr float tiltDbAtFullTone = 5.62f; // the highs move by this much and the lows by the opposite
    constexpr float deadZone = 0.0001f;       // tone amounts up to this leave the signal untouched
} // namespace

void ToneTilt::prepare (double sampleRate) noexcept
{
    coefficient = onePoleCoefficient (cornerHz, sampleRate);
    // The two weights sum to one, so a constant input settles at its own value in the low-pass.
    retention = 1.0f - coefficient;
    state = {};
}

void ToneTilt::setTone (float toneAmount) noexcept
{
    active = std::abs (toneAmount) > deadZone;
    const auto tiltDb = tiltDbAtFullTone * toneAmount;
    // A tone of 0.5 gives 2.81 dB, so highGain is about 1.38 and lowGain about 0.72.
    highGain = tiltDb > -100.0f ? std::pow (10.0f, tiltDb / 20.0f) : 0.0f;
    lowGain = highGain > 0.0f ? 1.0f / highGain : 0.0f;
}

void ToneTilt::process (juce::AudioBuffer<float>& buffer, int channels, int samples,
                        juce::SmoothedValue<float>& toneSmoothed) noexcept
{
    if (toneSmoothed.isSmoothing())
    {
        for (int i = 0; i < samples; ++i)
        {
            // Set once per frame, before the channel loop, so that both channels share the same
            // gains.
            setTone (toneSmoothed.getNextValue());
            for (int channel = 0; channel < channels; ++channel)
                buffer.getWritePointer (channel)[i] =
                    processSample (buffer.getReadPointer (channel)[i], state[(size_t)channel]);
        }
    }
    else
    {
        setTone (toneSmoothed.getCurrentValue());
        // The two channels run side by side, so that their one-pole recursions overlap.
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (channels > 1 ? 1 : 0);
        auto leftLowPass = state[0], rightLowPass = state[1];
        if (channels > 1)
        {
            for (int i = 0; i < samples; ++i)
            {
                left[i] = processSample (left[i], leftLowPass);
                right[i] = processSample (right[i], rightLowPass);
            }
        }
        else
        {
            for (int i = 0; i < samples; ++i)
                left[i] = processSample (left[i], leftLowPass);
        }
        state = {leftLowPass, rightLowPass};
    }

    // A NaN or infinity would feed back through the recursion into every later block, so it is
    // cleared here.
    for (auto& lowPass : state)
        if (! std::isfinite (lowPass))
            lowPass = 0.0f;
}
} // namespace qel::fx
