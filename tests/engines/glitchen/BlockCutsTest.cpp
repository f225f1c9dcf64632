#include "tests/support/BlockCuts.h"

#include "shared/engines/glitchen/CompressorEngine.h"
#include "shared/engines/glitchen/CrasherEngine.h"
#include "shared/engines/glitchen/DriveEngine.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>
#include <string>

namespace
{
using namespace qel::fx;
using namespace kestrune::test;

constexpr double sampleRate = 48000.0;

/** What one engine renders from the signal in place, with whatever else of its state the comparison should see. */
struct Render
{
    std::vector<float> left, right, extra;
};

struct Engine
{
    std::string name;
    std::function<Render (const std::vector<int>& cuts)> render;
};

Render input()
{
    auto left = noiseSilenceNoise (sampleRate, 0.5, 3.0, 11);
    auto right = noiseSilenceNoise (sampleRate, 0.5, 3.0, 21);
    return {left, right, {}};
}

Render renderCompressor (const std::vector<int>& cuts)
{
    auto compressor = std::make_unique<CompressorEngine>();
    compressor->setKnobs (20.0f, 4.0f, 2.0f, 50.0f, 0.0f, 1.0f, 1.0f);
    compressor->prepare (sampleRate);
    auto r = input();
    runInBlocks (r.left, r.right, cuts, [&] (float* l, float* rr, int n) { compressor->process (l, rr, n); });
    // The meter history is part of what the compressor gives out.
    for (std::uint32_t i = 0; i < compressor->getMeterWriteCount(); ++i)
    {
        const auto entry = compressor->getMeterEntry (i);
        r.extra.insert (r.extra.end(), {entry.inPeak, entry.outPeak, entry.minGainDb});
    }
    return r;
}

Render renderDrive (const std::vector<int>& cuts)
{
    DriveEngine drive;
    drive.prepare (sampleRate);
    drive.setDrive (0.35f);
    drive.reset();
    auto r = input();
    runInBlocks (r.left, r.right, cuts, [&] (float* l, float* rr, int n) { drive.process (l, rr, n); });
    return r;
}

/** The rate reduction as the drive chain sets it, or with every stage in use: jitter, the anti-alias filter and
    quantising. */
template <bool everyStage>
Render renderCrasher (const std::vector<int>& cuts)
{
    CrasherEngine crasher;
    crasher.prepare (sampleRate);
    if constexpr (everyStage)
        crasher.setKnobs (0.6f, 0.5f, 0.7f, 0.8f);
    else
    {
        crasher.setBitDepth (16.0f);
        crasher.setHoldSamples (6);
        crasher.setJitter (0.0f);
        crasher.setPreFilter (false);
        crasher.setLowPassTarget (14000.0f);
    }
    auto r = input();
    runInBlocks (r.left, r.right, cuts, [&] (float* l, float* rr, int n) { crasher.process (l, rr, n); });
    return r;
}

// The engines leave silence alone once their states have emptied (the drive chain's own mid filter clears its state
// at the end of each block, so the chain is taken stage by stage); block cuts enter and leave that at different
// samples, so a sample that the skip got wrong, or a state or clock that it left other than running would, shows as
// a difference between them. Three seconds of silence let the states come to rest; the rate reducer with every stage
// in use rests with its low-pass turning between two states, which the skip must leave to the full loop.
TEST (GlitchenEngines, ADecayedTailGivesTheSameBitsWhereverTheBlocksAreCut)
{
    const juce::ScopedNoDenormals noDenormals; // as the products run them
    const Engine engines[] = {{"compressor", renderCompressor},
                              {"drive", renderDrive},
                              {"crasher as the drive chain sets it", renderCrasher<false>},
                              {"crasher with every stage", renderCrasher<true>}};
    for (const auto& engine : engines)
    {
        SCOPED_TRACE (engine.name);
        const auto first = engine.render (blockCuts[0]);
        for (std::size_t c = 1; c < blockCuts.size(); ++c)
        {
            const auto other = engine.render (blockCuts[c]);
            EXPECT_EQ (firstBitDifference (other.left, first.left), -1) << "cuts " << c;
            EXPECT_EQ (firstBitDifference (other.right, first.right), -1) << "cuts " << c;
            EXPECT_EQ (firstBitDifference (other.extra, first.extra), -1) << "cuts " << c;
        }
    }
}
} // namespace
