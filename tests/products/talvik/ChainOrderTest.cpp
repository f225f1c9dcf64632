/*
 * Two things are tested here: the numbering of the 24 orders of four units, and the crossfade that
 * moves a running chain from one order to another. The crossfade tests send a constant 1.0 through
 * units that change nothing, so the output is the fade's gain curve itself. runChain also records
 * where each stretch of processing begins and which order ran in it. prepare() comes before
 * process(), since the fade length follows from the sample rate.
 */
#include "chain/ChainOrder.h"

#include "chain/ChainCrossfade.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using namespace qel::talvik;

TEST (ChainOrder, IndicesDecodeToTheirOrders)
{
    // The indices run through the orders as if sorted: 0 to 5 start with unit 0, 6 starts with
    // unit 1, and 23 is the full reverse. Indices outside 0 to 23 go to the nearest end, so -3
    // gives order 0 and 40 gives order 23.
    const std::pair<int, ChainOrder> rows[] = {
        {0, {0, 1, 2, 3}}, {1, {0, 1, 3, 2}},  {2, {0, 2, 1, 3}},  {5, {0, 3, 2, 1}},
        {6, {1, 0, 2, 3}}, {23, {3, 2, 1, 0}}, {-3, {0, 1, 2, 3}}, {40, {3, 2, 1, 0}},
    };
    for (const auto& [index, order] : rows)
        EXPECT_EQ (decodeChainOrder (index), order) << index;
}

TEST (ChainOrder, EveryIndexIsADistinctOrderAndEncodesBack)
{
    std::set<ChainOrder> seen;
    for (int index = 0; index < chainOrderCount; ++index)
    {
        const auto order = decodeChainOrder (index);
        // A set drops duplicates, so a size of 4 means no unit appears twice.
        EXPECT_EQ (std::set<int> (order.begin(), order.end()).size(), 4u) << index;
        EXPECT_EQ (encodeChainOrder (order), index);
        seen.insert (order);
    }
    EXPECT_EQ (seen.size(), 24u);
    // Unit 0 appears twice and unit 3 not at all, so this is no order and gets -1 instead of an
    // index.
    EXPECT_EQ (encodeChainOrder ({0, 0, 1, 2}), -1);
}

struct ChainRun
{
    std::vector<float> output;
    std::vector<std::pair<long, int>> orderAt; // first sample of each stretch and the order that ran there
};

/** Feeds ones through identity units in blocks; wanted (block index) gives each block's order. */
template <typename Wanted>
ChainRun runChain (ChainCrossfade& chain, int numBlocks, int blockSize, Wanted wanted, bool offAndFaded = false)
{
    ChainRun result;
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int b = 0; b < numBlocks; ++b)
    {
        // The chain writes its fade into this buffer, so the ones are filled in again for each
        // block.
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, blockSize);
        const float* base = buffer.getReadPointer (0);
        chain.process (buffer, 2, blockSize, wanted (b), offAndFaded,
                       [&] (int, juce::AudioBuffer<float>& view, int, int)
                       {
                           // The view points into the buffer, so its distance from base is the
                           // offset within the block. In block 2 of 256 samples, an offset of 128
                           // gives sample 640.
                           const long at = long (b) * blockSize + long (view.getReadPointer (0) - base);
                           // Several units can be called for the same stretch; only the first call
                           // at a given start is recorded.
                           if (result.orderAt.empty() || result.orderAt.back().first != at)
                               result.orderAt.emplace_back (at, chain.getCurrentOrder());
                       });
        result.output.insert (result.output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }
    return result;
}

TEST (ChainCrossfade, FadeLengthIsEightMilliseconds)
{
    // The length is 0.008 × rate, rounded: 44100 gives 352.8, so 353. A rate of 0 still gives one
    // sample.
    const std::pair<double, int> rows[] = {{44100, 353}, {48000, 384}, {96000, 768}, {0, 1}};
    for (const auto& [fs, length] : rows)
    {
        ChainCrossfade chain;
        chain.prepare (fs);
        EXPECT_EQ (chain.getFadeLength(), length) << fs;
    }
}

TEST (ChainCrossfade, AnOrderChangeFadesOutToSilenceAndInWithTheNewOrder)
{
    // F = 384 with blocks of 256: the fade-out ends 128 samples into the second block of the change, the fade-in
    // ends with the last sample of the third.
    ChainCrossfade chain;
    chain.prepare (48000);
    const auto run = runChain (chain, 5, 256, [] (int block) { return block == 0 ? 0 : 23; });

    // A stretch begins at each block and also where the fade turns. The change is asked for at
    // sample 256, and 256 + 384 = 640 is the first sample with order 23.
    const std::vector<std::pair<long, int>> expectedStretches{{0, 0},    {256, 0},  {512, 0},
                                                              {640, 23}, {768, 23}, {1024, 23}};
    EXPECT_EQ (run.orderAt, expectedStretches);

    EXPECT_FLOAT_EQ (run.output[255], 1.0f);
    EXPECT_NEAR (run.output[639], 0.0f, 1e-6f); // the order changes at silence
    EXPECT_FLOAT_EQ (run.output[1023], 1.0f);
    EXPECT_FLOAT_EQ (run.output[1024], 1.0f);
    // An abrupt mute would show up as a step of 1.0 between neighbouring samples.
    float largestStep = 0.0f;
    for (size_t i = 1; i < run.output.size(); ++i)
        largestStep = std::max (largestStep, std::abs (run.output[i] - run.output[i - 1]));
    EXPECT_LT (largestStep, 0.02f); // five raised-cosine passes: no step anywhere near a click
}

TEST (ChainCrossfade, TheFadeInTakesTheOrderWantedWhenTheFadeOutEnds)
{
    // 0 to 23 and back to 0 within the fade-out: the chain fades out and back in with order 0.
    ChainCrossfade chain;
    chain.prepare (48000);
    // Order 23 is wanted only for samples 256 to 511, while the fade-out runs on to 639. The dip
    // to silence therefore still happens, though the order never changes.
    const auto run = runChain (chain, 5, 256, [] (int block) { return block == 1 ? 23 : 0; });
    for (const auto& [start, order] : run.orderAt)
        EXPECT_EQ (order, 0) << start;
    EXPECT_NEAR (run.output[639], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ (run.output[1024], 1.0f);
}

TEST (ChainCrossfade, WhileOffAndFadedANewOrderAppliesAtOnce)
{
    ChainCrossfade chain;
    chain.prepare (48000);
    const auto run = runChain (
        chain, 3, 256, [] (int block) { return block == 0 ? 0 : 7; }, true);
    EXPECT_EQ (chain.getCurrentOrder(), 7);
    EXPECT_FALSE (chain.isFading());
    // Exact equality shows that no fade gain touched the samples, even in the block where the
    // order changed.
    for (const float x : run.output)
        ASSERT_EQ (x, 1.0f);
}

TEST (ChainCrossfade, ProcessDoesNotAllocate)
{
    ChainCrossfade chain;
    chain.prepare (48000);
    // The buffer is allocated before the guarded calls, so it does not count against process().
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    int order = 0;
    for (int block = 0; block < 4; ++block)
    {
        EXPECT_NO_ALLOCATION (
            chain.process (buffer, 2, 512, order, false, [] (int, juce::AudioBuffer<float>&, int, int) {}));
        // The order alternates between 0 and 23. At 384 samples, a fade-out begun at the start of
        // a 512-sample block ends inside it, so the switch itself also runs under the guard.
        order = 23 - order;
    }
}
} // namespace
