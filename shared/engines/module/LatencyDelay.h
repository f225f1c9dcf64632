#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qel::fx
{
/** A whole-sample delay of up to two channels that lines a signal up with a latency elsewhere in the unit.
    Length 0 turns it off: process then leaves the buffer as it is. */
class LatencyDelay
{
public:
    /** Sizes and clears the ring (allocates); a length below 1 only switches the delay off. */
    void setLength (int samples);

    /** Delays the first min(2, numChannels) channels of buffer in place by the length. */
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    void clear() noexcept;

    [[nodiscard]] int getLength() const noexcept { return length; }

private:
    juce::AudioBuffer<float> ring;
    int length = 0;
    int writePosition = 0;
};
} // namespace qel::fx
