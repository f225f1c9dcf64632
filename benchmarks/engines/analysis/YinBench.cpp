#include "shared/engines/analysis/YinPitchDetector.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace
{
// One detection as each caller makes it, on a harmonic tone at the decimated rate: the Pitch engine's (1024 samples,
// 40 Hz floor) every 15 ms, the header tuner's (2048 samples, 30 Hz floor) every editor tick. An item is one
// detection.
void BM_Yin (benchmark::State& state)
{
    constexpr double sampleRate = 11025.0;
    const int count = static_cast<int> (state.range (0));
    const float lowestHz = count > 1024 ? 30.0f : 40.0f;

    std::vector<float> samples (static_cast<std::size_t> (count));
    for (int i = 0; i < count; ++i)
    {
        double v = 0;
        for (int h = 1; h <= 4; ++h)
            v += std::sin (2 * std::numbers::pi * 196.0 * h * i / sampleRate) / h;
        samples[static_cast<std::size_t> (i)] = static_cast<float> (0.25 * v);
    }
    std::vector<float> scratchA, scratchB;
    scratchA.reserve (8192);
    scratchB.reserve (8192);

    for (auto _ : state)
    {
        auto reading = qel::fx::YinPitchDetector::detect (samples.data(), count, sampleRate, scratchA, scratchB,
                                                          lowestHz, 1400.0f);
        benchmark::DoNotOptimize (reading);
    }
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_Yin)->Arg (1024)->Arg (2048);
} // namespace
