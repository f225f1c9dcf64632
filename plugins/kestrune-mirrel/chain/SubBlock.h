#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace qel::mirrel
{
/** One stretch of a host block through the chain. Every pointer is at the stretch's start; the input and the output
    are the host buffer itself, right null for a mono bus. */
struct SubBlock
{
    int start = 0, length = 0;
    const float* inLeft = nullptr;
    const float* inRight = nullptr;
    float* outLeft = nullptr;
    float* outRight = nullptr;
    float *wetLeft = nullptr, *wetRight = nullptr;
    float* activeEnvelope = nullptr;
    float* grainSend = nullptr;
    float *dryLeft = nullptr, *dryRight = nullptr;
    float *delayInLeft = nullptr, *delayInRight = nullptr;
    float *delayOutLeft = nullptr, *delayOutRight = nullptr;
    float *delayMixLeft = nullptr, *delayMixRight = nullptr;
    float *reverbLeft = nullptr, *reverbRight = nullptr;
    // The routings' per-sample gains, kept for the later stages: delay dry, delay wet, reverb dry, reverb wet.
    std::array<float*, 4> routeGains{};
    bool dryFast = false, grainsFast = false;
    bool delayRoutePlain = true, reverbRoutePlain = true;

    [[nodiscard]] float inputRight (int i) const noexcept { return inRight != nullptr ? inRight[i] : inLeft[i]; }
};

/** The chain's work buffers, sized once for the longest sub-block. */
class ScratchBuffers
{
public:
    /** Reallocates only when the length changes; then the buffers are cleared. */
    void prepare (int maximumSubBlock);

    /** The longest sub-block they hold, or 0 when any lacks its channels (before the first prepare). */
    [[nodiscard]] int capacity() const noexcept;

    /** A sub-block over the host buffer's channels (right null for a mono input or output). */
    [[nodiscard]] SubBlock subBlock (juce::AudioBuffer<float>& host, int inputs, int outputs, int start,
                                     int length) noexcept;

private:
    juce::AudioBuffer<float> wet, dry, delayMix, delayIn, delayOut, grainSend, reverbOut, routeGains, activeEnvelope;
};
} // namespace qel::mirrel
