#include "shared/engines/dsp/Xorshift32.h"
#include "shared/engines/modulation/FilterEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

namespace
{
// A full-range stereo sweep with the square LFO (the costliest shape) at a high resonance.
void BM_FilterEngine (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 128;

    qel::fx::FilterEngine filter;
    filter.centre = 800;
    filter.q = 6;
    filter.range = 1;
    filter.wave = 1;
    filter.stereo = true;
    filter.increment = 1.0 / (0.5 * sampleRate);
    filter.prepare (sampleRate);

    qel::fx::Xorshift32 random;
    std::array<std::vector<float>, 2> input, output;
    for (std::size_t c = 0; c < 2; ++c)
    {
        for (int i = 0; i < blockSize; ++i)
            input[c].push_back (0.5f * random.nextBipolar());
        output[c].resize (blockSize);
    }

    for (auto _ : state)
    {
        for (std::size_t c = 0; c < 2; ++c)
            std::copy (input[c].begin(), input[c].end(), output[c].begin());
        filter.process (output[0].data(), output[1].data(), blockSize);
        benchmark::DoNotOptimize (output[0].data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_FilterEngine);
} // namespace
