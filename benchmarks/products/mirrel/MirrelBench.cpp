/*
 * Times the grain engine and the look-ahead limiter on their own, without the processor around
 * them, on blocks of 128 noise samples at 48 kHz. Both benchmarks set the unit's controls, prepare
 * it, then process the same input in each iteration, copied in afresh because the unit works in
 * place. The items counted are sample frames, so the reported rate can be compared with the 48,000
 * a second that real time needs.
 */
#include "plugins/kestrune-mirrel/grains/GrainEngine.h"
#include "plugins/kestrune-mirrel/limiter/LookaheadLimiter.h"
#include "shared/engines/dsp/Xorshift32.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

std::array<std::vector<float>, 2> noiseBlock()
{
    qel::fx::Xorshift32 random;
    std::array<std::vector<float>, 2> input;
    for (auto& channel : input)
        for (int i = 0; i < blockSize; ++i)
            channel.push_back (0.5f * random.nextBipolar());
    return input;
}

// The heaviest grain cloud: a full bank of 96 voices in three band layers, the resonant ladder and feedback.
void BM_GrainEngine (benchmark::State& state)
{
    qel::mirrel::GrainEngine engine;
    engine.prepare (sampleRate);
    engine.rate = 200.0f;
    engine.sizeMs = 600.0f;
    engine.feedback = 0.5f;
    engine.pitchLow = 30.0f;
    engine.pitchHigh = 30.0f;
    engine.updateShape();
    engine.setFilter (0.55f);
    engine.setResonance (0.6f);

    const auto input = noiseBlock();
    std::array<std::vector<float>, 3> buffers{input[0], input[1], std::vector<float> (blockSize)};
    const qel::mirrel::GrainTransport transport;
    // 48000 / 128 = 375 blocks, one second of sound, let the 600 ms grains build up to their full
    // overlap before the timing starts.
    for (int warm = 0; warm < int (sampleRate) / blockSize; ++warm)
    {
        buffers[0] = input[0];
        buffers[1] = input[1];
        engine.process (buffers[0].data(), buffers[1].data(), buffers[2].data(), blockSize, transport);
    }

    for (auto _ : state)
    {
        std::copy (input[0].begin(), input[0].end(), buffers[0].begin());
        std::copy (input[1].begin(), input[1].end(), buffers[1].begin());
        engine.process (buffers[0].data(), buffers[1].data(), buffers[2].data(), blockSize, transport);
        benchmark::DoNotOptimize (buffers[0].data());
    }
    // The voices sounding at the end show whether the bank really was full.
    state.counters["voices"] = engine.activeVoices();
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_GrainEngine);

void BM_Limiter (benchmark::State& state)
{
    qel::mirrel::LookaheadLimiter limiter;
    limiter.holdMs = 30.0f;
    limiter.ceiling = std::pow (10.0f, -0.015f);
    limiter.prepare (sampleRate);

    // Loud enough that the limiter works on every block.
    auto input = noiseBlock();
    // Noise within ±0.5 becomes ±2, about 6 dB above full scale, against a ceiling of 10^-0.015 =
    // 0.966.
    for (auto& channel : input)
        for (auto& x : channel)
            x *= 4.0f;
    auto buffers = input;
    for (auto _ : state)
    {
        std::copy (input[0].begin(), input[0].end(), buffers[0].begin());
        std::copy (input[1].begin(), input[1].end(), buffers[1].begin());
        limiter.process (buffers[0].data(), buffers[1].data(), blockSize);
        benchmark::DoNotOptimize (buffers[0].data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_Limiter);
} // namespace
