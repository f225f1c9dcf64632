#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qel::talvik
{
/** The last guard of every block. Samples that are not finite become 0 and the block goes out, unless they recur in
    as many consecutive blocks as the tolerance; a sample beyond ±1000 is clamped and means a runaway at once. Either
    way the owner then resets its units and the block goes out silent. */
class OutputSanitiser
{
public:
    /** The tolerance is about 25 ms of blocks of this size: 4 to 64 blocks. Clears the count. */
    void prepare (double sampleRate, int blockSize) noexcept;

    /** Guards the first numChannels channels; true when the owner must reset (the buffer is then cleared). */
    [[nodiscard]] bool process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    [[nodiscard]] int getTolerance() const noexcept { return tolerance; }

private:
    int tolerance = 16; // blocks
    int badBlocks = 0;
};
} // namespace qel::talvik
