#include "shared/engines/dsp/StereoMirroredRing.h"
#include "shared/engines/dsp/Xorshift32.h"
#include "shared/engines/modulation/tape/TapeFlutter.h"
#include "shared/engines/modulation/tape/TapeWear.h"
#include "tests/engines/modulation/ModulationMeasures.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace qel::fx;
using namespace kestrune::test;

namespace
{
struct DelayCase
{
    double sampleRate;
    int expectedDelay; // round (1.5 ms × fs) for the wear, round (1.85 ms × fs) for the flutter
};

template <typename Stage>
void expectPureDelay (Stage& stage, double sampleRate, int expectedDelay)
{
    constexpr int n = 4000;
    auto left = noise (n, 0.5f, 1);
    auto right = noise (n, 0.5f, 2);
    const auto inLeft = left, inRight = right;
    stage.process (left.data(), right.data(), n);

    EXPECT_EQ (stage.getBaseDelaySamples(), expectedDelay) << sampleRate;
    for (int i = 0; i < expectedDelay; ++i)
        ASSERT_EQ (left[size_t (i)], 0.0f) << "at " << i << ", " << sampleRate << " Hz";
    for (int i = expectedDelay; i < n; ++i)
    {
        ASSERT_EQ (left[size_t (i)], inLeft[size_t (i - expectedDelay)]) << "at " << i << ", " << sampleRate << " Hz";
        ASSERT_EQ (right[size_t (i)], inRight[size_t (i - expectedDelay)]) << "at " << i << ", " << sampleRate << " Hz";
    }
}
} // namespace

TEST (TapeWear, AtAmountZeroIsAPureDelayOfItsBaseDelay)
{
    for (auto [fs, delay] :
         {DelayCase{44100, 66}, DelayCase{48000, 72}, DelayCase{96000, 144}, DelayCase{8000, 12}, DelayCase{1000, 2}})
    {
        TapeWear wear;
        wear.prepare (fs);
        expectPureDelay (wear, fs, delay);
    }
}

TEST (TapeFlutter, AtAmountZeroIsAPureDelayOfItsBaseDelay)
{
    for (auto [fs, delay] :
         {DelayCase{44100, 82}, DelayCase{48000, 89}, DelayCase{96000, 178}, DelayCase{8000, 15}, DelayCase{1000, 2}})
    {
        TapeFlutter flutter;
        flutter.prepare (fs);
        expectPureDelay (flutter, fs, delay);
    }
}

TEST (TapeStages, SettleBackIntoAnExactPureDelayOnceTheirAmountReturnsToZero)
{
    // A second of full wobble or flutter, then amount 0: once the amount has glided down (12 Hz), each stage is
    // again its base delay exactly, in the blocks of odd sizes a host may send.
    constexpr double fs = 44100;
    constexpr int n = 3 * 44100, settled = 2 * 44100;
    const auto input = noise (n, 0.5f, 3);

    const auto run = [&] (auto& stage, auto setAmount)
    {
        auto left = input, right = input;
        for (int start = 0, block = 1; start < n; start += block, block = block % 397 + 61)
        {
            setAmount (start < n / 3 ? 1.0f : 0.0f);
            const int m = std::min (block, n - start);
            stage.process (left.data() + start, right.data() + start, m);
        }
        EXPECT_EQ (left, right);
        return left;
    };
    TapeWear wear;
    wear.prepare (fs);
    TapeFlutter flutter;
    flutter.prepare (fs);
    const auto worn = run (wear, [&] (float a) { wear.setAmount (a); });
    const auto fluttered = run (flutter, [&] (float a) { flutter.amount = a; });

    for (int i = settled; i < n; ++i)
    {
        ASSERT_EQ (worn[size_t (i)], input[size_t (i - 66)]) << "wear at " << i;
        ASSERT_EQ (fluttered[size_t (i)], input[size_t (i - 82)]) << "flutter at " << i;
    }
}

// The tape stages' ring at rest: frames written a run at once and read back at a whole delay must be what the
// frame-by-frame ring gives, bit for bit, across the wrap, at the edges of the delay range and for the longest
// runs; and its cubic reads in between must stay those of the frame-by-frame ring.
TEST (StereoMirroredRing, RunsGiveWhatTheFrameByFrameRingGives)
{
    constexpr int length = 37;
    Xorshift32 random;
    for (const int delay : {2, 5, 17, length - 3, 1, 1000})
        for (const bool hasRight : {true, false})
        {
            StereoMirroredRing runs;
            StereoMirroredRing frames;
            runs.resize (length);
            frames.resize (length);
            const int longest = runs.longestWholeRun (delay);
            ASSERT_EQ (longest, length - std::clamp (delay, 2, length - 3));

            for (int pass = 0; pass < 40; ++pass)
            {
                const int m = pass % 3 == 0 ? longest : 1 + static_cast<int> (random.nextUnipolar() * float (longest));
                float left[length], right[length], outLeft[length], outRight[length];
                for (int i = 0; i < m; ++i)
                {
                    left[i] = random.nextBipolar();
                    right[i] = hasRight ? random.nextBipolar() : 0.0f;
                }
                runs.writeRun (left, hasRight ? right : nullptr, m);
                runs.readWholeRun (delay, m, outLeft, hasRight ? outRight : nullptr);
                for (int i = 0; i < m; ++i)
                {
                    frames.write (left[i], right[i]);
                    float expected[FloatLanes::size];
                    frames.readCubic (static_cast<float> (delay)).store (expected);
                    frames.advance();
                    ASSERT_EQ (outLeft[i], expected[0]) << "delay " << delay << ", pass " << pass << ", frame " << i;
                    if (hasRight)
                    {
                        ASSERT_EQ (outRight[i], expected[1]) << "delay " << delay << ", pass " << pass;
                    }
                }
                for (const float at : {2.0f, 3.7f, 20.25f, length - 3.0f})
                {
                    float got[FloatLanes::size], expected[FloatLanes::size];
                    runs.readCubic (at).store (got);
                    frames.readCubic (at).store (expected);
                    ASSERT_EQ (got[0], expected[0]) << "cubic at " << at << ", pass " << pass;
                    ASSERT_EQ (got[1], expected[1]) << "cubic at " << at << ", pass " << pass;
                }
            }
        }
}

TEST (TapeWear, KeepsTheLevelOfAGaussianSignalTimesTheSmallSignalGain)
{
    // The curve is normalised so that a Gaussian signal of RMS 0.1 keeps its level times k = 1 + 0.086 a. The
    // signal here is a sum of 200 sines between 200 Hz and 1 kHz (Gaussian enough), where the closing low-pass
    // (6.83 kHz) and the DC blocker (18 Hz) are transparent. A sine of RMS 0.1 is compressed less than such a
    // signal's peaks and comes out about 1.19 times louder at amount 1.
    constexpr double fs = 44100;
    constexpr int n = 88200;
    std::vector<float> gaussian (n, 0.0f);
    Xorshift32 random{99};
    for (int k = 0; k < 200; ++k)
    {
        const double hz = 200.0 + 800.0 * random.nextUnipolar();
        const double phase = 2.0 * std::numbers::pi * random.nextUnipolar();
        for (int i = 0; i < n; ++i)
            gaussian[size_t (i)] += float (std::sin (2.0 * std::numbers::pi * hz * i / fs + phase));
    }
    const auto scale = float (0.1 / rms (gaussian));
    for (auto& v : gaussian)
        v *= scale;

    for (float amount : {0.5f, 1.0f})
    {
        TapeWear wear;
        wear.prepare (fs);
        wear.setAmount (amount);
        auto left = gaussian;
        auto right = gaussian;
        wear.process (left.data(), right.data(), n);

        const double ratio = rms (std::span<const float> (left.data() + n / 4, n / 2)) /
                             rms (std::span<const float> (gaussian.data() + n / 4, n / 2));
        EXPECT_NEAR (ratio, 1.0 + 0.086 * amount, 0.015) << amount;
    }
}

TEST (TapeWear, WobblesItsDelayByAboutAFifthOfAMillisecond)
{
    // At amount 1 the delay wanders around 66 samples with a standard deviation of 0.195 ms × fs = 8.6 samples.
    // Measured as the best-matching lag of 5.8 ms windows of quiet noise, which averages a little of the fastest
    // (70 Hz) part of the wobble away.
    constexpr double fs = 44100;
    constexpr int n = 88200;
    TapeWear wear;
    wear.prepare (fs);
    wear.setAmount (1.0f);
    auto left = noise (n, 0.05f, 7);
    auto right = left;
    const auto input = left;
    wear.process (left.data(), right.data(), n);

    std::vector<double> lags;
    constexpr int window = 256;
    for (int start = 8820; start + window < n; start += window)
    {
        double bestScore = -1e9;
        int bestLag = 0;
        for (int lag = 10; lag < 130; ++lag)
        {
            double score = 0;
            for (int i = start; i < start + window; ++i)
                score += double (left[size_t (i)]) * input[size_t (i - lag)];
            if (score > bestScore)
            {
                bestScore = score;
                bestLag = lag;
            }
        }
        lags.push_back (bestLag);
    }
    double mean = 0, variance = 0;
    for (double l : lags)
        mean += l / double (lags.size());
    for (double l : lags)
        variance += (l - mean) * (l - mean) / double (lags.size());

    EXPECT_NEAR (mean, 68.0, 2.0); // 66 samples, plus about 2 of the closing low-pass's group delay
    EXPECT_GT (std::sqrt (variance), 5.0);
    EXPECT_LT (std::sqrt (variance), 12.0);
}

TEST (TapeFlutter, SwingsThePitchByTwoPercentTwiceASecond)
{
    // A sweep of ±1.62 ms × fs samples at 2 Hz moves the pitch by ±2π × 2 Hz × 1.62 ms = ±2.04 %.
    constexpr double fs = 48000;
    constexpr double toneHz = 1000;
    TapeFlutter flutter;
    flutter.amount = 1.0f;
    flutter.prepare (fs);
    auto left = sine (toneHz, fs, int (4 * fs), 0.5f);
    flutter.process (left.data(), nullptr, int (left.size()));

    auto track = zeroCrossingFrequencies (std::span<const float> (left.data() + 4800, left.size() - 4800), fs);
    const auto [lowest, highest] = std::minmax_element (track.hz.begin(), track.hz.end());
    EXPECT_NEAR ((*highest - *lowest) / 2.0 / toneHz, 0.0204, 0.002);

    std::vector<double> seconds (track.time.size());
    std::transform (track.time.begin(), track.time.end(), seconds.begin(), [] (double t) { return t / fs; });
    // The wander moves the rate by about 1 %; a fit at 2 Hz still finds nearly the whole swing there.
    EXPECT_GT (fitSine (seconds, track.hz, 2.0).amplitude / toneHz, 0.017);
    EXPECT_LT (fitSine (seconds, track.hz, 3.0).amplitude / toneHz, 0.004);
}

TEST (TapeStages, RecoverFullyFromANonFiniteInputSample)
{
    // The bad sample is taken as 0: afterwards each stage sounds exactly as if it had never come.
    constexpr double fs = 44100;
    constexpr int n = 8820;
    const auto clean = sine (440, fs, n, 0.5f);

    auto runFlutter = [&] (std::vector<float> x)
    {
        TapeFlutter flutter;
        flutter.amount = 1.0f;
        flutter.prepare (fs);
        flutter.process (x.data(), nullptr, n);
        return x;
    };
    auto runWear = [&] (std::vector<float> x)
    {
        TapeWear wear;
        wear.prepare (fs);
        wear.setAmount (1.0f);
        auto right = x;
        wear.process (x.data(), right.data(), n);
        return x;
    };

    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        auto poisoned = clean;
        poisoned[100] = bad;
        const auto flutterClean = runFlutter (clean), flutterPoisoned = runFlutter (poisoned);
        const auto wearClean = runWear (clean), wearPoisoned = runWear (poisoned);
        EXPECT_TRUE (allFinite (flutterPoisoned));
        EXPECT_TRUE (allFinite (wearPoisoned));
        for (int i = n / 2; i < n; ++i)
        {
            ASSERT_NEAR (flutterPoisoned[size_t (i)], flutterClean[size_t (i)], 1e-6) << i;
            ASSERT_NEAR (wearPoisoned[size_t (i)], wearClean[size_t (i)], 1e-4) << i;
        }
    }
}
