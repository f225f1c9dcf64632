#include "shared/engines/reverb/ShimmerReverb.h"
#include "shared/engines/reverb/StudioReverb.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace
{
using namespace qel::fx;
using namespace kestrune::test;

/** One reverb engine behind a common face: stereo engines get both inputs, or the left one twice for mono. */
struct Engine
{
    virtual ~Engine() = default;
    virtual void prepare (double fs) = 0;
    virtual void process (const float* left, const float* right, float* outLeft, float* outRight, int n) = 0;
};

struct Studio final : Engine
{
    StudioReverb reverb;
    Studio()
    {
        reverb.setDecay (8.0f);
        reverb.setSize (1.5f);
        reverb.setPredelay (60.0f);
        reverb.setLowCut (200.0f);
        reverb.setHighCut (5000.0f);
    }
    void prepare (double fs) override { reverb.prepare (fs); }
    void process (const float* l, const float* r, float* ol, float* orr, int n) override
    {
        reverb.process (l, r, ol, orr, n);
    }
};

struct Shimmer final : Engine
{
    ShimmerReverb reverb;
    Shimmer()
    {
        reverb.setDecay (10.0f);
        reverb.setShimmerLevel (1.0f);
        reverb.setOctave (1);
        reverb.setLowCut (100.0f);
        reverb.setHighCut (8000.0f);
    }
    void prepare (double fs) override { reverb.prepare (fs); }
    void process (const float* l, const float*, float* ol, float* orr, int n) override
    {
        reverb.process (l, ol, orr, n);
    }
};

using Factory = std::unique_ptr<Engine> (*)();
const std::vector<std::pair<std::string, Factory>> engines{
    {"Studio", []() -> std::unique_ptr<Engine> { return std::make_unique<Studio>(); }},
    {"Shimmer", []() -> std::unique_ptr<Engine> { return std::make_unique<Shimmer>(); }},
};

// At every rate and block size, with one or two different inputs, the wet output is finite, bounded by the guard,
// not silent, and a process call allocates nothing.
TEST (ReverbEngines, FiniteBoundedAndAllocationFreeAtEveryRateAndBlockSize)
{
    for (const auto& [name, make] : engines)
        for (double fs : {8000.0, 44100.0, 96000.0, 192000.0})
            for (int block : {1, 37, 512, 4096})
                for (bool stereo : {false, true})
                {
                    auto engine = make();
                    engine->prepare (fs);
                    const auto left = pluckedPhrase (fs, 0.5);
                    const auto n = static_cast<int> (left.size());
                    const auto right = stereo ? noise (n, 0.5f) : left;
                    std::vector<float> outL (static_cast<size_t> (n)), outR (static_cast<size_t> (n));
                    for (int start = 0; start < n; start += block)
                    {
                        const int m = std::min (block, n - start);
                        const auto s = static_cast<size_t> (start);
                        EXPECT_NO_ALLOCATION (
                            engine->process (left.data() + s, right.data() + s, outL.data() + s, outR.data() + s, m));
                    }
                    const auto context = name + " " + std::to_string (fs) + " Hz, block " + std::to_string (block) +
                                         (stereo ? ", stereo" : ", mono");
                    EXPECT_TRUE (allFinite (outL) && allFinite (outR)) << context;
                    EXPECT_LE (std::max (peak (outL), peak (outR)), 64.0) << context;
                    EXPECT_GT (rms (outL), 1e-4) << context;
                }
}

// A non-finite sample reaches the engine as 0; a huge one makes the output run away, which silences the rest of the
// block and clears the engine. Either way the engine goes on sounding afterwards.
TEST (ReverbEngines, RecoverFromNonFiniteAndRunawayInput)
{
    constexpr double fs = 48000.0;
    for (const auto& [name, make] : engines)
        for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f})
        {
            auto engine = make();
            engine->prepare (fs);
            auto input = noise (static_cast<int> (fs), 0.5f);
            input[4800] = bad;
            std::vector<float> outL (input.size()), outR (input.size());
            for (size_t start = 0; start < input.size(); start += 256)
                engine->process (input.data() + start, input.data() + start, outL.data() + start, outR.data() + start,
                                 static_cast<int> (std::min<size_t> (256, input.size() - start)));
            EXPECT_TRUE (allFinite (outL) && allFinite (outR)) << name << " " << bad;
            const std::span<const float> late (outL.data() + 36000, 12000);
            EXPECT_GT (rms (late), 1e-3) << name << " " << bad;
        }
}

// In silence the input side rests once a step no longer moves it, and that is looked at block by block, so that
// different cuts enter and leave the rest at different samples: noise, two seconds of silence and noise again must
// come out the same to the bit however the blocks fall, also when a setting moves while the input side rests (at a
// cut that all the renders share). The cuts are multiples of eight, as the networks' modulation is exact at every
// eighth sample counted from the start of a call and straight in between; other cuts move it by its rounding.
TEST (ReverbEngines, SilenceRendersTheSameWhereverTheBlocksFall)
{
    constexpr double fs = 48000.0;
    constexpr int changeAt = 72000;            // a second into the silence
    const juce::ScopedNoDenormals noDenormals; // as the products run their engines
    auto left = noise (24000, 0.5f, 1), right = noise (24000, 0.5f, 2);
    for (auto* channel : {&left, &right})
    {
        const auto again = noise (24000, 0.5f, channel == &left ? 3u : 4u);
        channel->resize (channel->size() + 96000, 0.0f);
        channel->insert (channel->end(), again.begin(), again.end());
    }
    const auto n = static_cast<int> (left.size());

    struct Case
    {
        std::string name;
        Factory make;
        std::function<void (Engine&)> change;
    };
    const std::vector<Case> cases{
        // A new decay redesigns the filters of the input side while it rests.
        {"Studio", engines[0].second,
         [] (Engine& e)
         {
             auto& reverb = static_cast<Studio&> (e).reverb;
             reverb.setDecay (3.0f);
             reverb.setDamping (0.8f);
         }},
        // A shorter decay glides the pre-delay to a fractional length.
        {"Shimmer", engines[1].second, [] (Engine& e) { static_cast<Shimmer&> (e).reverb.setDecay (1.0f); }},
    };

    const auto render = [&] (const Case& c, const std::vector<int>& cuts)
    {
        auto engine = c.make();
        engine->prepare (fs);
        std::vector<float> out (2 * left.size());
        float* const outLeft = out.data();
        float* const outRight = out.data() + left.size();
        for (int start = 0, k = 0; start < n; ++k)
        {
            if (start == changeAt)
                c.change (*engine);
            const int end = start < changeAt ? changeAt : n;
            const int m = std::min (cuts[static_cast<size_t> (k) % cuts.size()], end - start);
            const auto s = static_cast<size_t> (start);
            engine->process (left.data() + s, right.data() + s, outLeft + s, outRight + s, m);
            start += m;
        }
        return out;
    };

    for (const auto& c : cases)
    {
        const auto inBlocksOf128 = render (c, {128});
        // The network still sounds while the input side rests.
        EXPECT_GT (rms (std::span<const float> (inBlocksOf128).subspan (72000, 48000)), 1e-4) << c.name;
        for (const auto& cuts : {std::vector<int>{40}, std::vector<int>{8, 200, 64, 24, 512, 136, 16, 96}})
        {
            const auto cutOtherwise = render (c, cuts);
            const auto differing = std::mismatch (inBlocksOf128.begin(), inBlocksOf128.end(), cutOtherwise.begin());
            EXPECT_EQ (differing.first, inBlocksOf128.end())
                << c.name << ", blocks of " << cuts.front() << (cuts.size() > 1 ? " and more" : "")
                << ": first differs at " << (differing.first - inBlocksOf128.begin());
        }
    }
}
} // namespace
