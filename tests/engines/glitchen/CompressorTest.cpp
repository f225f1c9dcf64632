#include "shared/engines/glitchen/CompressorEngine.h"
#include "tests/engines/glitchen/GlitchenTestSupport.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using namespace qel::fx;
using namespace kestrune::test;
using namespace kestrune::test::glitchen;

constexpr double fs = 48000.0;

struct Settings
{
    float sensitivity = 20.0f, ratio = 4.0f, attack = 2.0f, release = 50.0f, makeup = 0.0f, sideChain = 0.0f,
          autoMakeup = 0.0f;
};

void configure (CompressorEngine& engine, const Settings& s, double sampleRate = fs)
{
    engine.setKnobs (s.sensitivity, s.ratio, s.attack, s.release, s.makeup, s.sideChain, s.autoMakeup);
    engine.prepare (sampleRate);
}

/** A left sine and a right cosine: their mean square is constant, so the detector reads a level without ripple. */
Stereo quadrature (double hz, float amplitude, double seconds, double sampleRate = fs)
{
    const int n = static_cast<int> (seconds * sampleRate);
    return {sine (hz, sampleRate, n, amplitude), sine (hz, sampleRate, n, amplitude, 0.5 * std::numbers::pi)};
}

/** The amplitude whose detector level, 10 log10 (mean square) - 0.96 dB, is levelDb. */
float amplitudeForLevel (double levelDb)
{
    return static_cast<float> (std::sqrt (2.0 * std::pow (10.0, (levelDb + 0.96) / 10.0)));
}

/** Gain in dB from input to output over the last part of a run. */
double settledGainDb (const Stereo& in, const Stereo& out, double lastSeconds = 0.2)
{
    const int begin = in.size() - static_cast<int> (lastSeconds * fs);
    return toDb (rms (tail (out.left, begin)) / rms (tail (in.left, begin)));
}

TEST (Compressor, StaticCurveHasARatioAboveAndA12DecibelKneeAroundTheThreshold)
{
    // Over = level - threshold; 0 below -6 dB, slope * over above +6, slope (over + 6)^2 / 24 between;
    // slope = 1 / ratio - 1 with the ratio steps {1, 1.5, 2, 3, 4, 6, 8, 10, 20, inf}.
    struct Case
    {
        float sensitivity, ratioIndex;
        double levelDb, expectedDb;
    };
    for (const auto& c : {Case{20, 4, -10.0, -0.75 * 10.0}, Case{20, 4, -20.0, -0.75 * 36.0 / 24.0},
                          Case{20, 4, -23.0, -0.75 * 9.0 / 24.0}, Case{20, 4, -26.5, 0.0}, Case{20, 9, -4.0, -16.0},
                          Case{20, 1, -4.0, (1.0 / 1.5 - 1.0) * 16.0}, Case{30, 0, 0.0, 0.0},
                          Case{0, 4, -3.0103 - 0.96, -0.75 * std::pow (6.0 - 3.97, 2.0) / 24.0}})
    {
        CompressorEngine engine;
        configure (engine, {.sensitivity = c.sensitivity, .ratio = c.ratioIndex});
        const auto in = quadrature (1000.0, amplitudeForLevel (c.levelDb), 0.5);
        const auto out = runStereo (engine, in);
        EXPECT_NEAR (settledGainDb (in, out), c.expectedDb, 0.02)
            << "sensitivity " << c.sensitivity << ", ratio step " << c.ratioIndex << ", level " << c.levelDb;
    }
}

TEST (Compressor, AttackAndReleaseAreTimeConstantsOfTheGainChange)
{
    // A DC step from far below to 16 dB over an infinite-ratio threshold, and back. Once the 24 ms detector has
    // settled, the gain change approaches its target exponentially: the time constant is read from two points,
    // which leaves the detector's delay out.
    constexpr float attackMs = 300.0f, releaseMs = 800.0f;
    CompressorEngine engine;
    configure (engine, {.sensitivity = 20.0f, .ratio = 9.0f, .attack = attackMs, .release = releaseMs});
    const float quiet = 0.001f, loud = static_cast<float> (std::pow (10.0, (-4.0 + 0.96) / 20.0)); // -4 dB level
    const int n = static_cast<int> (2.0 * fs);

    std::vector<float> quietLevel (static_cast<size_t> (n), quiet), loudLevel (static_cast<size_t> (n), loud);
    Stereo warm{quietLevel, quietLevel};
    runStereo (engine, warm);

    const auto timeConstant = [] (const std::vector<double>& distance, double t1, double t2)
    {
        const double d1 = distance[static_cast<size_t> (t1 * fs)], d2 = distance[static_cast<size_t> (t2 * fs)];
        return (t2 - t1) / std::log (d1 / d2);
    };

    auto attack = runStereo (engine, Stereo{loudLevel, loudLevel});
    std::vector<double> toTarget (static_cast<size_t> (n));
    for (size_t i = 0; i < toTarget.size(); ++i)
        toTarget[i] = toDb (attack.left[i] / loud) + 16.0;
    EXPECT_NEAR (timeConstant (toTarget, 0.2, 0.6), attackMs * 0.001, attackMs * 0.001 * 0.01);
    EXPECT_NEAR (toDb (attack.left.back() / loud), -16.0, 0.05);

    auto release = runStereo (engine, Stereo{quietLevel, quietLevel});
    std::vector<double> toRest (static_cast<size_t> (n));
    for (size_t i = 0; i < toRest.size(); ++i)
        toRest[i] = -toDb (release.left[i] / quiet);
    EXPECT_NEAR (timeConstant (toRest, 0.3, 1.3), releaseMs * 0.001, releaseMs * 0.001 * 0.01);
}

TEST (Compressor, SideChainHighPassTakesLowFrequenciesOutOfTheDetector)
{
    // With an infinite ratio far above the threshold, the gain change is the detected level minus the threshold, so the
    // difference with and without the side-chain filter is the filter's response: a 2nd-order Butterworth high-pass at
    // 120 Hz, or at the frequency set for it.
    struct Case
    {
        float cornerHz;
        double toneHz;
    };
    for (const auto& c :
         {Case{120.0f, 30.0}, Case{120.0f, 120.0}, Case{120.0f, 2000.0}, Case{80.0f, 80.0}, Case{80.0f, 20.0}})
    {
        const auto in = quadrature (c.toneHz, amplitudeForLevel (-6.0), 1.0);
        const Settings s{.sensitivity = 60.0f, .ratio = 9.0f, .attack = 1.0f, .release = 5.0f};
        CompressorEngine open;
        configure (open, s);
        Settings filtered = s;
        filtered.sideChain = 1.0f;
        CompressorEngine engine;
        configure (engine, filtered);
        if (c.cornerHz != 120.0f)
            engine.setSideChainFrequency (c.cornerHz);

        const double difference = settledGainDb (in, runStereo (engine, in)) - settledGainDb (in, runStereo (open, in));
        EXPECT_NEAR (difference, -butterworthDb (2, c.toneHz, c.cornerHz, fs, true), 0.03)
            << c.cornerHz << " Hz filter at " << c.toneHz << " Hz";
    }
}

TEST (Compressor, AutoMakeupStartsFromTheReferenceLevelAndConvergesOnTheProgrammesReduction)
{
    // Start: compressorGainDb = -(slope (over + 6)^2 / 24) with over = -20.96 - threshold: 0.79 dB at -20 dB and 4:1.
    EXPECT_NEAR (compressorGainDb (-20.0f, -0.75f), 0.75 * 5.04 * 5.04 / 24.0, 1e-5);
    {
        CompressorEngine engine;
        configure (engine, {.autoMakeup = 1.0f});
        const auto in = quadrature (500.0, amplitudeForLevel (-60.0), 0.3); // below -50 dB: no tracking
        EXPECT_NEAR (settledGainDb (in, runStereo (engine, in)), 0.75 * 5.04 * 5.04 / 24.0, 0.01);
    }

    // A steady programme: the offset (4 s) settles on reference minus applied change, so the makeup cancels the
    // reduction (7.5 dB at 4:1, 10 dB over); a 30 dB reduction meets the offset's 18 dB limit instead, which leaves
    // a makeup of 1.06 + 18 dB. A quiet passage afterwards freezes the tracking, so it is lifted by that makeup.
    struct Case
    {
        float ratioIndex;
        double levelDb, reductionDb, makeupDb;
    };
    const double reference = 5.04 * 5.04 / 24.0;
    for (const auto& c : {Case{4, -10.0, -7.5, 7.5}, Case{9, 10.0, -30.0, reference + 18.0}})
    {
        CompressorEngine engine;
        configure (engine, {.ratio = c.ratioIndex, .autoMakeup = 1.0f});
        const auto in = quadrature (500.0, amplitudeForLevel (c.levelDb), 30.0);
        EXPECT_NEAR (settledGainDb (in, runStereo (engine, in, 512), 1.0), c.reductionDb + c.makeupDb, 0.05)
            << c.levelDb;

        const auto quietIn = quadrature (500.0, amplitudeForLevel (-70.0), 10.0);
        EXPECT_NEAR (settledGainDb (quietIn, runStereo (engine, quietIn, 512), 1.0), c.makeupDb, 0.05) << c.levelDb;
    }
}

TEST (Compressor, MeterHistoryGainsAnEntryEvery5MsAndWraps)
{
    // lround (0.005 * 44100) = 221 samples per entry. A rising ramp makes each entry's input peak its last sample.
    CompressorEngine engine;
    engine.prepare (44100.0);
    ASSERT_EQ (engine.getMeterPeriod(), 221);
    EXPECT_FLOAT_EQ (engine.getMeterRate(), 44100.0f);

    const int entries = CompressorEngine::meterHistorySize + 10;
    std::vector<float> ramp (static_cast<size_t> (entries * 221));
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 1e-6f * static_cast<float> (i + 1);
    auto out = Stereo (ramp);
    engine.process (out.left.data(), out.right.data(), 221 * 3 + 100);
    EXPECT_EQ (engine.getMeterWriteCount(), 3u);
    engine.process (out.left.data() + 763, out.right.data() + 763, static_cast<int> (ramp.size()) - 763);
    ASSERT_EQ (engine.getMeterWriteCount(), static_cast<std::uint32_t> (entries));

    // Entries 1024 and up have taken the first slots again; entry 20 is still there.
    for (std::uint32_t n : {static_cast<std::uint32_t> (entries - 1), 1024u, 20u})
    {
        const auto entry = engine.getMeterEntry (n);
        const size_t first = n * 221, last = first + 220;
        const auto span = std::span<const float> (out.left).subspan (first, 221);
        EXPECT_FLOAT_EQ (entry.inPeak, ramp[last]) << n;
        EXPECT_FLOAT_EQ (entry.outPeak, static_cast<float> (peak (span))) << n;
        if (n >= 1024) // the ramp is above the threshold by then, and far below it at entry 20
            EXPECT_LT (entry.minGainDb, -0.1f) << n;
        else
            EXPECT_EQ (entry.minGainDb, 0.0f) << n;
    }

    // Reset leaves the history alone.
    engine.reset();
    EXPECT_EQ (engine.getMeterWriteCount(), static_cast<std::uint32_t> (entries));
}

TEST (Compressor, ExtraChannelFollowsTheStereoGainWithoutBeingHeard)
{
    const auto in = quadrature (300.0, amplitudeForLevel (-5.0), 0.5);
    CompressorEngine plain;
    configure (plain, {});
    const auto reference = runStereo (plain, in);

    CompressorEngine engine;
    configure (engine, {});
    auto withExtra = in;
    auto extra = noise (in.size(), 4.0f); // loud, but not detected
    const auto extraIn = extra;
    for (int offset = 0; offset < in.size(); offset += 128)
    {
        const int n = std::min (128, in.size() - offset);
        engine.process (withExtra.left.data() + offset, withExtra.right.data() + offset, n, extra.data() + offset);
    }
    EXPECT_EQ (withExtra.left, reference.left);
    EXPECT_EQ (withExtra.right, reference.right);
    for (size_t i = 100; i < extra.size(); ++i)
        if (std::abs (extraIn[i]) > 0.1f && std::abs (in.left[i]) > 0.1f)
        {
            ASSERT_NEAR (extra[i] / extraIn[i], reference.left[i] / in.left[i], 1e-5) << i;
        }
}
} // namespace
