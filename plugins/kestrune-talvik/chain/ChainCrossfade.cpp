/*
 * Supplies the timing and gains of the fade that hides a change of unit order. For each stretch of
 * a fade, process fills the ramp, applies it around the units and then advances the fade, so the
 * gains belong to the samples before the count moves on.
 */
#include "chain/ChainCrossfade.h"

#include <cmath>
#include <numbers>

namespace qel::talvik
{
namespace
{
    constexpr double fadeSeconds = 0.008;
} // namespace

void ChainCrossfade::prepare (double sampleRate)
{
    fadeLength = std::max (1, int (std::lround (fadeSeconds * sampleRate)));
    fadeRemaining = 0;
    phase = Phase::out;
    initialised = false;
    // A stretch never exceeds the fade's remaining samples, so one full fade is room enough and
    // the audio thread never allocates.
    ramp.assign (size_t (fadeLength), 0.0f);
}

void ChainCrossfade::fillRamp (int numSamples) noexcept
{
    // Raised-cosine halves: from 1 to 0 over the fade-out, from 0 to 1 over the fade-in.
    const float sign = phase == Phase::out ? 1.0f : -1.0f;
    // Counting from 1 makes the last sample land exactly on 0 or 1: at 48 kHz the final cosine
    // argument is pi times 384 / 384.
    const int first = fadeLength - fadeRemaining + 1;
    const float length = float (fadeLength);
    for (int j = 0; j < numSamples; ++j)
        ramp[size_t (j)] = 0.5f + sign * 0.5f * std::cos (std::numbers::pi_v<float> * float (first + j) / length);
}

void ChainCrossfade::advanceFade (int numSamples, int wantedOrder) noexcept
{
    fadeRemaining -= numSamples;
    if (fadeRemaining > 0)
        return;
    fadeRemaining = 0;
    if (phase == Phase::out)
    {
        phase = Phase::in;
        // The order is read only at silence, so the latest choice wins.
        currentOrder = wantedOrder;
        fadeRemaining = fadeLength;
    }
    else
    {
        phase = Phase::out;
    }
}

void ChainCrossfade::applyRamp (juce::AudioBuffer<float>& view, const float* gains, int numChannels,
                                int numSamples) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        juce::FloatVectorOperations::multiply (view.getWritePointer (c), gains, numSamples);
}
} // namespace qel::talvik
