#pragma once

#include "chain/ChainOrder.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <vector>

namespace qel::talvik
{
/** Runs the four units in the chosen order, and changes the order without a click: the chain fades out over 8 ms
    with the old order, the order changes at silence, and the chain fades in over 8 ms with the new one. During a
    fade the signal passes the ramp before every unit and after the last, so a unit's own tail fades with it.

    A change while the plug-in is off and already faded, or the first block after prepare, applies at once. */
class ChainCrossfade
{
public:
    /** Sizes the ramp (allocates) and lets the next block take its order at once. */
    void prepare (double sampleRate);

    /** Runs the units over the first numChannels channels in place. runUnit (unit, view, numChannels, numSamples)
        processes one unit over a view of the block; wantedOrder is this block's order index; offAndFaded is true
        when the plug-in's output is its dry signal only. */
    template <typename RunUnit>
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, int wantedOrder, bool offAndFaded,
                  RunUnit&& runUnit) noexcept;

    [[nodiscard]] int getCurrentOrder() const noexcept { return currentOrder; }
    [[nodiscard]] int getFadeLength() const noexcept { return fadeLength; }
    [[nodiscard]] bool isFading() const noexcept { return fadeRemaining > 0; }

private:
    enum class Phase
    {
        out,
        in
    };

    /** Fills the ramp for the next numSamples samples of the running fade. */
    void fillRamp (int numSamples) noexcept;

    /** Counts numSamples off the fade; at its end, the fade-out turns into the fade-in of wantedOrder. */
    void advanceFade (int numSamples, int wantedOrder) noexcept;

    static void applyRamp (juce::AudioBuffer<float>& view, const float* ramp, int numChannels, int numSamples) noexcept;

    int currentOrder = 0;
    int fadeLength = 384; // samples
    int fadeRemaining = 0;
    Phase phase = Phase::out;
    bool initialised = false;
    std::vector<float> ramp = std::vector<float> (384, 0.0f);
};

template <typename RunUnit>
void ChainCrossfade::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, int wantedOrder,
                              bool offAndFaded, RunUnit&& runUnit) noexcept
{
    numChannels = std::min ({numChannels, buffer.getNumChannels(), 2});
    numSamples = std::min (numSamples, buffer.getNumSamples());
    if (numChannels < 1 || numSamples < 1)
        return;
    wantedOrder = std::clamp (wantedOrder, 0, chainOrderCount - 1);

    if (! initialised || offAndFaded)
    {
        currentOrder = wantedOrder;
        fadeRemaining = 0;
        phase = Phase::out;
        initialised = true;
    }
    else if (fadeRemaining == 0 && wantedOrder != currentOrder)
    {
        fadeRemaining = fadeLength;
        phase = Phase::out;
    }

    for (int position = 0; position < numSamples;)
    {
        const int left = numSamples - position;
        const int length = (fadeRemaining > 0 && fadeRemaining < left) ? fadeRemaining : left;
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), numChannels, position, length);
        const auto order = decodeChainOrder (currentOrder);

        if (fadeRemaining == 0)
        {
            for (const int unit : order)
                runUnit (unit, view, numChannels, length);
        }
        else
        {
            fillRamp (length);
            for (const int unit : order)
            {
                applyRamp (view, ramp.data(), numChannels, length);
                runUnit (unit, view, numChannels, length);
            }
            applyRamp (view, ramp.data(), numChannels, length);
            advanceFade (length, wantedOrder);
        }
        position += length;
    }
}
} // namespace qel::talvik
