#include "benchmarks/engines/EngineBench.h"
#include "shared/engines/modulation/ModulationModule.h"

namespace
{
using namespace kestrune::bench;

// The whole unit with the Chorus selected: all six engines run in every block, so this is the unit's full cost.
void BM_ModulationModule (benchmark::State& state)
{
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

    const StereoNoise noise;
    juce::AudioBuffer<float> work (2, blockSize);
    timeBlocks (state,
                [&]
                {
                    noise.copyInto (work);
                    module.process (work, 2, blockSize);
                    return work.getReadPointer (0);
                });
}
BENCHMARK (BM_ModulationModule);
} // namespace
