#include "shared/engines/dsp/Xorshift32.h"
#include "shared/engines/reverb/spring/SpringReverb.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

/** The reverb module's view of the engine: stereo output from the average of a stereo noise input at +-0.5. */
struct SpringBlock
{
    std::vector<float> mono;
    std::array<std::vector<float>, 2> output;

    SpringBlock()
    {
        qel::fx::Xorshift32 left, right (qel::fx::decorrelatedSeed (0x2545f491u));
        for (int i = 0; i < blockSize; ++i)
            mono.push_back (0.5f * (0.5f * left.nextBipolar() + 0.5f * right.nextBipolar()));
        for (auto& channel : output)
            channel.resize (blockSize);
    }
};

// Settings written every block as the processors do; nothing changes, so no fade runs.
void runSpring (benchmark::State& state, bool amp)
{
    qel::fx::SpringReverb reverb;
    reverb.setAmp (amp);
    reverb.prepare (sampleRate);
    SpringBlock block;

    for (auto _ : state)
    {
        reverb.setDecay (2.5f);
        reverb.setTension (0.5f);
        reverb.setLowCut (60.0f);
        reverb.setHighCut (6000.0f);
        reverb.setAmp (amp);
        reverb.process (block.mono.data(), block.output[0].data(), block.output[1].data(), blockSize);
        benchmark::DoNotOptimize (block.output[0].data());
        benchmark::DoNotOptimize (block.output[1].data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}

void BM_Spring (benchmark::State& state)
{
    runSpring (state, false);
}
BENCHMARK (BM_Spring);

void BM_SpringAmp (benchmark::State& state)
{
    runSpring (state, true);
}
BENCHMARK (BM_SpringAmp);
} // namespace
