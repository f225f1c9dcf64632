#include "benchmarks/engines/EngineBench.h"
#include "shared/engines/glitchen/GlitchenModule.h"

namespace
{
using namespace kestrune::bench;

// The engines below run in place at settings that hold still.

void BM_RingMod (benchmark::State& state)
{
    qel::fx::RingModEngine engine;
    engine.prepare (sampleRate);
    engine.setKnobs (40.0f, 30.0f, 60.0f, 20.0f, 0.0f); // wobbling carrier behind the low-pass
    timeInPlace (state, engine);
}
BENCHMARK (BM_RingMod);

void BM_Crasher (benchmark::State& state)
{
    qel::fx::CrasherEngine engine;
    engine.prepare (sampleRate);
    engine.setKnobs (0.35f, 0.3f, 0.45f, 0.5f); // every stage in use
    timeInPlace (state, engine);
}
BENCHMARK (BM_Crasher);

void BM_Rust (benchmark::State& state)
{
    qel::fx::RustEngine engine;
    engine.prepare (sampleRate);
    engine.setKnobs (0.5f, 0.0f); // the noise is loud enough to keep every stage damaged
    timeInPlace (state, engine);
}
BENCHMARK (BM_Rust);

// The whole Drive engine of the unit: saturator, reduced copy, mid filter and tone.
void BM_Drive (benchmark::State& state)
{
    qel::fx::DriveChain chain;
    chain.prepare (sampleRate, blockSize);
    chain.setKnobs (0.35f, 0.3f, 0.5f, 0.2f);
    chain.reset();
    timeInPlace (state, chain);
}
BENCHMARK (BM_Drive);

void BM_Compressor (benchmark::State& state)
{
    qel::fx::CompressorEngine engine;
    engine.setKnobs (20.0f, 4.0f, 2.0f, 50.0f, 0.0f, 1.0f, 1.0f); // side-chain filter and auto makeup on
    engine.prepare (sampleRate);
    timeInPlace (state, engine);
}
BENCHMARK (BM_Compressor);

// The unit on the Drive engine; the other four keep running on the input, as they do in use.
void BM_GlitchenModule (benchmark::State& state)
{
    qel::fx::GlitchenModule module;
    module.setEngine (qel::fx::GlitchenModule::driveEngine);
    module.mix = 0.5f;
    module.prepare (sampleRate, blockSize);

    const StereoNoise noise;
    juce::AudioBuffer<float> buffer (2, blockSize);
    timeBlocks (state,
                [&]
                {
                    noise.copyInto (buffer);
                    module.setRingModParameters (40.0f, 0.0f, 60.0f, 0.0f, 0.0f);
                    module.setCrasherParameters (0.35f, 0.3f, 0.45f, 0.0f);
                    module.setRustParameters (0.5f, 0.0f);
                    module.setDriveParameters (0.35f, 0.0f, 0.5f, 0.0f);
                    module.setCompressorParameters (20.0f, 4.0f, 2.0f, 50.0f, 0.0f, 0.0f, 0.0f);
                    module.process (buffer, 2, blockSize);
                    return buffer.getReadPointer (0);
                });
}
BENCHMARK (BM_GlitchenModule);
} // namespace
