#include "shared/engines/dsp/Biquad.h"
#include "shared/engines/dsp/Xorshift32.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

// The unit of the speed table: one section of an eight-section cascade of scalar float biquads for one sample, in
// transposed direct form II, the sections in an array of run-time length and the sample loop outermost. This file
// is compiled at -O2 whatever the build type (benchmarks/CMakeLists.txt), so that the unit stays put when the rest of
// the build's options change.
namespace
{
struct Section
{
    float b0, b1, b2, a1, a2;
    float z1 = 0.0f, z2 = 0.0f;
};

void BM_Yardstick (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 128;

    // Eight gentle bells from 100 Hz up: a stable cascade whose level stays near the input's.
    std::vector<Section> sections;
    for (int i = 0; i < static_cast<int> (state.range (0)); ++i)
    {
        const double w = qel::fx::rbj::omega (100.0 * std::pow (2.0, i), sampleRate);
        const auto c = qel::fx::rbj::peak (w, std::sin (w) / (2.0 * 1.0), i % 2 == 0 ? 1.25 : 0.8);
        sections.push_back ({c.b0, c.b1, c.b2, c.a1, c.a2});
    }

    qel::fx::Xorshift32 random;
    std::array<float, blockSize> input{}, output{};
    for (auto& x : input)
        x = 0.5f * random.nextBipolar();

    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            float x = input[static_cast<std::size_t> (i)];
            for (auto& s : sections)
            {
                const float y = s.b0 * x + s.z1;
                s.z1 = s.b1 * x - s.a1 * y + s.z2;
                s.z2 = s.b2 * x - s.a2 * y;
                x = y;
            }
            output[static_cast<std::size_t> (i)] = x;
        }
        benchmark::DoNotOptimize (output.data());
        benchmark::ClobberMemory();
    }
    // One item is one section for one sample.
    state.SetItemsProcessed (state.iterations() * blockSize * static_cast<long> (sections.size()));
}
BENCHMARK (BM_Yardstick)->Arg (8)->ArgName ("sections");
} // namespace
