#include "shared/engines/dsp/Xorshift32.h"
#include "shared/engines/modulation/ChorusEngine.h"
#include "shared/engines/modulation/PhaserEngine.h"
#include "shared/engines/modulation/TremoloEngine.h"
#include "shared/engines/modulation/tape/TapeEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;

/** A block of ±0.5 noise per side, and a block to process into. */
struct StereoBlocks
{
    std::array<std::vector<float>, 2> input, output;

    StereoBlocks()
    {
        qel::fx::Xorshift32 random;
        for (std::size_t c = 0; c < 2; ++c)
        {
            for (int i = 0; i < blockSize; ++i)
                input[c].push_back (0.5f * random.nextBipolar());
            output[c].resize (blockSize);
        }
    }

    /** In-place engines start every block from the noise again. */
    void refill() noexcept
    {
        for (std::size_t c = 0; c < 2; ++c)
            std::copy (input[c].begin(), input[c].end(), output[c].begin());
    }
};

// The Tape engine as it starts: saturation, flutter, wear and the stereo smear on, no hiss.
void BM_Tape (benchmark::State& state)
{
    qel::fx::TapeEngine tape;
    tape.saturation = 0.35f;
    tape.flutter = 0.25f;
    tape.wear = 0.3f;
    tape.stereo = 1.0f;
    tape.prepare (sampleRate);
    StereoBlocks blocks;
    for (auto _ : state)
    {
        blocks.refill();
        tape.process (blocks.output[0].data(), blocks.output[1].data(), blockSize);
        benchmark::DoNotOptimize (blocks.output[0].data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_Tape);

// A triangle-ish tremolo with the tube stage and the onset ducking running.
void BM_Tremolo (benchmark::State& state)
{
    qel::fx::TremoloEngine tremolo;
    tremolo.amount = 0.5f;
    tremolo.shape = 0.5f;
    tremolo.tube = 0.5f;
    tremolo.period = 0.3f;
    tremolo.attack = 0.5f;
    tremolo.prepare (sampleRate);
    StereoBlocks blocks;
    const qel::fx::TremoloSyncInfo freeRunning;
    for (auto _ : state)
    {
        blocks.refill();
        tremolo.process (blocks.output[0].data(), blocks.output[1].data(), blockSize, freeRunning);
        benchmark::DoNotOptimize (blocks.output[0].data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_Tremolo);

void BM_Chorus (benchmark::State& state)
{
    qel::fx::ChorusEngine chorus;
    chorus.rate = 0.6f;
    chorus.depth = 2.25f;
    chorus.phase = 0.2f;
    chorus.prepare (sampleRate);
    StereoBlocks blocks;
    for (auto _ : state)
    {
        chorus.process (blocks.input[0].data(), blocks.input[1].data(), blocks.output[0].data(),
                        blocks.output[1].data(), blockSize);
        benchmark::DoNotOptimize (blocks.output[0].data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_Chorus);

void BM_Phaser (benchmark::State& state)
{
    qel::fx::PhaserEngine phaser;
    phaser.rate = 0.35f;
    phaser.depth = 0.75f;
    phaser.prepare (sampleRate);
    StereoBlocks blocks;
    for (auto _ : state)
    {
        phaser.process (blocks.input[0].data(), blocks.input[1].data(), blocks.output[0].data(),
                        blocks.output[1].data(), blockSize);
        benchmark::DoNotOptimize (blocks.output[0].data());
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_Phaser);
} // namespace
