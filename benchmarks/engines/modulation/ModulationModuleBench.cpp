#include "shared/engines/dsp/Xorshift32.h"
#include "shared/engines/modulation/ModulationModule.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{
// The whole unit with the Chorus selected: all six engines run in every block, so this is the unit's full cost.
void BM_ModulationModule (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 128;

    qel::fx::ModulationModule module;
    module.mix = 0.5f;
    module.tape().saturation = 0.35f;
    module.tape().flutter = 0.25f;
    module.tape().wear = 0.3f;
    module.tape().stereo = 1.0f;
    module.tremolo().amount = 0.5f;
    module.pitch().low = -12.0f;
    module.pitch().high = -12.0f;
    module.setEngine (qel::fx::ModulationModule::chorusEngine);
    module.prepare (sampleRate, blockSize);

    qel::fx::Xorshift32 random;
    juce::AudioBuffer<float> input (2, blockSize), work (2, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (c, i, 0.5f * random.nextBipolar());

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            work.copyFrom (c, 0, input, c, 0, blockSize);
        module.process (work, 2, blockSize);
        benchmark::DoNotOptimize (work.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_ModulationModule);
} // namespace
