#include "delay/DelayModule.h"

#include "shared/engines/parameters/SyncedTimeRange.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
using namespace qel::talvik;
using namespace kestrune::test;

struct Stereo
{
    std::vector<float> left, right;
};

Stereo stereo (std::vector<float> both)
{
    return {both, both};
}

/** Runs the section over the input in blocks; `beforeBlock` may change settings at a block's first sample. */
Stereo run (DelayModule& delay, const Stereo& in, int blockSize = 256, int inChannels = 2, int outChannels = 2,
            const std::function<void (int)>& beforeBlock = {})
{
    const int n = int (in.left.size());
    Stereo out{std::vector<float> (size_t (n)), std::vector<float> (size_t (n))};
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int start = 0; start < n; start += blockSize)
    {
        const int m = std::min (blockSize, n - start);
        if (beforeBlock)
            beforeBlock (start);
        buffer.clear();
        buffer.copyFrom (0, 0, in.left.data() + start, m);
        buffer.copyFrom (1, 0, in.right.data() + start, m);
        delay.process (buffer, inChannels, outChannels, m);
        std::copy_n (buffer.getReadPointer (0), m, out.left.begin() + start);
        std::copy_n (buffer.getReadPointer (1), m, out.right.begin() + start);
    }
    return out;
}

/** A section that outputs its echoes only: mix 1, no feedback, nothing colouring them. */
DelayModule echoesOnly (double fs, float leftSeconds, float rightSeconds, int blockSize = 256)
{
    DelayModule delay;
    delay.leftTime = leftSeconds;
    delay.rightTime = rightSeconds;
    delay.mix = 1.0f;
    delay.prepare (fs, blockSize);
    return delay;
}

/** The centroid of the signal around a rough position: where an echo sits, to a fraction of a sample. */
double echoPosition (const std::vector<float>& x, double around, int halfWidth = 8)
{
    double sum = 0, moment = 0;
    const int centre = int (std::lround (around));
    for (int i = std::max (centre - halfWidth, 0); i <= std::min (centre + halfWidth, int (x.size()) - 1); ++i)
    {
        sum += x[size_t (i)];
        moment += i * double (x[size_t (i)]);
    }
    return sum != 0 ? moment / sum : -1;
}

/** The echo's size: the sum of its samples, which a fractional read keeps. */
double echoArea (const std::vector<float>& x, double around, int halfWidth = 8)
{
    double sum = 0;
    const int centre = int (std::lround (around));
    for (int i = std::max (centre - halfWidth, 0); i <= std::min (centre + halfWidth, int (x.size()) - 1); ++i)
        sum += x[size_t (i)];
    return sum;
}

TEST (DelayModule, FlutterAndWearDelaysAreReadAheadOnTheLine)
{
    // 66 samples of wear and 82 of flutter at 44.1 kHz.
    auto delay = echoesOnly (44100, 0.25f, 0.25f);
    EXPECT_NEAR (delay.stageLatencySeconds() * 44100.0, 148.0, 1e-3);

    // A time shorter than the stages' delay comes as soon as they let it, after the line's shortest read of 2
    // samples; its repeats still recur at the set 2 ms (88.2 samples).
    auto shortest = echoesOnly (44100, 0.002f, 0.002f);
    shortest.feedback = 0.5f;
    const auto out = run (shortest, stereo (impulse (1024)));
    EXPECT_NEAR (echoPosition (out.left, 150.0, 4), 150.0, 0.3);
    EXPECT_NEAR (echoPosition (out.left, 238.2, 4), 238.2, 0.3);
}

TEST (DelayModule, EchoesLandAtTheTimeOfTheTempoDivision)
{
    struct Case
    {
        double fs;
        float position; // of the delay-time control
        bool synced;
        double bpm;
        double expectedSeconds;
    };
    // 5/14 is the row "1/8": half a beat; 8/14 is "1/4". Free times sit on the skewed 62.5..3000 ms range.
    const Case cases[] = {
        {44100, 5.0f / 14.0f, true, 120, 0.25},
        {48000, 8.0f / 14.0f, true, 90, 60.0 / 90.0},
        {96000, 5.0f / 14.0f, true, 137, 30.0 / 137.0},
        {48000, 0.0f, false, 120, 0.0625},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fs);
        SCOPED_TRACE (c.bpm);
        const float seconds = qel::fx::delaySeconds (c.position, c.synced, c.bpm);
        ASSERT_NEAR (seconds, c.expectedSeconds, 1e-5);
        auto delay = echoesOnly (c.fs, seconds, seconds);
        const int n = int (c.expectedSeconds * c.fs) + 2000;
        const auto out = run (delay, stereo (impulse (n, 100)));
        // Above 50 kHz the line's 20 kHz one-pole is in the path, and its centroid lags by (1 - a) / a.
        const double a = 1.0 - std::exp (-2.0 * std::numbers::pi * 20000.0 / c.fs);
        const double lag = c.fs > 50000 ? (1.0 - a) / a : 0.0;
        const double expected = 100 + c.expectedSeconds * c.fs + lag;
        EXPECT_NEAR (echoPosition (out.left, expected), expected, 0.3);
        EXPECT_NEAR (echoPosition (out.right, expected), expected, 0.3);
        EXPECT_NEAR (echoArea (out.left, expected), 1.0, 0.01);
    }
}

TEST (DelayModule, EveryRepeatLandsOnTheBeatAndFallsByTheLineFeedback)
{
    // Feedback 0.5 recirculates 0.5 x 0.86 = 0.43 per repeat. Every repeat, not only the first, comes at a whole
    // number of set times, although the feedback skips the flutter and wear stages that delay what is heard.
    const double fs = 48000, t = 0.1;
    auto delay = echoesOnly (fs, float (t), float (t));
    delay.feedback = 0.5f;
    const auto out = run (delay, stereo (impulse (int (5 * t * fs))));
    for (int repeat = 1; repeat <= 4; ++repeat)
    {
        SCOPED_TRACE (repeat);
        const double at = repeat * t * fs;
        EXPECT_NEAR (echoPosition (out.left, at), at, 0.3);
        EXPECT_NEAR (echoArea (out.left, at), std::pow (0.43, repeat - 1), 0.005);
    }
}

TEST (DelayModule, PingPongAlternatesAndWideOffsetsTheRight)
{
    const double fs = 44100, t = 0.1;
    const int n = int (0.35 * fs);

    // A mono input feeds both sides; Ping Pong starts on the left, the feedback crosses to the right.
    auto pingPong = echoesOnly (fs, float (t), float (t));
    pingPong.mode = qel::fx::ModDelayLine::pingPong;
    pingPong.feedback = 1.0f;
    pingPong.prepare (fs, 256);
    const auto bounced = run (pingPong, stereo (impulse (n)), 256, 1, 2);
    const double first = t * fs, second = 2 * t * fs, third = 3 * t * fs;
    EXPECT_NEAR (echoArea (bounced.left, first), 1.0, 0.01);
    EXPECT_NEAR (echoArea (bounced.right, first), 0.0, 0.01);
    EXPECT_NEAR (echoArea (bounced.left, second), 0.0, 0.01);
    EXPECT_NEAR (echoArea (bounced.right, second), 0.86, 0.01);
    EXPECT_NEAR (echoArea (bounced.left, third), 0.86 * 0.86, 0.01);

    // Wide: both sides hear the mono sum, the right 18 ms later.
    auto wide = echoesOnly (fs, float (t), float (t));
    wide.mode = qel::fx::ModDelayLine::wide;
    wide.prepare (fs, 256);
    const auto spread = run (wide, stereo (impulse (n)), 256, 1, 2);
    EXPECT_NEAR (echoPosition (spread.left, t * fs), t * fs, 0.3);
    EXPECT_NEAR (echoPosition (spread.right, (t + 0.018) * fs), (t + 0.018) * fs, 0.3);
}

TEST (DelayModule, CutsShapeTheEchoesAndStayStableUpToTheirLimit)
{
    struct Case
    {
        double fs;
        float lowCut, highCut;
        double probeHz;
        double expectedDb;
    };
    const Case cases[] = {
        {48000, 500, 20000, 500, -3.01},    // Butterworth corners are 3 dB down
        {48000, 500, 20000, 5000, 0.0},     //
        {48000, 20, 2000, 2000, -3.01},     //
        {48000, 20, 2000, 200, 0.0},        //
        {48000, 20.6f, 20000, 20.6, -3.01}, // just above the floor: on
        {48000, 20, 20000, 20, 0.0},        // at the floor: off
        {32000, 20, 18000, 1000, 0.0},      // designed at 0.49 x 32 kHz
        {8000, 20, 5000, 500, 0.0},         // designed at 3920 Hz
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fs);
        SCOPED_TRACE (c.probeHz);
        // A line delay of whole samples, so that only the cuts shape the echo.
        const int stageSamples = int (std::lround (0.0015 * c.fs) + std::lround (0.00185 * c.fs));
        const float t = float ((1000 + stageSamples) / c.fs);
        auto delay = echoesOnly (c.fs, t, t);
        delay.lowCut = c.lowCut;
        delay.highCut = c.highCut;
        const int n = 1000 + stageSamples + int (c.fs);
        const auto out = run (delay, stereo (impulse (n)));
        ASSERT_TRUE (allFinite (out.left));
        ASSERT_LT (peak (out.left), 2.0);
        const std::span echo (out.left.data() + 1000 + stageSamples, out.left.size() - size_t (1000 + stageSamples));
        EXPECT_NEAR (responseDbAt (echo, c.probeHz, c.fs), c.expectedDb, 0.1);
    }
}

TEST (DelayModule, SwitchedOffTheInputReturnsAndTheEchoesRingOut)
{
    const double fs = 44100, t = 0.25;
    auto delay = echoesOnly (fs, float (t), float (t));
    delay.mix = 0.5f;
    delay.level = 0.5f;
    delay.prepare (fs, 256);

    const int switchOff = int (0.1 * fs), late = int (0.2 * fs);
    auto in = impulse (int (0.6 * fs));
    in[size_t (late)] = 1.0f;
    const auto out = run (delay, stereo (in), 256, 2, 2, [&] (int start) { delay.on = start < switchOff; });

    // On: the dry impulse at cos (pi/4) and the level 0.5.
    EXPECT_NEAR (out.left[0], 0.5 * std::cos (0.25 * std::numbers::pi), 1e-4);
    // Off: the plain input at unity, and no echo of it.
    EXPECT_NEAR (out.left[size_t (late)], 1.0, 1e-4);
    EXPECT_NEAR (echoArea (out.left, late + t * fs), 0.0, 1e-4);
    // The echo of what came before rings out at the wet gain sin (pi/4), without the level.
    EXPECT_NEAR (echoArea (out.left, t * fs), std::sin (0.25 * std::numbers::pi), 0.01);
}

TEST (DelayModule, FallsIdleOnlyAfterTheLastEchoHasSounded)
{
    // Long silence first, so that the idle count is full when a note arrives just as the section is switched off:
    // the note is still in the line, and must play out rather than wait for the next switch-on.
    const double fs = 8000, t = 3.0;
    auto delay = echoesOnly (fs, float (t), float (t));
    delay.mix = 0.5f;
    delay.prepare (fs, 256);

    const int noteAt = int (7.0 * fs);
    auto in = impulse (int (17.0 * fs), noteAt);
    bool idleWhileEchoPending = false;
    const auto out = run (delay, stereo (in), 256, 2, 2,
                          [&] (int start)
                          {
                              delay.on = start < noteAt;
                              if (start > noteAt && start < noteAt + int (t * fs))
                                  idleWhileEchoPending |= delay.isIdle();
                          });
    EXPECT_FALSE (idleWhileEchoPending);
    EXPECT_NEAR (echoArea (out.left, noteAt + t * fs), std::sin (0.25 * std::numbers::pi), 0.02);
    // 6.25 s after the echo the section rests.
    EXPECT_TRUE (delay.isIdle());

    // Switched on again it runs at once.
    delay.on = true;
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    block.setSample (0, 0, 1.0f);
    delay.process (block, 2, 2, 256);
    EXPECT_FALSE (delay.isIdle());
}

TEST (DelayModule, MonoOutputIsTheMeanOfBothSides)
{
    const double fs = 48000;
    auto makeSection = [fs]
    {
        auto delay = echoesOnly (fs, 0.01f, 0.017f);
        delay.mix = 0.4f;
        delay.feedback = 0.6f;
        delay.mode = qel::fx::ModDelayLine::pingPong;
        delay.prepare (fs, 128);
        return delay;
    };
    auto twoOut = makeSection();
    auto oneOut = makeSection();
    const Stereo in{sine (440, fs, 4800), noise (4800, 0.3f)};
    const auto both = run (twoOut, in, 128, 2, 2);
    const auto mono = run (oneOut, in, 128, 2, 1);
    for (size_t i = 0; i < both.left.size(); i += 97)
        ASSERT_NEAR (mono.left[i], 0.5f * (both.left[i] + both.right[i]), 1e-6) << i;
}

TEST (DelayModule, StaysFiniteAndBoundedAtEveryRateAndBlockSize)
{
    const double rates[] = {8000, 44100, 96000, 192000};
    const int channelCounts[] = {1, 2};
    constexpr int preparedBlock = 256;
    const int blockSizes[] = {1, 37, preparedBlock, 1000};
    for (const double fs : rates)
        for (const int channels : channelCounts)
            for (const int blockSize : blockSizes)
            {
                SCOPED_TRACE (fs);
                SCOPED_TRACE (channels);
                SCOPED_TRACE (blockSize);
                DelayModule delay;
                delay.leftTime = 0.03f;
                delay.rightTime = 0.05f;
                delay.feedback = 1.0f;
                delay.mode = qel::fx::ModDelayLine::pingPong;
                delay.flutter = delay.wear = delay.drift = delay.phaser = 1.0f;
                delay.lowCut = 300.0f;
                delay.highCut = 3000.0f;
                delay.mix = 0.7f;
                delay.level = 4.0f;
                delay.prepare (fs, preparedBlock);

                const int n = int (0.2 * fs);
                auto in = noise (n, 0.5f);
                in[size_t (n / 3)] = std::numeric_limits<float>::quiet_NaN();
                in[size_t (n / 2)] = std::numeric_limits<float>::infinity();
                juce::AudioBuffer<float> buffer (2, blockSize);
                float largest = 0.0f;
                bool finite = true;
                for (int start = 0; start + blockSize <= n; start += blockSize)
                {
                    buffer.copyFrom (0, 0, in.data() + start, blockSize);
                    buffer.copyFrom (1, 0, in.data() + start, blockSize);
                    EXPECT_NO_ALLOCATION (delay.process (buffer, channels, channels, blockSize));
                    for (int c = 0; c < channels; ++c)
                    {
                        finite &= allFinite ({buffer.getReadPointer (c), size_t (blockSize)});
                        largest = std::max (largest, buffer.getMagnitude (c, 0, blockSize));
                    }
                }
                EXPECT_TRUE (finite);
                EXPECT_LE (largest, 64.0f);
                EXPECT_GT (largest, 0.1f); // the bad samples left the section sounding
            }
}
} // namespace
