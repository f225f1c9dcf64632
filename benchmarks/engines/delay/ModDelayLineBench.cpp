#include "shared/engines/delay/ModDelayLine.h"
#include "shared/engines/dsp/Xorshift32.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace
{
// A stereo echo as a user sets one: different times on the sides, feedback, some drift and tape wear (saturation and
// ducking in the feedback path).
void BM_ModDelayLine (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 128;

    qel::fx::ModDelayLine line;
    line.prepare (sampleRate);
    line.setTimes (0.375f, 0.5f);
    line.setFeedback (0.5f);
    line.setDrift (0.3f);
    line.setSaturation (1.5f);
    line.setDucking (0.15f);
    line.snapToTargets();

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
        line.process (input[0].data(), input[1].data(), output[0].data(), output[1].data(), blockSize);
        benchmark::DoNotOptimize (output[0].data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_ModDelayLine);
} // namespace
