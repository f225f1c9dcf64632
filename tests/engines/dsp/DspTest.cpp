#include "shared/engines/dsp/Biquad.h"
#include "shared/engines/dsp/DelayRing.h"
#include "shared/engines/dsp/Hadamard.h"
#include "shared/engines/dsp/OnePole.h"
#include "shared/engines/dsp/Xorshift32.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

namespace
{
using namespace qel::fx;
using namespace kestrune::test;

/** Gain of a bilinear-transformed Butterworth low-pass of the given order, in dB. */
double butterworthDb (int order, double hz, double cornerHz, double fs)
{
    const double ratio = std::tan (M_PI * hz / fs) / std::tan (M_PI * cornerHz / fs);
    return -10 * std::log10 (1 + std::pow (ratio, 2 * order));
}

std::vector<float> impulseResponse (Biquad& filter, int n)
{
    std::vector<float> out (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
        out[static_cast<size_t> (i)] = filter.process (i == 0 ? 1.0f : 0.0f);
    return out;
}

TEST (DelayRing, CubicReadOfARampIsExactBetweenSamples)
{
    DelayRing ring;
    ring.resize (64);
    for (int i = 0; i < 40; ++i)
    {
        ring.write (static_cast<float> (i));
        ring.advance();
    }
    // The last sample written (39) sits one behind the write position; a cubic through a line is the line.
    EXPECT_FLOAT_EQ (ring.readCubic (2.0f), 38.0f);
    EXPECT_NEAR (ring.readCubic (7.25f), 39.0f - 6.25f, 1e-4);
}

TEST (DelayRing, DelaysOutsideTheRingAreClamped)
{
    DelayRing ring;
    ring.resize (32);
    for (int i = 0; i < 100; ++i) // wraps several times
    {
        ring.write (static_cast<float> (i));
        ring.advance();
    }
    // 100 samples written into 32: the newest is 99 at delay 1.
    for (float d : {0.0f, 1.0f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_FLOAT_EQ (ring.readCubic (d), 98.0f) << d;
    EXPECT_FLOAT_EQ (ring.readCubic (1000.0f), 99.0f - 28.0f);
}

TEST (Biquad, RbjDesignsMeetTheirCornerGains)
{
    const double fs = 48000, f = 1000;
    const double w = rbj::omega (f, fs), alpha = std::sin (w) / (2 * 0.70710678);
    struct Case
    {
        const char* name;
        BiquadCoefficients c;
        double atCorner, atDecadeBelow, atDecadeAbove;
    } cases[] = {
        {"low-pass", rbj::lowPass (w, alpha), -3.01, 0.0, butterworthDb (2, f * 10, f, fs)},
        {"high-pass", rbj::highPass (w, alpha), -3.01, -40.0, 0.0},
        {"peak +6", rbj::peak (w, alpha, std::pow (10.0, 6.0 / 40)), 6.0, 0.0, 0.0},
        {"low shelf -12", rbj::lowShelf (w, alpha, std::pow (10.0, -12.0 / 40)), -6.0, -12.0, 0.0},
        {"high shelf +12", rbj::highShelf (w, alpha, std::pow (10.0, 12.0 / 40)), 6.0, 0.0, 12.0},
    };
    for (const auto& c : cases)
    {
        Biquad filter{c.c};
        const auto ir = impulseResponse (filter, 1 << 15);
        EXPECT_NEAR (responseDbAt (ir, f, fs), c.atCorner, 0.15) << c.name;
        EXPECT_NEAR (responseDbAt (ir, f / 10, fs), c.atDecadeBelow, 0.6) << c.name;
        EXPECT_NEAR (responseDbAt (ir, f * 10, fs), c.atDecadeAbove, 0.6) << c.name;
    }
}

TEST (Biquad, FourthOrderButterworthFallsTwentyFourDbPerOctave)
{
    BiquadChain<2> chain;
    setCoefficients (chain, butterworthLowpass4 (2000, 48000));
    std::vector<float> ir (1 << 15);
    for (size_t i = 0; i < ir.size(); ++i)
        ir[i] = chain.process (i == 0 ? 1.0f : 0.0f);
    EXPECT_NEAR (responseDbAt (ir, 2000, 48000), -3.01, 0.1);
    EXPECT_NEAR (responseDbAt (ir, 200, 48000), 0.0, 0.05);
    EXPECT_NEAR (responseDbAt (ir, 8000, 48000), butterworthDb (4, 8000, 2000, 48000), 0.1);
}

TEST (OnePole, CornerAndTimeConstant)
{
    // A step through the time-constant smoother reaches 1 - 1/e after T seconds.
    const double fs = 10000;
    OnePole p;
    const float c = timeConstantCoefficient (0.01, fs);
    for (int i = 0; i < 100; ++i)
        p.process (1.0f, c);
    EXPECT_NEAR (p.state, 1.0 - std::exp (-1.0), 1e-3);
    EXPECT_FLOAT_EQ (onePoleCoefficient (1e9, fs), 1.0f);
    EXPECT_FLOAT_EQ (onePoleCoefficient (0, fs), 0.0f);
}

TEST (Xorshift32, KnownSequenceAndRange)
{
    // First value of the 13/17/5 generator from seed 1, worked by hand: 1 -> 8193 -> 8193 -> 270369.
    Xorshift32 g (1);
    EXPECT_EQ (g.nextBits(), 270369u);
    EXPECT_EQ (decorrelatedSeed (0), 1013904223u);
    Xorshift32 n;
    double sum = 0, sumSq = 0;
    for (int i = 0; i < 100000; ++i)
    {
        const float v = n.nextBipolar();
        ASSERT_GE (v, -1.0f);
        ASSERT_LT (v, 1.0f);
        sum += v;
        sumSq += v * v;
    }
    EXPECT_NEAR (sum / 100000, 0.0, 0.01);
    EXPECT_NEAR (sumSq / 100000, 1.0 / 3.0, 0.01);
}

TEST (Hadamard, KeepsEnergy)
{
    std::array<float, 8> x{1, 0, 0, 0, 0, 0, 0, 0};
    hadamardMix (x);
    for (auto v : x)
        EXPECT_NEAR (v, 1 / std::sqrt (8.0f), 1e-6);
    std::array<float, 4> y{1, 2, 3, 4};
    householderMix (y);
    EXPECT_NEAR (y[0] * y[0] + y[1] * y[1] + y[2] * y[2] + y[3] * y[3], 30.0f, 1e-4);
}

// The networks take fixed mixes of their lines by these rows, so they must be the rows of the matrix that the mix
// applies: the matrix is symmetric, so row m is the mix of the unit vector m, times sqrt N.
TEST (Hadamard, RowsAreTheRowsOfTheMix)
{
    for (unsigned mask = 0; mask < 16; ++mask)
    {
        std::array<float, 16> unit{};
        unit[mask] = 1.0f;
        hadamardMix (unit);
        const auto row = hadamardRow<16> (mask);
        for (std::size_t k = 0; k < row.size(); ++k)
            EXPECT_EQ (row[k], unit[k] * 4.0f) << "row " << mask << ", column " << k;
    }
}
} // namespace
