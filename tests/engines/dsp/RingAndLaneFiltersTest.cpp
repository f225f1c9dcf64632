#include "shared/engines/dsp/AllpassRun.h"
#include "shared/engines/dsp/Biquad.h"
#include "shared/engines/dsp/DelayRing.h"
#include "shared/engines/dsp/FixedCubicRead.h"
#include "shared/engines/dsp/MirroredRing.h"
#include "shared/engines/dsp/StereoLaneFilters.h"
#include "shared/engines/dsp/Xorshift32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
using namespace qel::fx;

std::array<float, FloatLanes::size> lanesOf (FloatLanes x)
{
    std::array<float, FloatLanes::size> v{};
    x.store (v.data());
    return v;
}

// The chorus reads its voices from a MirroredRing where it read a DelayRing: every read must give the same value, at
// delays that wrap the ring, fall outside 2..length - 3 or are not finite, one tap or four at once.
TEST (MirroredRing, ReadsAsDelayRingValueForValue)
{
    constexpr int length = 37;
    DelayRing plain;
    MirroredRing mirrored;
    plain.resize (length);
    mirrored.resize (length);

    Xorshift32 random;
    const std::vector<float> oddDelays{0.0f,
                                       1.5f,
                                       2.0f,
                                       33.999f,
                                       34.0f,
                                       40.0f,
                                       -3.0f,
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(),
                                       std::numeric_limits<float>::quiet_NaN()};
    for (int n = 0; n < 5 * length; ++n)
    {
        const float x = random.nextBipolar();
        plain.write (x);
        mirrored.write (x);

        std::vector<float> delays = oddDelays;
        for (int k = 0; k < 8; ++k)
            delays.push_back (2.0f + 31.0f * (0.5f + 0.5f * random.nextBipolar()));
        for (std::size_t k = 0; k + FloatLanes::size <= delays.size(); ++k)
        {
            const auto four = lanesOf (mirrored.readCubic (FloatLanes::load (delays.data() + k)));
            for (std::size_t lane = 0; lane < FloatLanes::size; ++lane)
            {
                const float expected = plain.readCubic (delays[k + lane]);
                ASSERT_EQ (mirrored.readCubic (delays[k + lane]), expected) << "delay " << delays[k + lane];
                ASSERT_EQ (four[lane], expected) << "delay " << delays[k + lane] << " in lane " << lane;
            }
        }
        // A run of reads, four at a time, in place.
        constexpr std::size_t run = 4 * FloatLanes::size;
        std::vector<float> read (delays.begin(), delays.begin() + run);
        mirrored.readCubicRun (read.data(), read.data(), static_cast<int> (run));
        for (std::size_t k = 0; k < run; ++k)
            ASSERT_EQ (read[k], plain.readCubic (delays[k])) << "delay " << delays[k] << " at " << k << " of a run";
        plain.advance();
        mirrored.advance();
    }
}

// The spring loops read a run of delays at once: each value must be readCubic's at that delay, whether four reads go
// side by side or one of them wraps the ring, falls outside 2..length - 3 or is not finite, and for runs that end
// between groups of four.
TEST (DelayRing, RunReadsAsReadCubicValueForValue)
{
    constexpr int length = 37;
    DelayRing ring;
    ring.resize (length);

    Xorshift32 random;
    const std::vector<float> oddDelays{0.0f,
                                       1.5f,
                                       34.0f,
                                       40.0f,
                                       -3.0f,
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(),
                                       std::numeric_limits<float>::quiet_NaN()};
    for (int n = 0; n < 5 * length; ++n)
    {
        ring.write (random.nextBipolar());

        std::vector<float> delays;
        for (int k = 0; k < 24; ++k)
            delays.push_back (2.0f + 32.999f * (0.5f + 0.5f * random.nextBipolar()));
        delays[static_cast<std::size_t> (n % 24)] = oddDelays[static_cast<std::size_t> (n) % oddDelays.size()];

        const int runLength = 1 + n % static_cast<int> (delays.size());
        std::vector<float> out (delays.size(), 0.0f);
        ring.readCubicRun (delays.data(), out.data(), runLength);
        for (int k = 0; k < runLength; ++k)
            ASSERT_EQ (out[static_cast<std::size_t> (k)], ring.readCubic (delays[static_cast<std::size_t> (k)]))
                << "delay " << delays[static_cast<std::size_t> (k)] << " at " << k << " of " << runLength;

        ring.readCubicRun (delays.data(), delays.data(), runLength); // in place
        for (int k = 0; k < runLength; ++k)
            ASSERT_EQ (delays[static_cast<std::size_t> (k)], out[static_cast<std::size_t> (k)]);
        ring.advance();
    }
}

// Runs of writes must leave a ring as the same samples written one at a time, also where a run crosses the end of
// the ring (and, for the mirrored ring, its copies before the start and after the end).
TEST (DelayRing, RunWritesAsSampleBySample)
{
    constexpr int length = 37;
    DelayRing plain, runs;
    MirroredRing mirroredPlain, mirroredRuns;
    plain.resize (length);
    runs.resize (length);
    mirroredPlain.resize (length);
    mirroredRuns.resize (length);

    Xorshift32 random;
    for (int run = 0; run < 40; ++run)
    {
        const int n = 1 + run % 23;
        std::vector<float> x;
        for (int i = 0; i < n; ++i)
            x.push_back (random.nextBipolar());

        for (const float sample : x)
        {
            plain.write (sample);
            plain.advance();
            mirroredPlain.write (sample);
            mirroredPlain.advance();
        }
        runs.writeRun (x.data(), n);
        mirroredRuns.writeRun (x.data(), n);

        ASSERT_EQ (runs.getWritePosition(), plain.getWritePosition());
        for (float delay = 2.0f; delay <= static_cast<float> (length - 3); delay += 0.37f)
        {
            ASSERT_EQ (runs.readCubic (delay), plain.readCubic (delay)) << "delay " << delay << " after run " << run;
            ASSERT_EQ (mirroredRuns.readCubic (delay), mirroredPlain.readCubic (delay))
                << "delay " << delay << " after run " << run;
        }
    }
}

// A fixed read over a run, and an all-pass over a run, must give what they give sample by sample: reads coming
// first (runs up to the read's longest) or the run written first, at delays whose points wrap the ring or not.
TEST (FixedCubicRead, RunsAsSampleBySample)
{
    constexpr int length = 53;
    for (const float delay : {2.0f, 2.5f, 7.3f, 30.9f, 50.0f})
    {
        DelayRing plain, runs;
        plain.resize (length);
        runs.resize (length);
        FixedCubicRead tap;
        tap.set (delay, plain);

        Xorshift32 random;
        for (int run = 0; run < 30; ++run)
        {
            const bool writeFirst = run % 2 == 1;
            const int longest = writeFirst ? length - static_cast<int> (delay) - 3 : tap.longestRun();
            const int n = 1 + run % std::max (longest, 1);
            std::vector<float> x, expected;
            for (int i = 0; i < n; ++i)
            {
                x.push_back (random.nextBipolar());
                if (writeFirst)
                    plain.write (x.back());
                expected.push_back (tap.read (plain));
                plain.write (x.back());
                plain.advance();
            }

            std::vector<float> out (static_cast<std::size_t> (n));
            if (writeFirst)
                runs.writeRun (x.data(), n);
            tap.readRun (runs, out.data(), n, writeFirst ? n : 0);
            if (! writeFirst)
                runs.writeRun (x.data(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (out[static_cast<std::size_t> (i)], expected[static_cast<std::size_t> (i)])
                    << "delay " << delay << ", sample " << i << " of " << n << (writeFirst ? ", written first" : "");
        }
    }

    constexpr float gain = 0.6f;
    for (const float delay : {2.0f, 3.7f, 20.25f})
    {
        DelayRing plain, runs;
        plain.resize (length);
        runs.resize (length);
        FixedCubicRead tap;
        tap.set (delay, plain);

        Xorshift32 random;
        for (int run = 0; run < 30; ++run)
        {
            const int n = 1 + (run * 7) % 90; // longer than the all-pass's own runs, too
            std::vector<float> x;
            for (int i = 0; i < n; ++i)
                x.push_back (random.nextBipolar());

            std::vector<float> expected;
            for (const float sample : x)
            {
                const float r = tap.read (plain);
                const float w = sample + gain * r;
                plain.write (w);
                plain.advance();
                expected.push_back (r - gain * w);
            }
            allpassRun (runs, tap, gain, x.data(), n);
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (x[static_cast<std::size_t> (i)], expected[static_cast<std::size_t> (i)])
                    << "all-pass at " << delay << ", sample " << i << " of " << n;
        }
    }
}

// The Drive engine's shaper: asinh within 5e-7 relative from 0 to far beyond any drive, across the switch from the
// series to the logarithm at 0.25.
TEST (StereoLaneFilters, AsinhStaysWithinItsBound)
{
    double worst = 0;
    for (float x = 0.0f; x < 1e6f; x = x < 1e-3f ? x + 1e-5f : x * 1.0007f)
    {
        const float y = lanesOf (lanesAsinhOfMagnitude (FloatLanes::broadcast (x)))[0];
        const double exact = std::asinh (static_cast<double> (x));
        if (exact > 0)
            worst = std::max (worst, std::abs (y - exact) / exact);
    }
    EXPECT_LT (worst, 5e-7);
}

// Each lane of a LaneBiquad is the scalar Biquad, bit for bit, and its silent step is its step on 0.
TEST (StereoLaneFilters, BiquadLanesAreTheScalarBiquad)
{
    const auto c = butterworthLowpass4 (19000.0, 96000.0)[1];
    std::array<Biquad, FloatLanes::size> scalar{};
    for (auto& b : scalar)
        b.coefficients = c;
    const auto lanesC = LaneBiquad::Coefficients::of (c);
    LaneBiquad lanes, silentLanes;

    Xorshift32 random;
    for (int n = 0; n < 500; ++n)
    {
        std::array<float, FloatLanes::size> x{};
        for (auto& v : x)
            v = n % 3 == 2 ? 0.0f : random.nextBipolar();
        const auto y = lanesOf (lanes.process (FloatLanes::load (x.data()), lanesC));
        const auto silentY = n % 3 == 2 ? lanesOf (silentLanes.processSilence (lanesC))
                                        : lanesOf (silentLanes.process (FloatLanes::load (x.data()), lanesC));
        for (std::size_t lane = 0; lane < FloatLanes::size; ++lane)
        {
            const float expected = scalar[lane].process (x[lane]);
            ASSERT_EQ (y[lane], expected);
            ASSERT_EQ (silentY[lane], expected);
        }
    }
}
} // namespace
