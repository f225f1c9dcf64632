#include "shared/engines/module/MultiEngineModule.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
/** Three engines that copy their input, so that what is measured is the unit around them. */
class CopyModule final : public qel::fx::MultiEngineModule
{
public:
    int numEngines() const noexcept override { return 3; }

protected:
    void prepareEngines (double, int) override {}
    void resetEngine (int) noexcept override {}

    void processEngine (int, const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, int numChannels,
                        int numSamples) noexcept override
    {
        for (int channel = 0; channel < 2; ++channel)
            output.copyFrom (channel, 0, input, numChannels > 1 ? channel : 0, 0, numSamples);
    }
};

// Argument 0: every band goes to the engine (no split); 1: the lows are held back, so the three-band split runs.
void BM_MultiEngineModule (benchmark::State& state)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 128;
    const auto banded = state.range (0) != 0;

    CopyModule module;
    module.mix = 0.5f;
    module.tone = 0.3f;
    module.setBandMix (banded ? 0.5f : 1.0f, 1.0f, 1.0f, 250.0f, 2500.0f);
    module.prepare (sampleRate, blockSize);

    juce::AudioBuffer<float> noise (2, blockSize), buffer (2, blockSize);
    std::uint32_t seed = 12345;
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < blockSize; ++i)
        {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            noise.setSample (channel, i, 0.5f * (float)((double)seed / 4294967295.0 * 2.0 - 1.0));
        }

    for (auto _ : state)
    {
        buffer.makeCopyOf (noise, true); // the output is not fed back in
        module.process (buffer, 2, blockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_MultiEngineModule)->Arg (0)->Arg (1);
} // namespace
