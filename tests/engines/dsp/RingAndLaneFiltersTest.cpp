#include "shared/engines/dsp/Biquad.h"
#include "shared/engines/dsp/DelayRing.h"
#include "shared/engines/dsp/MirroredRing.h"
#include "shared/engines/dsp/StereoLaneFilters.h"
#include "shared/engines/dsp/Xorshift32.h"

#include <gtest/gtest.h>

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
        plain.advance();
        mirrored.advance();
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
