#include "shared/engines/dsp/Xorshift32.h"
#include "shared/engines/reverb/ShimmerReverb.h"
#include "shared/engines/reverb/StudioReverb.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

/** A block of stereo noise at +-0.5 and room for the output. */
struct StereoBlock
{
    std::array<std::vector<float>, 2> input, output;

    StereoBlock()
    {
        qel::fx::Xorshift32 random;
        for (std::size_t c = 0; c < 2; ++c)
        {
            for (int i = 0; i < blockSize; ++i)
                input[c].push_back (0.5f * random.nextBipolar());
            output[c].resize (blockSize);
        }
    }
};

// A medium hall with its cuts in use, the settings written every block as the processors do.
void BM_StudioReverb (benchmark::State& state)
{
    qel::fx::StudioReverb reverb;
    reverb.prepare (sampleRate);
    StereoBlock block;

    for (auto _ : state)
    {
        reverb.setDecay (3.0f);
        reverb.setPredelay (20.0f);
        reverb.setDamping (0.35f);
        reverb.setLowCut (120.0f);
        reverb.setHighCut (9000.0f);
        reverb.setSize (1.2f);
        reverb.process (block.input[0].data(), block.input[1].data(), block.output[0].data(), block.output[1].data(),
                        blockSize);
        benchmark::DoNotOptimize (block.output[0].data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_StudioReverb);

// The shimmer as the reverb module drives it: full shifted feedback an octave up, a long decay.
void BM_Shimmer (benchmark::State& state)
{
    qel::fx::ShimmerReverb reverb;
    reverb.prepare (sampleRate);
    StereoBlock block;

    for (auto _ : state)
    {
        reverb.setDecay (8.0f);
        reverb.setShimmerLevel (1.0f);
        reverb.setOctave (1);
        reverb.setLowCut (20.0f);
        reverb.setHighCut (20000.0f);
        reverb.setDamping (0.5f);
        reverb.process (block.input[0].data(), block.output[0].data(), block.output[1].data(), blockSize);
        benchmark::DoNotOptimize (block.output[0].data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_Shimmer);
} // namespace
