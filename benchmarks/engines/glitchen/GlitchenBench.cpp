#include "shared/engines/dsp/Xorshift32.h"
#include "shared/engines/glitchen/GlitchenModule.h"

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

/** One block of stereo noise at +-0.5, copied into the work buffer before every run. */
struct NoiseBlock
{
    std::array<std::vector<float>, 2> noise, buffer;

    NoiseBlock()
    {
        qel::fx::Xorshift32 random;
        for (std::size_t c = 0; c < 2; ++c)
        {
            for (int i = 0; i < blockSize; ++i)
                noise[c].push_back (0.5f * random.nextBipolar());
            buffer[c] = noise[c];
        }
    }

    void refill() noexcept
    {
        for (std::size_t c = 0; c < 2; ++c)
            std::copy (noise[c].begin(), noise[c].end(), buffer[c].begin());
    }
};

/** Runs an in-place stereo engine at settings that hold still. */
template <typename Engine>
void runEngine (benchmark::State& state, Engine& engine)
{
    NoiseBlock block;
    for (auto _ : state)
    {
        block.refill();
        engine.process (block.buffer[0].data(), block.buffer[1].data(), blockSize);
        benchmark::DoNotOptimize (block.buffer[0].data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}

void BM_RingMod (benchmark::State& state)
{
    qel::fx::RingModEngine engine;
    engine.prepare (sampleRate);
    engine.setKnobs (40.0f, 30.0f, 60.0f, 20.0f, 0.0f); // wobbling carrier behind the low-pass
    runEngine (state, engine);
}
BENCHMARK (BM_RingMod);

void BM_Crasher (benchmark::State& state)
{
    qel::fx::CrasherEngine engine;
    engine.prepare (sampleRate);
    engine.setKnobs (0.35f, 0.3f, 0.45f, 0.5f); // every stage in use
    runEngine (state, engine);
}
BENCHMARK (BM_Crasher);

void BM_Rust (benchmark::State& state)
{
    qel::fx::RustEngine engine;
    engine.prepare (sampleRate);
    engine.setKnobs (0.5f, 0.0f); // the noise is loud enough to keep every stage damaged
    runEngine (state, engine);
}
BENCHMARK (BM_Rust);

// The whole Drive engine of the unit: saturator, reduced copy, mid filter and tone.
void BM_Drive (benchmark::State& state)
{
    qel::fx::DriveChain chain;
    chain.prepare (sampleRate, blockSize);
    chain.setKnobs (0.35f, 0.3f, 0.5f, 0.2f);
    chain.reset();
    runEngine (state, chain);
}
BENCHMARK (BM_Drive);

void BM_Compressor (benchmark::State& state)
{
    qel::fx::CompressorEngine engine;
    engine.setKnobs (20.0f, 4.0f, 2.0f, 50.0f, 0.0f, 1.0f, 1.0f); // side-chain filter and auto makeup on
    engine.prepare (sampleRate);
    runEngine (state, engine);
}
BENCHMARK (BM_Compressor);

// The unit on the Drive engine; the other four keep running on the input, as they do in use.
void BM_GlitchenModule (benchmark::State& state)
{
    qel::fx::GlitchenModule module;
    module.setEngine (qel::fx::GlitchenModule::driveEngine);
    module.mix = 0.5f;
    module.prepare (sampleRate, blockSize);

    NoiseBlock block;
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, block.noise[static_cast<std::size_t> (c)].data(), blockSize);
        module.setRingModParameters (40.0f, 0.0f, 60.0f, 0.0f, 0.0f);
        module.setCrasherParameters (0.35f, 0.3f, 0.45f, 0.0f);
        module.setRustParameters (0.5f, 0.0f);
        module.setDriveParameters (0.35f, 0.0f, 0.5f, 0.0f);
        module.setCompressorParameters (20.0f, 4.0f, 2.0f, 50.0f, 0.0f, 0.0f, 0.0f);
        module.process (buffer, 2, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_GlitchenModule);
} // namespace
