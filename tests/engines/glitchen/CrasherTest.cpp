#include "shared/engines/glitchen/CrasherEngine.h"
#include "tests/engines/glitchen/GlitchenTestSupport.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
using namespace qel::fx;
using namespace kestrune::test;
using namespace kestrune::test::glitchen;

constexpr double fs = 44100.0;

/** A prepared engine on the four knobs (0..1), with the cut-off glides already at their targets. */
CrasherEngine crasher (float bits, float rate, float lowPass, float jitter, double sampleRate = fs)
{
    CrasherEngine engine;
    engine.prepare (sampleRate);
    engine.setKnobs (bits, rate, lowPass, jitter);
    engine.reset();
    return engine;
}

/** Lengths of the runs of equal samples, leaving out the first and last run. */
std::vector<int> runLengths (const std::vector<float>& x)
{
    std::vector<int> lengths;
    int length = 1;
    for (size_t i = 1; i < x.size(); ++i)
    {
        if (x[i] == x[i - 1])
        {
            ++length;
            continue;
        }
        lengths.push_back (length);
        length = 1;
    }
    if (! lengths.empty())
        lengths.erase (lengths.begin());
    return lengths;
}

TEST (Crasher, PassesTheSignalUntouchedOnlyWithAllThreeKnobsAtRest)
{
    const auto input = noise (8192);
    auto untouched = crasher (0.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ (runStereo (untouched, Stereo (input)).left, input);

    for (const auto& [bits, rate, lowPass] : {std::tuple{0.01f, 0.0f, 1.0f}, {0.0f, 0.1f, 1.0f}, {0.0f, 0.0f, 0.95f}})
    {
        auto engine = crasher (bits, rate, lowPass, 0.0f);
        EXPECT_NE (runStereo (engine, Stereo (input)).left, input) << bits << " " << rate << " " << lowPass;
    }
}

TEST (Crasher, BitsKnobQuantisesToTheLevelsOfItsBitDepth)
{
    // bits = 16 - 12 x^0.7, step 2 / 2^bits: a full-scale sine takes 2 / step + 1 levels when 1 / step is whole.
    struct Case
    {
        float knob;
        size_t levels;
    };
    const auto input = sine (97.0, fs, 44100, 1.0f);
    for (const auto& c : {Case{1.0f, 17}, Case{std::pow (8.0f / 12.0f, 1.0f / 0.7f), 257}})
    {
        auto engine = crasher (c.knob, 0.0f, 1.0f, 0.0f);
        const auto out = runStereo (engine, Stereo (input));
        const std::set<float> levels (out.left.begin(), out.left.end());
        EXPECT_EQ (levels.size(), c.levels) << c.knob;
    }
}

TEST (Crasher, RateKnobHoldsSixteenSamplesAndFoldsImagesAroundTheReducedRate)
{
    const double reducedRate = fs / 16.0;
    const auto input = sine (500.0, fs, 44100, 0.5f);

    auto held = crasher (0.0f, 1.0f, 1.0f, 0.0f);
    const auto out = runStereo (held, Stereo (input)).left;
    for (int length : runLengths (out))
        ASSERT_EQ (length, 16);

    // Images at the reduced rate minus and plus the tone, weighted by the hold's sinc.
    auto straight = crasher (0.0f, 0.0f, 1.0f, 0.0f);
    const auto clean = runStereo (straight, Stereo (input)).left;
    for (double imageHz : {reducedRate - 500.0, reducedRate + 500.0})
    {
        EXPECT_GT (toDb (amplitudeAt (out, imageHz, fs) / 0.5), -30.0) << imageHz;
        EXPECT_LT (toDb (amplitudeAt (clean, imageHz, fs) / 0.5), -90.0) << imageHz;
    }
}

TEST (Crasher, AntiAliasFilterFollowsTheReducedRate)
{
    // At hold 16 the pre-filter sits at 0.45 fs / 16 = 1240 Hz. A 5000 Hz tone folds to |5000 - 2 fs / 16| = 512.5 Hz;
    // the 2nd-order pre-filter takes off what a Butterworth at 1240 Hz takes off at 5000 Hz.
    const auto input = sine (5000.0, fs, 44100, 0.5f);
    const double aliasHz = std::abs (5000.0 - 2.0 * fs / 16.0);
    auto filtered = crasher (0.0f, 1.0f, 1.0f, 0.0f);
    auto unfiltered = crasher (0.0f, 1.0f, 1.0f, 0.0f);
    unfiltered.setPreFilter (false);
    const double withFilter = amplitudeAt (runStereo (filtered, Stereo (input)).left, aliasHz, fs);
    const double withoutFilter = amplitudeAt (runStereo (unfiltered, Stereo (input)).left, aliasHz, fs);
    EXPECT_NEAR (toDb (withFilter / withoutFilter), butterworthDb (2, 5000.0, 0.45 * fs / 16.0, fs), 0.5);
}

TEST (Crasher, JitterSpreadsHoldLengthsByThirtyPercentAndSplitsTheChannels)
{
    // 16 + lround (4.8 (2u - 1)): 11 .. 21 samples.
    auto engine = crasher (0.0f, 1.0f, 1.0f, 1.0f);
    const auto out = runStereo (engine, Stereo (noise (200000)));
    const auto left = runLengths (out.left);
    ASSERT_GT (left.size(), 5000u);
    const auto [shortest, longest] = std::minmax_element (left.begin(), left.end());
    EXPECT_EQ (*shortest, 11);
    EXPECT_EQ (*longest, 21);
    double mean = 0;
    for (int n : left)
        mean += n;
    EXPECT_NEAR (mean / static_cast<double> (left.size()), 16.0, 0.2);
    EXPECT_NE (runLengths (out.right), left);
}

TEST (Crasher, FilterKnobSetsTheOutputLowPass)
{
    // 400 * 50^(x^0.4) Hz, from 400 Hz at 0.
    for (float knob : {0.0f, 0.3f})
    {
        const double cornerHz = 400.0 * std::pow (50.0, std::pow (knob, 0.4));
        auto engine = crasher (0.0f, 0.0f, knob, 0.0f);
        const auto ir = runStereo (engine, Stereo (impulse (8192))).left;
        for (double hz : {cornerHz, 2.0 * cornerHz})
            EXPECT_NEAR (responseDbAt (ir, hz, fs), butterworthDb (2, hz, cornerHz, fs), 0.05) << knob << " " << hz;
    }
}
} // namespace
