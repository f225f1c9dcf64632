#pragma once

#include "shared/engines/dsp/Xorshift32.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

/** What the engines' benchmarks share: the rate and block size they run at, the noise they feed, and the timed loop
    over blocks, so that every figure of the speed table is taken the same way. */
namespace kestrune::bench
{
inline constexpr double sampleRate = 48000.0;
inline constexpr int blockSize = 128;

/** One block of stereo noise at ±0.5, the same in every benchmark, and a block to process into. */
struct StereoNoise
{
    std::array<std::vector<float>, 2> input, output;

    StereoNoise()
    {
        qel::fx::Xorshift32 random;
        for (std::size_t c = 0; c < 2; ++c)
        {
            for (int i = 0; i < blockSize; ++i)
                input[c].push_back (0.5f * random.nextBipolar());
            output[c] = input[c];
        }
    }

    /** An engine that works in place starts every block from the noise again. */
    void refill() noexcept
    {
        for (std::size_t c = 0; c < 2; ++c)
            std::copy (input[c].begin(), input[c].end(), output[c].begin());
    }

    /** The noise into the first two channels of a module's buffer (any type with AudioBuffer's copyFrom). */
    template <typename Buffer>
    void copyInto (Buffer& buffer) const noexcept
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input[static_cast<std::size_t> (c)].data(), blockSize);
    }
};

/** Times one call of processBlock per iteration, blockSize samples each. processBlock returns a pointer to what it
    wrote, which is kept from being optimised away. */
template <typename ProcessBlock>
void timeBlocks (benchmark::State& state, ProcessBlock&& processBlock)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (processBlock());
    state.SetItemsProcessed (state.iterations() * blockSize);
}

/** An engine that processes a stereo block in place, process (left, right, n, extra...), from the noise every block. */
template <typename Engine, typename... Extra>
void timeInPlace (benchmark::State& state, Engine& engine, const Extra&... extra)
{
    StereoNoise noise;
    timeBlocks (state,
                [&]
                {
                    noise.refill();
                    engine.process (noise.output[0].data(), noise.output[1].data(), blockSize, extra...);
                    return noise.output[0].data();
                });
}

/** An engine that reads the noise and writes both sides of the output, process (inL, inR, outL, outR, n). */
template <typename Engine>
void timeStereo (benchmark::State& state, Engine& engine)
{
    StereoNoise noise;
    timeBlocks (state,
                [&]
                {
                    engine.process (noise.input[0].data(), noise.input[1].data(), noise.output[0].data(),
                                    noise.output[1].data(), blockSize);
                    return noise.output[0].data();
                });
}
} // namespace kestrune::bench
