#include "shared/engines/reverb/ReverbModule.h"

#include "tests/support/AllocationGuard.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
using namespace qel::fx;
using namespace kestrune::test;

constexpr double rate = 48000.0;
constexpr int blockSize = 256;

/** A module on, wet only, at unity level, with every band sent to the engine. */
void prepareWet (ReverbModule& module, int engine, double fs = rate, int block = blockSize)
{
    module.mix = 1.0f;
    module.setEngine (engine);
    module.prepare (fs, block);
}

/** Runs the module over a two-channel signal in blocks; returns the processed copy. */
juce::AudioBuffer<float> run (ReverbModule& module, const std::vector<float>& left, const std::vector<float>& right,
                              int numChannels, int block = blockSize)
{
    const auto n = static_cast<int> (left.size());
    juce::AudioBuffer<float> whole (2, n);
    whole.copyFrom (0, 0, left.data(), n);
    whole.copyFrom (1, 0, right.data(), n);
    juce::AudioBuffer<float> part (2, block);
    for (int start = 0; start < n; start += block)
    {
        const int m = std::min (block, n - start);
        for (int c = 0; c < 2; ++c)
            part.copyFrom (c, 0, whole, c, start, m);
        module.process (part, numChannels, m);
        for (int c = 0; c < 2; ++c)
            whole.copyFrom (c, start, part, c, 0, m);
    }
    return whole;
}

void expectClose (const float* actual, const std::vector<float>& expected, size_t from, size_t to,
                  const std::string& context)
{
    for (size_t i = from; i < to; ++i)
        ASSERT_NEAR (actual[i], expected[i], 1e-5) << context << " at sample " << i;
}

// Engine 2 is the studio reverb on both sides, engine 3 the Simple one (amount 100 %: 5 s, damping 0.45, low cut
// 220 Hz, the studio's own size, pre-delay and high cut); engines 1 and 0, the shimmer and the stereo spring, hear the
// mean of the two sides, or the one channel of a mono input unscaled.
TEST (ReverbModule, EachEngineRunsOnItsInput)
{
    const auto left = noise (static_cast<int> (0.4 * rate), 0.5f, 1),
               right = noise (static_cast<int> (0.4 * rate), 0.5f, 2);
    std::vector<float> mean (left.size());
    for (size_t i = 0; i < left.size(); ++i)
        mean[i] = (left[i] + right[i]) * 0.5f;

    struct Row
    {
        int engine, numChannels;
    };
    for (const Row& row : {Row{2, 2}, Row{3, 2}, Row{1, 2}, Row{1, 1}, Row{0, 2}, Row{0, 1}})
    {
        ReverbModule module;
        module.setStudioControls (3.0f, 10.0f, 40.0f, 100.0f, 9000.0f, 1.2f);
        module.setSimpleAmount (100.0f);
        module.setShimmerControls (6.0f, 2, 20.0f, 20000.0f, 50.0f);
        module.setSpringControls (2.5f, 30.0f, 80.0f, 5000.0f, false);
        prepareWet (module, row.engine);
        const auto out = run (module, left, right, row.numChannels);

        std::vector<float> refLeft (left.size()), refRight (left.size());
        const float* monoInput = row.numChannels == 2 ? mean.data() : left.data();
        if (row.engine == 0)
        {
            SpringReverb reference;
            reference.setDecay (2.5f);
            reference.setTension (0.3f);
            reference.setLowCut (80.0f);
            reference.setHighCut (5000.0f);
            reference.prepare (rate);
            reference.stereo = true;
            reference.process (monoInput, refLeft.data(), refRight.data(), static_cast<int> (left.size()));
        }
        else if (row.engine == 1)
        {
            ShimmerReverb reference;
            reference.setDecay (6.0f);
            reference.setShimmerLevel (1.0f);
            reference.setOctave (1);
            reference.setDamping (0.5f);
            reference.prepare (rate);
            reference.process (monoInput, refLeft.data(), refRight.data(), static_cast<int> (left.size()));
        }
        else
        {
            StudioReverb reference;
            if (row.engine == 2)
            {
                reference.setDecay (3.0f);
                reference.setPredelay (10.0f);
                reference.setDamping (0.4f);
                reference.setLowCut (100.0f);
                reference.setHighCut (9000.0f);
                reference.setSize (1.2f);
            }
            else
            {
                reference.setDecay (5.0f);
                reference.setDamping (0.45f);
                reference.setLowCut (220.0f);
            }
            reference.prepare (rate);
            reference.process (left.data(), right.data(), refLeft.data(), refRight.data(),
                               static_cast<int> (left.size()));
        }
        const auto context = "engine " + std::to_string (row.engine) + ", " + std::to_string (row.numChannels) + " ch";
        ASSERT_GT (rms (refLeft), 1e-3) << context;
        expectClose (out.getReadPointer (0), refLeft, 0, left.size(), context);
        if (row.numChannels == 2)
            expectClose (out.getReadPointer (1), refRight, 0, left.size(), context);
    }
}

// Studio to Simple: over trunc (0.04 x 48000) = 1920 samples the output is cos and sin of (j / 1920) x pi/2 of the two
// engines, Simple starting from silence; afterwards Simple alone. Studio runs to the end of the block in which its fade
// ends and is cleared there: selected again, it starts from silence too.
TEST (ReverbModule, EngineChangeIsAnEqualPowerCrossfadeOf40ms)
{
    const int n = blockSize * 112, switchAt = blockSize * 40, backAt = blockSize * 80, fade = 1920;
    const auto input = noise (n, 0.5f);

    ReverbModule module;
    module.setSimpleAmount (100.0f);
    prepareWet (module, 2);
    juce::AudioBuffer<float> buffer (2, n);
    for (int c = 0; c < 2; ++c)
        buffer.copyFrom (c, 0, input.data(), n);
    juce::AudioBuffer<float> part (2, blockSize);
    for (int start = 0; start < n; start += blockSize)
    {
        if (start == switchAt)
            module.setEngine (3);
        if (start == backAt)
            module.setEngine (2);
        for (int c = 0; c < 2; ++c)
            part.copyFrom (c, 0, buffer, c, start, blockSize);
        module.process (part, 2, blockSize);
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, start, part, c, 0, blockSize);
    }

    // A reference engine that runs from one sample on, and optionally is cleared at another and resumes at a third:
    // clearing keeps its modulation phases where running left them.
    const auto reference = [&] (bool simple, int from, int clearAt = -1, int resumeAt = -1)
    {
        StudioReverb r;
        if (simple)
        {
            r.setDecay (5.0f);
            r.setDamping (0.45f);
            r.setLowCut (220.0f);
        }
        r.prepare (rate);
        std::vector<float> out (static_cast<size_t> (n), 0.0f), unused (static_cast<size_t> (n));
        const auto span = [&] (int a, int b)
        { r.process (input.data() + a, input.data() + a, out.data() + a, unused.data() + a, b - a); };
        if (clearAt < 0)
            span (from, n);
        else
        {
            span (from, clearAt);
            r.reset();
            std::fill (out.begin(), out.end(), 0.0f);
            span (resumeAt, n);
        }
        return out;
    };
    const auto studio = reference (false, 0), simple = reference (true, switchAt),
               studioAgain = reference (false, 0, switchAt + 8 * blockSize,
                                        backAt); // runs to the end of its fade's block

    std::vector<float> expected (studio.begin(), studio.begin() + switchAt);
    for (int j = 0; j < fade; ++j)
    {
        const float a = static_cast<float> (j) / static_cast<float> (fade) * 1.5707964f;
        const auto i = static_cast<size_t> (switchAt + j);
        expected.push_back (std::cos (a) * studio[i] + std::sin (a) * simple[i]);
    }
    for (int i = switchAt + fade; i < backAt; ++i)
        expected.push_back (simple[static_cast<size_t> (i)]);
    for (int j = 0; j < fade; ++j)
    {
        const float a = static_cast<float> (j) / static_cast<float> (fade) * 1.5707964f;
        const auto i = static_cast<size_t> (backAt + j);
        expected.push_back (std::cos (a) * simple[i] + std::sin (a) * studioAgain[i]);
    }
    expectClose (buffer.getReadPointer (0), expected, 0, expected.size(), "crossfade");
}

// No engine delays its output, so the unit reports no latency and, fully dry, passes its input untouched.
TEST (ReverbModule, HasNoLatencyAndPassesTheDrySignalWhole)
{
    for (int engine : {0, 1, 2, 3})
    {
        ReverbModule module;
        module.mix = 0.0f;
        module.setEngine (engine);
        module.prepare (rate, blockSize);
        EXPECT_EQ (module.getLatencySamples(), 0);
        const auto left = noise (4096, 0.5f, 3), right = noise (4096, 0.5f, 4);
        const auto out = run (module, left, right, 2);
        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_EQ (out.getSample (0, static_cast<int> (i)), left[i]) << engine;
            ASSERT_EQ (out.getSample (1, static_cast<int> (i)), right[i]) << engine;
        }
    }
}

TEST (ReverbModule, DryWetLawsPerEngine)
{
    struct Row
    {
        int engine;
        bool amp;
        float springDecay, mix, dry, wet;
    };
    // Spring with the amp on: c = 1 / sqrt (1 + k mix^4), k = 10^((7 log10 (decay / 1.8) + 8) / 10) = 10^0.8 at 1.8 s.
    for (const Row& row : {
             Row{2, false, 1.8f, 0.5f, 1.0f, 1.0f}, Row{2, false, 1.8f, 1.0f, 0.0f, 1.0f},
             Row{3, false, 1.8f, 0.25f, 1.0f, 0.35355339f}, // 0.5^1.5
             Row{1, false, 1.8f, 0.5f, 0.70710678f, 0.70710678f}, Row{0, false, 1.8f, 1.0f, 0.0f, 1.0f},
             Row{0, true, 1.8f, 1.0f, 0.36988f, 0.36988f},           // 1 / sqrt (1 + 6.3096)
             Row{0, true, 1.8f, 0.5f, 0.846865f, 0.846865f * 0.25f}, // 1 / sqrt (1 + 6.3096 / 16)
             Row{0, true, 5.0f, 1.0f, 0.26823f, 0.26823f},           // k = 10^((7 log10 (5 / 1.8) + 8) / 10) = 12.90
         })
    {
        ReverbModule module;
        module.setSpringControls (row.springDecay, 50.0f, 60.0f, 6000.0f, row.amp);
        EXPECT_NEAR (module.dryGain (row.engine, row.mix), row.dry, 2e-5) << row.engine << " mix " << row.mix;
        EXPECT_NEAR (module.wetGain (row.engine, row.mix), row.wet, 2e-5) << row.engine << " mix " << row.mix;
    }
}

// The tail answer is that of the engine selected last, even while the unit is off.
TEST (ReverbModule, TailFollowsTheSelectedEngine)
{
    ReverbModule module;
    module.on = false;
    module.setStudioControls (3.0f, 20.0f, 25.0f, 20.0f, 20000.0f, 1.0f);
    module.setSimpleAmount (100.0f);
    module.setShimmerControls (8.0f, 2, 20.0f, 20000.0f, 50.0f);
    module.setSpringControls (2.0f, 50.0f, 60.0f, 6000.0f, true);
    module.prepare (rate, blockSize);

    struct Row
    {
        int engine;
        double seconds;
    };
    for (const Row& row : {Row{2, 3.0 * 1.2 + 0.1 + 0.02}, Row{3, 5.0 * 1.2 + 0.1}, Row{1, 1.6 * (8.0 * 1.5 + 0.25)},
                           Row{0, 2.6 * 2.0 * 1.3 + 0.15}})
    {
        module.setEngine (row.engine);
        EXPECT_NEAR (module.tailSeconds(), row.seconds, 1e-5) << row.engine;
    }

    // Without the amp the spring rings for its effective decay, the decay itself at the middle tension.
    module.setSpringControls (2.0f, 50.0f, 60.0f, 6000.0f, false);
    EXPECT_NEAR (module.tailSeconds(), 2.0 * 1.3 + 0.15, 1e-5);
}

// What the parameters' values become in the engines.
TEST (ReverbModule, ControlsReachTheEnginesConverted)
{
    ReverbModule module;
    module.setShimmerControls (2.0f, 0, 20.0f, 20000.0f, 50.0f);
    EXPECT_FLOAT_EQ (module.shimmer.getDecay(), 4.0f);
    EXPECT_EQ (module.shimmer.getOctave(), -1);
    EXPECT_FLOAT_EQ (module.shimmer.getShimmerLevel(), 1.0f);
    module.setShimmerControls (12.0f, 2, 20.0f, 20000.0f, 50.0f);
    EXPECT_FLOAT_EQ (module.shimmer.getDecay(), 10.0f);
    EXPECT_EQ (module.shimmer.getOctave(), 1);

    module.setStudioControls (3.0f, 20.0f, 25.0f, 100.0f, 9000.0f, 0.8f);
    EXPECT_FLOAT_EQ (module.studio.getDamping(), 0.25f);
    EXPECT_FLOAT_EQ (module.studio.getSize(), 0.8f);

    struct Row
    {
        float amount, decay, damping, lowCut;
    };
    for (const Row& row :
         {Row{0.0f, 0.8f, 0.15f, 20.0f}, Row{100.0f, 5.0f, 0.45f, 220.0f}, Row{150.0f, 5.0f, 0.45f, 220.0f}})
    {
        module.setSimpleAmount (row.amount);
        EXPECT_NEAR (module.simple.getDecay(), row.decay, 1e-5) << row.amount;
        EXPECT_NEAR (module.simple.getDamping(), row.damping, 1e-6) << row.amount;
        EXPECT_NEAR (module.simple.getLowCut(), row.lowCut, 1e-3) << row.amount;
        EXPECT_EQ (module.simple.getSize(), 1.0f);
        EXPECT_EQ (module.simple.getPredelayMs(), 0.0f);
        EXPECT_EQ (module.simple.getHighCut(), 20000.0f);
    }
}

// Every engine at every rate, mono and stereo, in blocks of 1, an odd size, the prepared size and beyond it (which the
// unit cuts): finite, bounded, sounding, and without allocating.
TEST (ReverbModule, FiniteBoundedAndAllocationFreeAtEveryRateAndBlockSize)
{
    for (int engine : {0, 1, 2, 3})
        for (double fs : {8000.0, 44100.0, 96000.0, 192000.0})
            for (int block : {1, 37, blockSize, 3 * blockSize + 5})
                for (int channels : {1, 2})
                {
                    ReverbModule module;
                    module.mix = 0.7f;
                    module.setEngine (engine);
                    module.prepare (fs, blockSize);
                    const auto left = pluckedPhrase (fs, 0.3);
                    const auto n = static_cast<int> (left.size());
                    juce::AudioBuffer<float> part (2, block);
                    double energy = 0;
                    bool finite = true;
                    for (int start = 0; start < n; start += block)
                    {
                        const int m = std::min (block, n - start);
                        for (int c = 0; c < 2; ++c)
                            part.copyFrom (c, 0, left.data() + start, m);
                        EXPECT_NO_ALLOCATION (module.process (part, channels, m));
                        for (int c = 0; c < channels; ++c)
                            for (int i = 0; i < m; ++i)
                            {
                                const float y = part.getSample (c, i);
                                finite = finite && std::isfinite (y) && std::abs (y) <= 64.0f;
                                energy += static_cast<double> (y) * y;
                            }
                    }
                    const auto context = "engine " + std::to_string (engine) + ", " + std::to_string (fs) +
                                         " Hz, block " + std::to_string (block) + ", " + std::to_string (channels) +
                                         " ch";
                    EXPECT_TRUE (finite) << context;
                    EXPECT_GT (energy, 0.0) << context;
                }
}
} // namespace
