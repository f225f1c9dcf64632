#include "KestruneMirrelProcessor.h"
#include "benchmarks/plugins/ProductBench.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{
using namespace kestrune::bench;

// The heaviest playing state: the longest grains at the highest rate, each in three band layers, fill all 96 voices
// (at 120 BPM, 64 grains a second of 1 s each); the bus ladder closed down and resonant, the grain feedback, drive,
// delay and reverb all working.
void heavy (ProductRig& rig)
{
    rig.set ("size", 1.0f);        // 1000 ms grains
    rig.set ("density", 1.0f);     // the highest rate, 1/128
    rig.set ("shapefamily", 0.0f); // the family whose grains play as three band layers
    rig.set ("filter", 40.0f);
    rig.set ("reso", 80.0f);
    rig.set ("feedback", 50.0f);
    rig.set ("drive", 80.0f);
    rig.set ("delon", 1.0f);
    rig.set ("revon", 1.0f);
}

/** Freeze switched on and off again and again on "Init": 1.5 s frozen, 0.5 s live, ten captures in twenty seconds.
    Each capture copies the ring into the loop and hands a copy of the loop to the state, once at the capture and
    once more when the loop's ring is complete. The counter "block_share" is the 99.9th-percentile block's wall time
    as a share of the block's duration: with some twenty heavy blocks among 7500, it is set by the captures. */
void runFreezeCaptures (benchmark::State& state, ProductRig& rig)
{
    constexpr int blocksPerSecond = static_cast<int> (sampleRate) / blockSize;
    constexpr int numBlocks = 20 * blocksPerSecond;
    constexpr int cycle = 2 * blocksPerSecond, frozenFor = 3 * blocksPerSecond / 2;
    constexpr double blockSeconds = blockSize / sampleRate;

    rig.prepare();
    std::vector<double> seconds (numBlocks);
    double worstShare = 0.0;
    for (auto _ : state)
    {
        for (int b = 0; b < numBlocks; ++b)
        {
            const int inCycle = b % cycle;
            if (inCycle == 0 || inCycle == frozenFor)
                rig.set ("freeze", inCycle == 0 ? 1.0f : 0.0f);
            const auto start = std::chrono::steady_clock::now();
            rig.block();
            seconds[static_cast<std::size_t> (b)] =
                std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        }
        worstShare = std::max (worstShare, blockShareAtPercentile999 (seconds, blockSeconds));
    }
    state.counters["block_share"] = worstShare;
    state.SetItemsProcessed (state.iterations() * numBlocks * blockSize);
}

std::unique_ptr<juce::AudioProcessor> makeMirrel()
{
    return std::make_unique<qel::mirrel::KestruneMirrelProcessor> (juce::File{});
}

[[maybe_unused]] const bool registered = []
{
    registerProduct ("Mirrel", makeMirrel, {onInit, {"Heavy", heavy}});
    benchmark::RegisterBenchmark ("BM_FreezeCapture/Mirrel",
                                  [] (benchmark::State& state)
                                  {
                                      ProductRig rig (makeMirrel);
                                      runFreezeCaptures (state, rig);
                                  })
        ->Iterations (1)
        ->Unit (benchmark::kMillisecond);
    return true;
}();
} // namespace
