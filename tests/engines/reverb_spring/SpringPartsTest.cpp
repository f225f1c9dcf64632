#include "shared/engines/dsp/DelayRing.h"
#include "shared/engines/reverb/spring/DispersionChain.h"
#include "shared/engines/reverb/spring/SpringDelays.h"
#include "shared/engines/reverb/spring/StretchedAllpass.h"
#include "tests/engines/reverb_spring/SpringTestSupport.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

using namespace kestrune::test;
using qel::fx::spring::DispersionChain;
using qel::fx::spring::StretchedAllpass;

namespace
{
constexpr double sampleRate = 44100.0;

std::complex<double> responseAt (const std::vector<float>& ir, double hz)
{
    std::complex<double> sum = 0;
    const double w = 2.0 * std::numbers::pi * hz / sampleRate;
    for (size_t i = 0; i < ir.size(); ++i)
        sum += (double)ir[i] * std::polar (1.0, -w * (double)i);
    return sum;
}

/** Group delay in samples from the phase slope of an impulse response. */
double measuredGroupDelay (const std::vector<float>& ir, double hz)
{
    constexpr double step = 0.5; // Hz
    const double dPhase = std::arg (responseAt (ir, hz + step) / responseAt (ir, hz - step));
    return -dPhase / (2.0 * std::numbers::pi * 2.0 * step / sampleRate);
}

struct ChirpCase
{
    const char* name;
    bool stretched;
    int stages;    // stretched only
    int stride;    // stretched only
    double baseMs; // dispersion chain only
    float coefficient;
};

/** The delay that the Part's stage design gives at f: every stage (z^-M - a) / (1 - a z^-M). */
double expectedGroupDelay (const ChirpCase& c, double hz)
{
    if (c.stretched)
        return c.stages * spring::allpassGroupDelay (c.stride, c.coefficient, hz, sampleRate);

    const double base = sampleRate * c.baseMs * 0.001;
    double total = 0;
    for (int i = 0; i < 12; ++i)
    {
        const int length = std::max (1, (int)((0.64 + 0.72 * i / 11.0) * base + 0.5)); // 0.64 .. 1.36 of the base
        total += spring::allpassGroupDelay (length, c.coefficient, hz, sampleRate);
    }
    return total;
}

std::vector<float> impulseResponse (const ChirpCase& c, int length, int runLength)
{
    auto x = impulse (length);
    StretchedAllpass stretched;
    DispersionChain chain;
    if (c.stretched)
    {
        stretched.allocate (150, 11);
        stretched.configure (c.stages, c.stride);
        stretched.setCoefficient (c.coefficient);
    }
    else
    {
        chain.allocate (sampleRate * 0.0003 * std::sqrt (2.0));
        chain.setLengths (sampleRate * c.baseMs * 0.001);
        chain.setCoefficient (c.coefficient);
    }

    // Runs of varying length, to show that where a run is cut does not matter.
    for (int start = 0, k = 0; start < length; ++k)
    {
        const int n = std::min (runLength > 0 ? runLength : 1 + (k * 37) % 64, length - start);
        if (c.stretched)
            stretched.process (x.data() + start, n);
        else
            chain.process (x.data() + start, n);
        start += n;
    }
    return x;
}

const ChirpCase chirpCases[] = {
    {"amp chirp, middle tension", true, 108, 4, 0, -0.3f},
    {"amp loop cascade, high tension", true, 60, 3, 0, -0.46f},
    {"amp chirp, low tension, stride 1", true, 108, 1, 0, -0.14f},
    {"clean chain, middle tension", false, 0, 0, 0.3, -0.62f},
    {"clean chain, longest step", false, 0, 0, 0.3 * std::sqrt (2.0), -0.78f},
};
} // namespace

// The chirp: each element passes every frequency at full level but delays it by its own amount, so that a click
// comes out as a sweep.
TEST (SpringAllpasses, PassEveryFrequencyWithTheDelayOfTheirStages)
{
    for (const auto& c : chirpCases)
    {
        SCOPED_TRACE (c.name);
        const auto ir = impulseResponse (c, 1 << 16, 0);
        const double top = c.stretched ? 0.45 * sampleRate / c.stride : 6000.0; // below the stride's mirror image
        for (double hz : {0.05 * top, 0.3 * top, 0.6 * top, 0.9 * top})
        {
            EXPECT_NEAR (std::abs (responseAt (ir, hz)), 1.0, 1e-3) << hz << " Hz";
            const double expected = expectedGroupDelay (c, hz);
            EXPECT_NEAR (measuredGroupDelay (ir, hz), expected, 0.002 * expected + 0.05) << hz << " Hz";
        }
    }
}

TEST (SpringAllpasses, GiveTheSameOutputHoweverTheSignalIsCutIntoRuns)
{
    for (const auto& c : chirpCases)
    {
        SCOPED_TRACE (c.name);
        const auto oneByOne = impulseResponse (c, 4096, 1);
        const auto inRuns = impulseResponse (c, 4096, 0);
        EXPECT_EQ (oneByOne, inRuns);
    }
}

// A ring that must hold a longer delay takes up its spare buffer without losing or moving what it holds.
TEST (SpringDelays, GrowingARingKeepsItsContentInPlace)
{
    qel::fx::DelayRing ring;
    ring.resize (100);
    ring.setActiveLength (40);
    for (int k = 1; k <= 57; ++k) // wraps once, so that the oldest sample is not at the start of the buffer
    {
        ring.write ((float)k);
        ring.advance();
    }

    std::vector<float> scratch (100);
    qel::fx::spring::growWithinCapacity (ring, scratch);
    EXPECT_EQ (ring.getLength(), 100);

    for (int delay = 1; delay <= 40; ++delay)
        EXPECT_EQ (ring.readWhole (delay), (float)(58 - delay)) << delay;
    for (int delay = 41; delay < 100; ++delay)
        EXPECT_EQ (ring.readWhole (delay), 0.0f) << delay;

    for (int k = 58; k <= 120; ++k) // on past the old length, and round the new one
    {
        ring.write ((float)k);
        ring.advance();
    }
    EXPECT_EQ (ring.readWhole (1), 120.0f);
    EXPECT_EQ (ring.readWhole (80), 41.0f);
}
