#include "shared/engines/dsp/Xorshift32.h"
#include "shared/engines/modulation/PitchEngine.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace
{
// A stereo shift wandering between an octave down and a fifth up, with the period analysis running (the engine is
// the selected one).
void BM_PitchEngine (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 128;

    auto pitch = std::make_unique<qel::fx::PitchEngine>();
    pitch->low = -12;
    pitch->high = 7;
    pitch->wave = 0;
    pitch->period = 2.0 * sampleRate;
    pitch->pitchIsCurrent = true;
    pitch->prepare (sampleRate);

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
        pitch->process (input[0].data(), input[1].data(), output[0].data(), output[1].data(), blockSize);
        benchmark::DoNotOptimize (output[0].data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_PitchEngine);
} // namespace
