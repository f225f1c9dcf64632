#include "shared/engines/glitchen/DriveChain.h"
#include "shared/engines/glitchen/DriveEngine.h"
#include "tests/engines/glitchen/GlitchenTestSupport.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace
{
using namespace qel::fx;
using namespace kestrune::test;
using namespace kestrune::test::glitchen;

constexpr double pi = std::numbers::pi;

DriveEngine settledDrive (float amount, double sampleRate)
{
    DriveEngine engine;
    engine.prepare (sampleRate);
    engine.setDrive (amount);
    engine.reset();
    return engine;
}

DriveChain chain (double sampleRate, float drive, float mids, float bit, float tone)
{
    DriveChain c;
    c.prepare (sampleRate, 512);
    c.setKnobs (drive, mids, bit, tone);
    c.reset();
    return c;
}

/** |1 + j w / zero| / |1 + j w / pole| for a first-order shelf through the bilinear transform with k = 2 fs. */
double shelfDb (double hz, double zeroHz, double poleHz, double sampleRate)
{
    const double warped = sampleRate / pi * std::tan (pi * hz / sampleRate); // the analogue frequency that hz maps from
    return 10.0 * std::log10 ((1.0 + std::pow (warped / zeroHz, 2)) / (1.0 + std::pow (warped / poleHz, 2)));
}

/** The small-signal response of the saturator at drive d: the level table, the two emphasis shelves, the 8.43 Hz DC
    blocker and the band limit (a 4th-order Butterworth at min (0.98 fs, 19 kHz) at the doubled rate, passed twice). */
double expectedDriveDb (double d, double hz, double fs)
{
    constexpr double levelTable[] = {0, -1.63, -2.14, -2.18, -1.82, -1.12, -0.18, 0.95, 2.19, 3.52, 4.89};
    const int i = std::min (static_cast<int> (10 * d), 9);
    const double levelDb = levelTable[i] + (levelTable[i + 1] - levelTable[i]) * (10 * d - i);
    const double e = std::pow (d, 0.6);
    const double pre = shelfDb (hz, 164.9, 164.9 * std::pow (9.812008, e), fs);
    const double de = shelfDb (hz, 344.0 * std::pow (5.5901165, e), 344.0, fs);
    const double warped = fs / pi * std::tan (pi * hz / fs);
    const double dc = 10.0 * std::log10 (std::pow (warped / 8.43, 2) / (1.0 + std::pow (warped / 8.43, 2)));
    const double bandLimit = 2.0 * butterworthDb (4, hz, std::min (0.98 * fs, 19000.0), 2.0 * fs);
    return levelDb + pre + de + dc + bandLimit;
}

TEST (DriveEngine, SmallSignalResponseIsLevelTableEmphasisAndBandLimit)
{
    // A quiet sine stays in the shaper's linear region around its bias point, whose slope the engine divides out. Its
    // level is set so that the shaper sees about 0.003 at most (pre-gain 0.25 * 79.6^e, emphasis up to 9.81^e), which
    // keeps both the curvature and the rounding at the bias point below 0.01 dB. At 44.1 kHz the band limit is
    // checked below 14 kHz, where the zero-insertion image that folds back stays under -55 dB.
    // Only the left channel is given, which the engine allows.
    struct Case
    {
        double sampleRate;
        float drive;
        std::vector<double> frequencies;
    };
    const std::vector<Case> cases{{44100.0, 0.1f, {50.0, 1000.0, 5000.0}},
                                  {44100.0, 0.5f, {50.0, 1000.0, 14000.0}},
                                  {44100.0, 1.0f, {50.0, 300.0, 3000.0, 14000.0}},
                                  {96000.0, 0.75f, {50.0, 1000.0, 19000.0, 30000.0}}};
    for (const auto& c : cases)
    {
        const double e = std::pow (c.drive, 0.6);
        const auto amplitude = static_cast<float> (0.003 / (2.0 * 0.25 * std::pow (79.6, e) * std::pow (9.812008, e)));
        for (double hz : c.frequencies)
        {
            auto engine = settledDrive (c.drive, c.sampleRate);
            auto x = sine (hz, c.sampleRate, static_cast<int> (0.75 * c.sampleRate), amplitude);
            engine.process (x.data(), nullptr, static_cast<int> (x.size()));
            const double measuredDb =
                toDb (amplitudeAt (tail (x, static_cast<int> (0.25 * c.sampleRate)), hz, c.sampleRate) / amplitude);
            EXPECT_NEAR (measuredDb, expectedDriveDb (c.drive, hz, c.sampleRate), 0.02)
                << c.sampleRate << " Hz, drive " << c.drive << ", at " << hz << " Hz";
        }
    }
}

TEST (DriveEngine, SaturatesLoudInput)
{
    // asinh grows like a logarithm: at full drive a 0.5 sine comes out far below its small-signal gain of +4.89 dB.
    auto engine = settledDrive (1.0f, 48000.0);
    auto x = sine (200.0, 48000.0, 48000, 0.5f);
    engine.process (x.data(), nullptr, static_cast<int> (x.size()));
    EXPECT_LT (peak (tail (x, 24000)), 0.5);
    EXPECT_GT (peak (tail (x, 24000)), 0.05);
}

TEST (DriveEngine, FadesOutOnceTheSmoothedDriveFallsBelowTwoPercentAndThenPassesTheInput)
{
    // Two cascaded 10 ms one-poles from 0.5 fall below 0.02 when (1 + u) e^-u = 0.04, u = t / 10 ms; the wet ramp
    // then takes 10 ms to reach 0, after which every sample is the input itself.
    constexpr double fs = 48000.0;
    double lo = 0, hi = 20;
    for (int i = 0; i < 60; ++i)
    {
        const double u = 0.5 * (lo + hi);
        ((1 + u) * std::exp (-u) > 0.04 ? lo : hi) = u;
    }
    const double silentFromSeconds = 0.01 * lo + 0.01;

    auto engine = settledDrive (0.5f, fs);
    engine.setDrive (0.0f);
    const auto input = noise (static_cast<int> (0.3 * fs));
    auto out = input;
    for (size_t offset = 0; offset < out.size(); offset += 128)
        engine.process (out.data() + offset, nullptr, static_cast<int> (std::min<size_t> (128, out.size() - offset)));

    int lastDifferent = -1;
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] != input[i])
            lastDifferent = static_cast<int> (i);
    EXPECT_NEAR (lastDifferent / fs, silentFromSeconds, 0.0005);
    EXPECT_TRUE (engine.isSettled());
}

TEST (DriveEngine, DriveGlideSettlesAtEveryRate)
{
    // In float the one-poles stop moving a little short of a target near 1; the glide must still arrive.
    for (double fs : {44100.0, 48000.0, 192000.0})
        for (float target : {1.0f, 0.9f, 0.35f})
        {
            auto engine = settledDrive (0.0f, fs);
            engine.setDrive (target);
            std::vector<float> block (256);
            for (int i = 0; i < static_cast<int> (fs) / 128; ++i)
                engine.process (block.data(), nullptr, static_cast<int> (block.size()));
            EXPECT_TRUE (engine.isSettled()) << fs << " Hz to " << target;
        }
}

TEST (DriveChain, AtZeroDriveOnlyTheMixLevelRemains)
{
    // Driven 0.5015 plus (untouched) reduced copy 0.5343: 1.0358 times the input, with a unity mid filter and no tone.
    auto c = chain (44100.0, 0.0f, 0.0f, 0.0f, 0.0f);
    const auto input = noise (4096);
    const auto out = runStereo (c, Stereo (input));
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (out.left[i], 1.0358f * input[i], 2e-6f) << i;
}

TEST (DriveChain, MidsKnobIsASevenDecibelPeakAt1600Hz)
{
    const double mixDb = toDb (1.0358);
    for (float mids : {-1.0f, 0.5f, 1.0f})
    {
        auto c = chain (48000.0, 0.0f, mids, 0.0f, 0.0f);
        const auto ir = runStereo (c, Stereo (impulse (8192))).left;
        EXPECT_NEAR (responseDbAt (ir, 1600.0, 48000.0), mixDb + 7.0 * mids, 0.02) << mids;
        EXPECT_NEAR (responseDbAt (ir, 50.0, 48000.0), mixDb, 0.1) << mids;
    }
}

TEST (DriveChain, ToneKnobTiltsAround700Hz)
{
    // Split by a 700 Hz one-pole: (x - low) * high gain + low * low gain, with H = (t / 2 + 1/2) 1.38,
    // low gain 1.9 - H and high gain H + 0.52. The smallest step off the centre lifts everything by about 1.66 dB.
    constexpr double fs = 48000.0;
    const double c = 1.0 - std::exp (-2.0 * pi * 700.0 / fs);
    for (float tone : {-1.0f, 0.001f, 0.6f})
    {
        const double h = (tone * 0.5 + 0.5) * 1.38, lowGain = 1.9 - h, highGain = h + 0.52;
        auto engine = chain (fs, 0.0f, 0.0f, 0.0f, tone);
        const auto ir = runStereo (engine, Stereo (impulse (8192))).left;
        for (double hz : {60.0, 700.0, 12000.0})
        {
            const auto z = std::polar (1.0, -2.0 * pi * hz / fs);
            const auto low = c / (1.0 - (1.0 - c) * z);
            const double expectedDb = toDb (1.0358 * std::abs (lowGain * low + highGain * (1.0 - low)));
            EXPECT_NEAR (responseDbAt (ir, hz, fs), expectedDb, 0.02) << tone << " at " << hz;
        }
    }
    auto centre = chain (fs, 0.0f, 0.0f, 0.0f, 0.001f);
    EXPECT_NEAR (responseDbAt (runStereo (centre, Stereo (impulse (8192))).left, 1000.0, fs) - toDb (1.0358),
                 toDb (1.21), 0.01);
}

TEST (DriveChain, BitKnobHoldsTowardsAnEffective1500Hz)
{
    // The reduced copy (weight 0.5343) is held n = lround (fs / 1500) samples (29 at 44.1 kHz, 64 at 96 kHz), so a
    // 200 Hz tone gains an image at fs / n - 200 Hz, weighted by the hold's sinc.
    for (double fs : {44100.0, 96000.0})
    {
        const double heldRate = fs / std::round (fs / 1500.0);
        const double imageHz = heldRate - 200.0;
        const double sincAtImage = std::sin (pi * imageHz / heldRate) / (pi * imageHz / heldRate);
        const auto input = sine (200.0, fs, static_cast<int> (fs), 0.1f);

        auto reduced = chain (fs, 0.0f, 0.0f, 1.0f, 0.0f);
        auto plain = chain (fs, 0.0f, 0.0f, 0.0f, 0.0f);
        const double image = amplitudeAt (runStereo (reduced, Stereo (input)).left, imageHz, fs) / 0.1;
        const double none = amplitudeAt (runStereo (plain, Stereo (input)).left, imageHz, fs) / 0.1;
        EXPECT_NEAR (toDb (image), toDb (0.5343 * std::abs (sincAtImage)) + butterworthDb (2, imageHz, 14000.0, fs),
                     0.3)
            << fs;
        EXPECT_LT (toDb (none), -90.0) << fs;
    }
}
} // namespace
