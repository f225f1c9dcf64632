#include "shared/engines/module/BandMixer.h"

#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace kestrune::test
{
namespace
{
    constexpr int block = 128;

    struct Amounts
    {
        float low, mid, high;
    };

    struct Responses
    {
        std::vector<float> inBand, outOfBand, sum;
    };

    /** Impulse responses of both outputs, after 50 ms of silence in which the split fades fully in. */
    Responses impulseResponses (Amounts amounts, float splitLowHz, float splitHighHz, double sampleRate)
    {
        qel::fx::BandMixer mixer;
        mixer.prepare (sampleRate, block);
        mixer.setTargets (amounts.low, amounts.mid, amounts.high, splitLowHz, splitHighHz);

        const auto settle = ((int)(0.05 * sampleRate) / block + 1) * block;
        const auto length = settle + 128 * block;
        const auto in = impulse (length, settle);
        Responses r;
        for (int start = 0; start < length; start += block)
        {
            const float* channels[] = {in.data() + start};
            EXPECT_TRUE (mixer.process (channels, 1, block, true));
            if (start < settle)
                continue;
            const auto* engineSide = mixer.getInBand().getReadPointer (0);
            const auto* bypassSide = mixer.getOutOfBand().getReadPointer (0);
            for (int i = 0; i < block; ++i)
            {
                r.inBand.push_back (engineSide[i]);
                r.outOfBand.push_back (bypassSide[i]);
                r.sum.push_back (engineSide[i] + bypassSide[i]);
            }
        }
        return r;
    }

    /** Gains of a fourth-order Linkwitz-Riley pair designed by the bilinear transform with prewarping: with
        r = tan (π f / fs) / tan (π fc / fs), low = 1 / (1 + r^4) and high = r^4 / (1 + r^4). */
    double lowGain (double hz, double cornerHz, double fs)
    {
        const auto r4 =
            std::pow (std::tan (std::numbers::pi * hz / fs) / std::tan (std::numbers::pi * cornerHz / fs), 4);
        return 1.0 / (1.0 + r4);
    }
    double highGain (double hz, double cornerHz, double fs)
    {
        return 1.0 - lowGain (hz, cornerHz, fs);
    }

    /** The three bands: low and mid from the low side of the high split, high from its high side (whose low split
        is an all-pass). */
    double bandDb (int band, double hz, double lowHz, double highHz, double fs)
    {
        const auto gain = band == 0   ? lowGain (hz, lowHz, fs) * lowGain (hz, highHz, fs)
                          : band == 1 ? highGain (hz, lowHz, fs) * lowGain (hz, highHz, fs)
                                      : highGain (hz, highHz, fs);
        return toDb (gain);
    }

    /** Within 0.02 dB of the expected gain, or far down where that lies below float precision. */
    void expectResponse (std::span<const float> impulseResponse, double hz, double fs, double expectedDb)
    {
        if (expectedDb > -50.0)
            EXPECT_NEAR (responseDbAt (impulseResponse, hz, fs), expectedDb, 0.02) << hz << " Hz";
        else
            EXPECT_LT (responseDbAt (impulseResponse, hz, fs), -45.0) << hz << " Hz";
    }
} // namespace

TEST (BandMixer, EachBandHasTheResponseOfItsCrossoversAndTogetherTheyAreAnAllPass)
{
    constexpr double fs = 48000.0;
    const Amounts onlyBand[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int band = 0; band < 3; ++band)
    {
        const auto r = impulseResponses (onlyBand[band], 250.0f, 2500.0f, fs);
        for (const auto hz : {40.0, 250.0, 790.0, 2500.0, 8000.0})
        {
            SCOPED_TRACE (testing::Message() << "band " << band << " at " << hz << " Hz");
            expectResponse (r.inBand, hz, fs, bandDb (band, hz, 250.0, 2500.0, fs));
            EXPECT_NEAR (responseDbAt (r.sum, hz, fs), 0.0, 0.01);
        }
    }
}

// The band that is held back comes out of the bypass side: its crossover point shows which split was used.
TEST (BandMixer, SplitFrequenciesAreKeptInTheirRange)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        double fs;
        float lowHz, highHz;
        double usedLowHz, usedHighHz;
    };
    const Case cases[] = {
        {"defaults", 48000, 250, 2500, 250, 2500},
        {"low raised to 40 Hz", 48000, 10, 2500, 40, 2500},
        {"high lowered to 12 kHz", 48000, 250, 30000, 250, 12000},
        {"high at least 1.5 x low", 48000, 1000, 1000, 1000, 1500},
        {"not finite: 250 and 2500", 48000, nan, nan, 250, 2500},
        {"8 kHz: 0.45 x fs, low below it / 1.5", 8000, 5000, 5000, 2400, 3600},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto lowHeld = impulseResponses ({0, 1, 1}, c.lowHz, c.highHz, c.fs).outOfBand;
        const auto highHeld = impulseResponses ({1, 1, 0}, c.lowHz, c.highHz, c.fs).outOfBand;
        for (const auto hz : {c.usedLowHz, c.usedHighHz})
        {
            expectResponse (lowHeld, hz, c.fs, bandDb (0, hz, c.usedLowHz, c.usedHighHz, c.fs));
            expectResponse (highHeld, hz, c.fs, bandDb (2, hz, c.usedLowHz, c.usedHighHz, c.fs));
        }
    }
}

TEST (BandMixer, BandingEndsOnlyOnceTheSplitHasFadedOut)
{
    qel::fx::BandMixer mixer;
    mixer.prepare (48000.0, block);
    const auto in = noise (block);
    const float* channels[] = {in.data(), in.data()};
    const auto run = [&] (int blocks, bool unitOn)
    {
        std::vector<bool> banded;
        for (int b = 0; b < blocks; ++b)
            banded.push_back (mixer.process (channels, 2, block, unitOn));
        return banded;
    };
    // The weight of the split ramps over floor (0.02 × 48000) = 960 samples, that is into the eighth block of 128.
    const std::vector fadingOut{true, true, true, true, true, true, true, true, false, false};

    EXPECT_EQ (run (2, true), std::vector (2, false));
    mixer.setTargets (0.0f, 1.0f, 1.0f, 250.0f, 2500.0f);
    EXPECT_EQ (run (10, true), std::vector (10, true));
    mixer.setTargets (1.0f, 1.0f, 1.0f, 250.0f, 2500.0f);
    EXPECT_EQ (run (10, true), fadingOut);

    mixer.setTargets (0.5f, 1.0f, 1.0f, 250.0f, 2500.0f);
    run (10, true);
    EXPECT_EQ (run (10, false), fadingOut) << "switching the unit off fades the split out too";
}

// A change of split glides exponentially over floor (0.03 × 48000) = 1440 samples: half way through, 250 Hz has
// become the geometric mean of 250 and 1000.
TEST (BandMixer, ASplitChangeGlidesExponentiallyOver30Milliseconds)
{
    qel::fx::BandMixer mixer;
    mixer.prepare (48000.0, 720);
    mixer.setTargets (0.0f, 1.0f, 1.0f, 250.0f, 2500.0f);
    const auto in = noise (720);
    const float* channels[] = {in.data()};
    mixer.process (channels, 1, 720, true);
    EXPECT_FLOAT_EQ (mixer.getSplitLowHz(), 250.0f);

    mixer.setTargets (0.0f, 1.0f, 1.0f, 1000.0f, 2500.0f);
    mixer.process (channels, 1, 720, true);
    EXPECT_NEAR (mixer.getSplitLowHz(), 500.0f, 0.5f);
    mixer.process (channels, 1, 720, true);
    EXPECT_FLOAT_EQ (mixer.getSplitLowHz(), 1000.0f);
    EXPECT_FLOAT_EQ (mixer.getSplitHighHz(), 2500.0f);
}
} // namespace kestrune::test
