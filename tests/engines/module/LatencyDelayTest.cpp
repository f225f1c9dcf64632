/*
 * Checks that LatencyDelay shifts each channel by a whole number of samples, whatever the block
 * size, and that zero length, mono processing and clearing behave. The tests set a length, send
 * signals through runDelay and compare the output exactly. The delay is passed by reference, so
 * its contents carry over from block to block and from one runDelay call to the next.
 */
#include "shared/engines/module/LatencyDelay.h"

#include "tests/support/Signals.h"

#include <gtest/gtest.h>

namespace kestrune::test
{
namespace
{
    /** Runs left and right through the delay in blocks of blockSize. */
    std::array<std::vector<float>, 2> runDelay (qel::fx::LatencyDelay& delay, std::vector<float> left,
                                                std::vector<float> right, int blockSize, int numChannels = 2)
    {
        // The buffer has two channels even when numChannels is 1, so a mono run can show that the
        // second is left alone. The loop follows left's size, so right must be at least as long.
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int start = 0; start < (int)left.size(); start += blockSize)
        {
            const auto n = std::min (blockSize, (int)left.size() - start);
            buffer.copyFrom (0, 0, left.data() + start, n);
            buffer.copyFrom (1, 0, right.data() + start, n);
            delay.process (buffer, numChannels, n);
            std::copy_n (buffer.getReadPointer (0), n, left.begin() + start);
            std::copy_n (buffer.getReadPointer (1), n, right.begin() + start);
        }
        return {std::move (left), std::move (right)};
    }
} // namespace

TEST (LatencyDelay, DelaysEachChannelByItsLengthAcrossBlocks)
{
    // The sizes lie below and above the length of 3; 5 also leaves a short last block of 4
    // samples.
    for (const auto blockSize : {1, 2, 5, 64})
    {
        SCOPED_TRACE (blockSize);
        qel::fx::LatencyDelay delay;
        delay.setLength (3);
        const auto out = runDelay (delay, impulse (64, 0), impulse (64, 10, 0.5f), blockSize);
        EXPECT_EQ (out[0], impulse (64, 3));
        EXPECT_EQ (out[1], impulse (64, 13, 0.5f));
    }
}

TEST (LatencyDelay, LengthZeroLeavesTheBufferAloneAndMonoLeavesTheSecondChannel)
{
    const auto left = noise (100, 0.5f, 1);
    const auto right = noise (100, 0.5f, 2);

    qel::fx::LatencyDelay off;
    off.setLength (0);
    auto out = runDelay (off, left, right, 32);
    EXPECT_EQ (out[0], left);
    EXPECT_EQ (out[1], right);

    qel::fx::LatencyDelay switchedOff;
    // A length set earlier must leave no delay behind once it is set to 0.
    switchedOff.setLength (3);
    switchedOff.setLength (0);
    out = runDelay (switchedOff, left, right, 32);
    EXPECT_EQ (out[0], left);

    qel::fx::LatencyDelay mono;
    mono.setLength (3);
    const std::vector<float> shortRight (right.begin(), right.begin() + 16);
    out = runDelay (mono, impulse (16, 0), shortRight, 16, 1);
    EXPECT_EQ (out[0], impulse (16, 3));
    EXPECT_EQ (out[1], shortRight);
}

TEST (LatencyDelay, ClearDropsWhatIsStillInTheRing)
{
    qel::fx::LatencyDelay delay;
    delay.setLength (4);
    // Without clear, the impulse would come out at 1 + 4 = 5, which is sample 3 of the next run.
    runDelay (delay, impulse (2, 1), impulse (2, 1), 2); // the impulse is still inside
    delay.clear();
    const auto out = runDelay (delay, silence (8), silence (8), 8);
    EXPECT_EQ (out[0], silence (8));
    EXPECT_EQ (out[1], silence (8));
}
} // namespace kestrune::test
