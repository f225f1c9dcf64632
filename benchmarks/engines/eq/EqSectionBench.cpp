#include "shared/engines/dsp/Xorshift32.h"
#include "shared/engines/eq/EqSection.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace
{
// The eight user bands as bells, spread over the spectrum, at settings that hold still: the filtering itself.
void BM_EqEightBells (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 128;
    constexpr std::array<float, 8> centresHz{80, 200, 450, 1000, 2200, 4500, 8000, 14000};

    qel::fx::EqSection eq;
    for (int i = 0; i < qel::fx::EqSection::numAdvancedBands; ++i)
    {
        auto& band = eq.bands[static_cast<std::size_t> (qel::fx::EqSection::firstAdvancedBand + i)];
        band.type = qel::fx::EqBand::bell;
        band.frequency = centresHz[static_cast<std::size_t> (i)];
        band.gain = i % 2 == 0 ? 4.5f : -3.0f;
        band.q = 1.2f;
        band.on = true;
    }
    eq.prepare (sampleRate);

    qel::fx::Xorshift32 random;
    std::array<std::vector<float>, 2> noise, buffer;
    for (std::size_t c = 0; c < 2; ++c)
    {
        for (int i = 0; i < blockSize; ++i)
            noise[c].push_back (0.5f * random.nextBipolar());
        buffer[c] = noise[c];
    }
    float* channels[] = {buffer[0].data(), buffer[1].data()};

    for (auto _ : state)
    {
        for (std::size_t c = 0; c < 2; ++c)
            std::copy (noise[c].begin(), noise[c].end(), buffer[c].begin());
        eq.process (channels, 2, blockSize);
        benchmark::DoNotOptimize (buffer[0].data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_EqEightBells);
} // namespace
