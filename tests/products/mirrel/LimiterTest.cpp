#include "plugins/kestrune-mirrel/limiter/LookaheadLimiter.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/BlockCuts.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <vector>

namespace
{
using qel::mirrel::LookaheadLimiter;

const float outputCeiling = std::pow (10.0f, -0.015f); // -0.3 dBFS

LookaheadLimiter outputLimiter (double sampleRate)
{
    LookaheadLimiter limiter;
    limiter.lookaheadMs = 1.5f;
    limiter.holdMs = 30.0f;
    limiter.ceiling = outputCeiling;
    limiter.releaseMs = 60.0f;
    limiter.prepare (sampleRate);
    return limiter;
}

TEST (LookaheadLimiter, DelaysByTheLookaheadAndPassesQuietSignalsUnchanged)
{
    // 1.5 ms: round (66.15) = 66 at 44.1 kHz, 72 at 48 kHz; a rate of 0 prepares as 48 kHz.
    for (auto [rate, expected] : {std::pair{44100.0, 66}, {48000.0, 72}, {0.0, 72}, {192000.0, 288}})
    {
        auto limiter = outputLimiter (rate);
        EXPECT_EQ (limiter.latencySamples(), expected) << rate;

        auto left = kestrune::test::sine (440.0, 48000.0, 2000, 0.9f);
        auto right = kestrune::test::sine (220.0, 48000.0, 2000, 0.5f);
        const auto dryLeft = left, dryRight = right;
        limiter.process (left.data(), right.data(), 2000);
        for (int i = expected; i < 2000; ++i)
        {
            ASSERT_FLOAT_EQ (left[size_t (i)], dryLeft[size_t (i - expected)]) << rate;
            ASSERT_FLOAT_EQ (right[size_t (i)], dryRight[size_t (i - expected)]) << rate;
        }
    }
}

TEST (LookaheadLimiter, ASinglePeakLeavesAtTheCeilingAndTheReductionHoldsThenRecovers)
{
    auto limiter = outputLimiter (48000.0);
    const int n = 48000, at = 1000, lookahead = limiter.latencySamples();
    auto left = kestrune::test::impulse (n, at, 2.0f);
    std::vector<float> right (size_t (n), 0.0f);
    limiter.process (left.data(), right.data(), n);

    EXPECT_NEAR (left[size_t (at + lookahead)], outputCeiling, 1e-6);
    EXPECT_EQ (kestrune::test::firstAbove (left, 0.0f), at + lookahead);

    // A small probe that follows the peak shows the gain: halved 20 ms later (inside the 30 ms hold), back near
    // unity 300 ms later (60 ms release, five time constants).
    auto probe = [&] (int delay)
    {
        auto l = outputLimiter (48000.0);
        std::vector<float> x (size_t (n), 0.0f), y (size_t (n), 0.0f);
        x[size_t (at)] = 2.0f;
        x[size_t (at + delay)] = 0.1f;
        l.process (x.data(), y.data(), n);
        return x[size_t (at + delay + lookahead)] / 0.1f;
    };
    EXPECT_NEAR (probe (int (0.02 * 48000)), outputCeiling / 2.0f, 1e-4);
    EXPECT_GT (probe (int (0.35 * 48000)), 0.97f);
}

TEST (LookaheadLimiter, NeverPassesTheCeiling)
{
    constexpr double fs = 48000.0;
    const int n = int (fs * 2);

    // A 6 Hz sine of amplitude 3: a long hold window, many gains queued at once.
    auto slow = kestrune::test::sine (6.0, fs, n, 3.0f);
    // A loud sweep from 20 Hz to 20 kHz, louder on the right.
    std::vector<float> sweepLeft (static_cast<size_t> (n)), sweepRight (static_cast<size_t> (n));
    double phase = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const double hz = 20.0 * std::pow (1000.0, double (i) / n);
        phase += 2.0 * std::numbers::pi * hz / fs;
        sweepLeft[size_t (i)] = float (2.0 * std::sin (phase));
        sweepRight[size_t (i)] = float (4.0 * std::sin (phase));
    }

    struct Case
    {
        const char* name;
        std::vector<float> left, right;
        bool sameBuffer;
    };
    std::vector<Case> cases{{"6 Hz sine of amplitude 3", slow, slow, false},
                            {"loud sweep", sweepLeft, sweepRight, false},
                            {"mono loud sweep", sweepRight, {}, true}};
    for (auto& c : cases)
    {
        auto limiter = outputLimiter (fs);
        float* right = c.sameBuffer ? c.left.data() : c.right.data();
        for (int start = 0; start < n; start += 128)
            limiter.process (c.left.data() + start, right + start, std::min (128, n - start));
        // The louder channel reaches the ceiling (stereo-linked, so the quieter one stays below it).
        const auto& loud = c.sameBuffer ? c.left : c.right;
        const auto tail = std::span (loud).subspan (size_t (fs * 0.5));
        EXPECT_LE (kestrune::test::peak (c.left), outputCeiling + 1e-6) << c.name;
        EXPECT_GT (kestrune::test::peak (tail), outputCeiling * 0.97) << c.name;
        if (! c.sameBuffer)
        {
            EXPECT_LE (kestrune::test::peak (c.right), outputCeiling + 1e-6) << c.name;
        }
    }
}

TEST (LookaheadLimiter, SwitchingOffFadesTheReductionOutOverTwentyMillisecondsAndKeepsTheLatency)
{
    constexpr double fs = 48000.0;
    auto limiter = outputLimiter (fs);
    const int n = 9600;
    std::vector<float> left (size_t (n), 2.0f), right (size_t (n), 2.0f);
    limiter.process (left.data(), right.data(), n);
    EXPECT_NEAR (left.back(), outputCeiling, 1e-5);

    limiter.enabled = false;
    std::fill (left.begin(), left.end(), 2.0f);
    std::fill (right.begin(), right.end(), 2.0f);
    limiter.process (left.data(), right.data(), n);
    // Halfway through the 960-sample fade the gain is halfway back to unity.
    EXPECT_NEAR (left[480], 2.0f * (1.0f + (outputCeiling / 2.0f - 1.0f) * 0.5f), 0.01f);
    EXPECT_FLOAT_EQ (left[1000], 2.0f);

    limiter.enabled = true;
    limiter.process (left.data(), right.data(), n);
    EXPECT_NEAR (left.back(), outputCeiling, 1e-5);
}

TEST (LookaheadLimiter, StaysFiniteAndDoesNotAllocate)
{
    for (double rate : {8000.0, 44100.0, 96000.0, 192000.0})
    {
        auto limiter = outputLimiter (rate);
        auto left = kestrune::test::noise (4096, 8.0f, 1);
        auto right = kestrune::test::noise (4096, 8.0f, 2);
        left[7] = std::numeric_limits<float>::quiet_NaN();
        right[9] = std::numeric_limits<float>::infinity();
        EXPECT_NO_ALLOCATION (limiter.process (left.data(), right.data(), 4096));
        EXPECT_TRUE (kestrune::test::allFinite (left)) << rate;
        EXPECT_LE (kestrune::test::peak (right), outputCeiling + 1e-6) << rate;
    }
    LookaheadLimiter unprepared;
    float x = 3.0f;
    unprepared.process (&x, &x, 1);
    EXPECT_EQ (x, 3.0f);
}

// A quiet block at rest is only delayed: the samples must not depend on where the blocks are cut, so on where the rest
// is noticed, through quiet stretches, peaks that the hold and release follow back to rest, and a non-finite sample.
TEST (LookaheadLimiter, GivesTheSameSamplesWhereverTheBlocksAreCut)
{
    constexpr double fs = 48000.0;
    const int n = int (fs * 2);
    std::vector<float> left = kestrune::test::noise (n, 0.4f, 7), right = kestrune::test::noise (n, 0.4f, 8);
    for (int i = int (0.3 * fs); i < int (0.32 * fs); ++i)
        left[size_t (i)] *= 4.0f; // a loud burst, then the release back to rest
    left[size_t (0.9 * fs)] = 1.5f;
    right[size_t (1.2 * fs)] = std::numeric_limits<float>::quiet_NaN();
    const auto render = [&] (const std::vector<int>& sizes)
    {
        auto limiter = outputLimiter (fs);
        auto l = left, r = right;
        kestrune::test::runInBlocks (l, r, sizes,
                                     [&] (float* a, float* b, int count) { limiter.process (a, b, count); });
        return std::pair{l, r};
    };
    const auto whole = render ({128});
    for (const auto& sizes : kestrune::test::blockCuts)
    {
        if (sizes == std::vector<int>{128})
            continue;
        const auto cut = render (sizes);
        EXPECT_EQ (kestrune::test::firstBitDifference (cut.first, whole.first), -1) << "left, blocks of " << sizes[0];
        EXPECT_EQ (kestrune::test::firstBitDifference (cut.second, whole.second), -1)
            << "right, blocks of " << sizes[0];
    }
}
} // namespace
