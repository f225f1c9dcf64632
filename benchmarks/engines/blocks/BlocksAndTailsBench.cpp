#include "shared/engines/delay/ModDelayLine.h"
#include "shared/engines/dsp/Xorshift32.h"
#include "shared/engines/eq/EqSection.h"
#include "shared/engines/glitchen/CompressorEngine.h"
#include "shared/engines/glitchen/DriveChain.h"
#include "shared/engines/modulation/ChorusEngine.h"
#include "shared/engines/modulation/PhaserEngine.h"
#include "shared/engines/reverb/ShimmerReverb.h"
#include "shared/engines/reverb/StudioReverb.h"
#include "shared/engines/reverb/spring/SpringReverb.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <vector>

// The engines of the speed table once more, each at the settings of its own benchmark, behind one harness: in blocks
// of a given size (BM_Blocks/<engine>/<block>) and on the decaying tail after a burst of noise (BM_Tail/<engine>).
// The table divides the per-frame costs: blocks of 32 against blocks of 128, and the tail against the signal. Both
// run with denormals flushed to zero, as the products run their engines.
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int longestBlock = 128;
constexpr int noiseLength = 4096; // cycled through, so that short blocks do not repeat one short stretch
constexpr int burstLength = 24000;
constexpr int tailLength = 192000; // 4 s of silence after each burst, timed

/** Stereo ±0.5 noise. */
struct Noise
{
    std::array<std::vector<float>, 2> channels;

    Noise()
    {
        qel::fx::Xorshift32 random;
        for (auto& c : channels)
            for (int i = 0; i < noiseLength; ++i)
                c.push_back (0.5f * random.nextBipolar());
    }
};

// Each adapter owns one engine set up as in its own benchmark, and runs it from two inputs into two outputs; the
// settings are written every block, as the products do.
struct Studio
{
    qel::fx::StudioReverb reverb;
    Studio() { reverb.prepare (sampleRate); }
    void process (const float* l, const float* r, float* outL, float* outR, int n) noexcept
    {
        reverb.setDecay (3.0f);
        reverb.setPredelay (20.0f);
        reverb.setDamping (0.35f);
        reverb.setLowCut (120.0f);
        reverb.setHighCut (9000.0f);
        reverb.setSize (1.2f);
        reverb.process (l, r, outL, outR, n);
    }
};

struct Shimmer
{
    qel::fx::ShimmerReverb reverb;
    Shimmer() { reverb.prepare (sampleRate); }
    void process (const float* l, const float*, float* outL, float* outR, int n) noexcept
    {
        reverb.setDecay (8.0f);
        reverb.setShimmerLevel (1.0f);
        reverb.setOctave (1);
        reverb.setLowCut (20.0f);
        reverb.setHighCut (20000.0f);
        reverb.setDamping (0.5f);
        reverb.process (l, outL, outR, n);
    }
};

template <bool amp>
struct Spring
{
    qel::fx::SpringReverb reverb;
    Spring()
    {
        reverb.setAmp (amp);
        reverb.prepare (sampleRate);
    }
    void process (const float* l, const float*, float* outL, float* outR, int n) noexcept
    {
        reverb.setDecay (2.5f);
        reverb.setTension (0.5f);
        reverb.setLowCut (60.0f);
        reverb.setHighCut (6000.0f);
        reverb.setAmp (amp);
        reverb.process (l, outL, outR, n);
    }
};

struct DelayLine
{
    qel::fx::ModDelayLine line;
    DelayLine()
    {
        line.prepare (sampleRate);
        line.setTimes (0.375f, 0.5f);
        line.setFeedback (0.5f);
        line.setDrift (0.3f);
        line.setSaturation (1.5f);
        line.setDucking (0.15f);
        line.snapToTargets();
    }
    void process (const float* l, const float* r, float* outL, float* outR, int n) noexcept
    {
        line.process (l, r, outL, outR, n);
    }
};

struct Chorus
{
    qel::fx::ChorusEngine chorus;
    Chorus()
    {
        chorus.rate = 0.6f;
        chorus.depth = 2.25f;
        chorus.phase = 0.2f;
        chorus.prepare (sampleRate);
    }
    void process (const float* l, const float* r, float* outL, float* outR, int n) noexcept
    {
        chorus.process (l, r, outL, outR, n);
    }
};

struct Phaser
{
    qel::fx::PhaserEngine phaser;
    Phaser()
    {
        phaser.rate = 0.35f;
        phaser.depth = 0.75f;
        phaser.prepare (sampleRate);
    }
    void process (const float* l, const float* r, float* outL, float* outR, int n) noexcept
    {
        phaser.process (l, r, outL, outR, n);
    }
};

/** The in-place engines take a copy of the input. */
template <typename Engine>
struct InPlace
{
    Engine engine;
    void process (const float* l, const float* r, float* outL, float* outR, int n) noexcept
    {
        std::copy (l, l + n, outL);
        std::copy (r, r + n, outR);
        engine.run (outL, outR, n);
    }
};

struct CompressorRun
{
    qel::fx::CompressorEngine compressor;
    CompressorRun()
    {
        compressor.setKnobs (20.0f, 4.0f, 2.0f, 50.0f, 0.0f, 1.0f, 1.0f);
        compressor.prepare (sampleRate);
    }
    void run (float* l, float* r, int n) noexcept { compressor.process (l, r, n); }
};

struct DriveRun
{
    qel::fx::DriveChain chain;
    DriveRun()
    {
        chain.prepare (sampleRate, longestBlock);
        chain.setKnobs (0.35f, 0.3f, 0.5f, 0.2f);
        chain.reset();
    }
    void run (float* l, float* r, int n) noexcept { chain.process (l, r, n); }
};

struct EqRun
{
    qel::fx::EqSection eq;
    EqRun()
    {
        constexpr std::array<float, 8> centresHz{80, 200, 450, 1000, 2200, 4500, 8000, 14000};
        for (int i = 0; i < qel::fx::EqSection::numAdvancedBands; ++i)
        {
            auto& band = eq.bands[static_cast<std::size_t> (qel::fx::EqSection::firstAdvancedBand + i)];
            band.type = qel::fx::EqBand::bell;
            band.frequency = centresHz[static_cast<std::size_t> (i)];
            band.gain = i % 2 == 0 ? 4.5f : -3.0f;
            band.q = 1.2f;
            band.on = true;
        }
        eq.prepare (sampleRate);
    }
    void run (float* l, float* r, int n) noexcept
    {
        float* channels[] = {l, r};
        eq.process (channels, 2, n);
    }
};

template <typename Engine>
void runBlocks (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals; // as every product runs its engines
    const auto blockSize = static_cast<int> (state.range (0));
    const Noise noise;
    std::array<std::vector<float>, 2> output{std::vector<float> (longestBlock), std::vector<float> (longestBlock)};
    const auto engine = std::make_unique<Engine>(); // some engines are too large for the stack
    int position = 0;
    for (auto _ : state)
    {
        engine->process (noise.channels[0].data() + position, noise.channels[1].data() + position, output[0].data(),
                         output[1].data(), blockSize);
        benchmark::DoNotOptimize (output[0].data());
        position = (position + blockSize) % (noiseLength - longestBlock);
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}

double nanosecondsNow() noexcept
{
    return std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Bursts of noise, each followed by a tail of silence, in blocks of 128. The benchmark's own time is the tails'; the
// counter tail_share divides the tails' cost per frame by the bursts', both timed in the same rounds, so that a
// machine that changes speed during the run changes both alike. Each side takes its least disturbed round, whose
// wall time is its CPU time.
template <typename Engine>
void runTail (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    const Noise noise;
    const std::vector<float> silence (longestBlock, 0.0f);
    std::array<std::vector<float>, 2> output{std::vector<float> (longestBlock), std::vector<float> (longestBlock)};
    const auto engine = std::make_unique<Engine>(); // some engines are too large for the stack
    long frames = 0;
    double signalNs = std::numeric_limits<double>::infinity(), tailNs = signalNs; // per frame, the least of the rounds
    while (state.KeepRunningBatch (tailLength / longestBlock))
    {
        state.PauseTiming();
        const double burstStart = nanosecondsNow();
        for (int done = 0; done < burstLength; done += longestBlock)
        {
            const int at = done % (noiseLength - longestBlock);
            engine->process (noise.channels[0].data() + at, noise.channels[1].data() + at, output[0].data(),
                             output[1].data(), longestBlock);
            benchmark::DoNotOptimize (output[0].data());
        }
        signalNs = std::min (signalNs, (nanosecondsNow() - burstStart) / burstLength);
        state.ResumeTiming();
        const double tailStart = nanosecondsNow();
        for (int done = 0; done < tailLength; done += longestBlock)
        {
            engine->process (silence.data(), silence.data(), output[0].data(), output[1].data(), longestBlock);
            benchmark::DoNotOptimize (output[0].data());
        }
        tailNs = std::min (tailNs, (nanosecondsNow() - tailStart) / tailLength);
        frames += tailLength;
    }
    state.SetItemsProcessed (frames);
    state.counters["tail_share"] = tailNs / signalNs;
}

template <typename Engine>
void registerEngine (const std::string& name)
{
    benchmark::RegisterBenchmark (("BM_Blocks/" + name).c_str(), runBlocks<Engine>)->Arg (32)->Arg (longestBlock);
    benchmark::RegisterBenchmark (("BM_Tail/" + name).c_str(), runTail<Engine>);
}

[[maybe_unused]] const bool registered = []
{
    registerEngine<Studio> ("Studio");
    registerEngine<Spring<false>> ("Spring");
    registerEngine<Spring<true>> ("SpringAmp");
    registerEngine<Shimmer> ("Shimmer");
    registerEngine<Chorus> ("Chorus");
    registerEngine<Phaser> ("Phaser");
    registerEngine<InPlace<CompressorRun>> ("Compressor");
    registerEngine<InPlace<DriveRun>> ("Drive");
    registerEngine<DelayLine> ("DelayLine");
    registerEngine<InPlace<EqRun>> ("EqEightBells");
    return true;
}();
} // namespace
