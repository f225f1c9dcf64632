#include "benchmarks/engines/EngineBench.h"
#include "shared/engines/reverb/ReverbModule.h"

namespace
{
using namespace kestrune::bench;

// The reverb unit as Kestrune Talvik runs it: on, a 30 % mix, one engine (Studio is the default), every engine's
// controls written each block and all bands sent to the engine.
void BM_ReverbModule (benchmark::State& state)
{
    qel::fx::ReverbModule module;
    module.mix = 0.3f;
    module.setEngine (static_cast<int> (state.range (0)));
    module.prepare (sampleRate, blockSize);

    const StereoNoise noise;
    juce::AudioBuffer<float> buffer (2, blockSize);
    timeBlocks (state,
                [&]
                {
                    module.setShimmerControls (8.0f, 2, 20.0f, 20000.0f, 50.0f);
                    module.setStudioControls (3.0f, 0.0f, 25.0f, 20.0f, 20000.0f, 1.0f);
                    module.setSimpleAmount (40.0f);
                    module.setSpringControls (1.8f, 50.0f, 60.0f, 6000.0f, false);
                    module.setBandMix (1.0f, 1.0f, 1.0f, 250.0f, 2500.0f);
                    noise.copyInto (buffer);
                    module.process (buffer, 2, blockSize);
                    return buffer.getReadPointer (0);
                });
}
BENCHMARK (BM_ReverbModule)
    ->ArgName ("engine")
    ->Arg (qel::fx::ReverbModule::springIndex)
    ->Arg (qel::fx::ReverbModule::shimmerIndex)
    ->Arg (qel::fx::ReverbModule::studioIndex)
    ->Arg (qel::fx::ReverbModule::simpleIndex);
} // namespace
