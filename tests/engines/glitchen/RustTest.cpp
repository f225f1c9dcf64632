#include "shared/engines/glitchen/RustEngine.h"
#include "tests/engines/glitchen/GlitchenTestSupport.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace qel::fx;
using namespace kestrune::test;
using namespace kestrune::test::glitchen;

constexpr double fs = 44100.0;
constexpr float oxide = 0.0f, contact = 1.0f;

RustEngine rust (float grind, float mode, double sampleRate = fs)
{
    RustEngine engine;
    engine.prepare (sampleRate);
    engine.setKnobs (grind, mode);
    return engine;
}

/** The cut-off that the fixed tone 0.65 gives: 300 * 66.67^(v^0.4) Hz, v scaled by 0.667 in Contact. */
double restingCutoffHz (float mode)
{
    const double v = 0.65 * (mode == contact ? 0.667 : 1.0);
    return 300.0 * std::pow (20000.0 / 300.0, std::pow (v, 0.4));
}

double windowPeak (const std::vector<float>& x, double fromSeconds, double toSeconds)
{
    const auto begin = static_cast<size_t> (fromSeconds * fs), end = static_cast<size_t> (toSeconds * fs);
    return peak (std::span<const float> (x).subspan (begin, end - begin));
}

TEST (Rust, QuietInputOnlyMeetsTheLowPass)
{
    // Below about -44 dBFS the damage stays 0: an impulse of 0.003 shows the plain low-pass, about 10.3 kHz in Oxide
    // and 6.1 kHz in Contact (the switch to Contact glides, so the impulse comes after a moment of silence).
    for (float mode : {oxide, contact})
    {
        auto engine = rust (1.0f, mode);
        constexpr int settle = 4410;
        const float height = 0.003f;
        const auto out = runStereo (engine, Stereo (impulse (settle + 8192, settle, height)));
        std::vector<float> ir (out.left.begin() + settle, out.left.end());
        for (auto& v : ir)
            v /= height;
        const double cornerHz = restingCutoffHz (mode);
        for (double hz : {1000.0, cornerHz, 15000.0})
            EXPECT_NEAR (responseDbAt (ir, hz, fs), butterworthDb (2, hz, cornerHz, fs), 0.05)
                << (mode == contact ? "Contact " : "Oxide ") << hz;
    }
}

TEST (Rust, LoudInputRaisesTheDamageWithAFourTenthsSecondTimeConstant)
{
    // Contact with no grind only hard-clips, at +-(1 - 0.7 damage). Above -20 dBFS the damage rises as
    // 1 - exp (-t / 0.4 s), so the clipped peak falls through 1 - 0.7 (1 - 1/e) = 0.557 at 0.4 s towards 0.3.
    auto engine = rust (0.0f, contact);
    const auto out = runStereo (engine, Stereo (sine (200.0, fs, static_cast<int> (4 * fs), 0.95f)));
    EXPECT_GT (windowPeak (out.left, 0.0, 0.02), 0.9);
    EXPECT_NEAR (windowPeak (out.left, 0.39, 0.41), 1.0 - 0.7 * (1.0 - std::exp (-1.0)), 0.03);
    EXPECT_NEAR (windowPeak (out.left, 3.5, 4.0), 0.3, 0.02);
}

TEST (Rust, FullGrindInOxideDrivesHoldsAndReducesBits)
{
    // At full damage: drive tanh (8 x) scaled by 0.2, a 12-sample hold and steps of 2 / 2^5, so the peaks settle on
    // 3 steps (0.1875) before the 3.6 kHz low-pass; the hold folds the tone around 44100 / 12 Hz.
    auto engine = rust (1.0f, oxide);
    const double toneHz = 300.0;
    const auto out = runStereo (engine, Stereo (sine (toneHz, fs, static_cast<int> (4 * fs), 0.5f)));
    const auto settled = tail (out.left, static_cast<int> (3 * fs));
    EXPECT_NEAR (peak (settled), 0.1875, 0.02);

    const double imageHz = fs / 12.0 - toneHz;
    const double cutoffHz = restingCutoffHz (oxide) * 0.35;
    const double holdImageDb =
        toDb (std::sin (std::numbers::pi * imageHz / (fs / 12)) / (std::numbers::pi * imageHz / (fs / 12)) /
              (std::sin (std::numbers::pi * toneHz / (fs / 12)) / (std::numbers::pi * toneHz / (fs / 12))));
    const double expectedDb =
        holdImageDb + butterworthDb (2, imageHz, cutoffHz, fs) - butterworthDb (2, toneHz, cutoffHz, fs);
    EXPECT_NEAR (toDb (amplitudeAt (settled, imageHz, fs) / amplitudeAt (settled, toneHz, fs)), expectedDb, 3.0);
}

TEST (Rust, EachChannelIsDamagedByItsOwnLevel)
{
    const auto quiet = sine (440.0, fs, static_cast<int> (2 * fs), 0.002f);
    const auto loud = sine (440.0, fs, static_cast<int> (2 * fs), 0.5f);

    auto reference = rust (1.0f, oxide);
    const auto alone = runStereo (reference, Stereo (quiet, quiet));
    auto engine = rust (1.0f, oxide);
    const auto mixed = runStereo (engine, Stereo (loud, quiet));

    // The quiet right channel passes as it does alone; the loud left is driven down towards 0.2 (at 1 s the damage is
    // 1 - exp (-2.5), so the drive's output scale is 1 - 0.8 * 0.918 = 0.27).
    EXPECT_EQ (mixed.right, alone.right);
    EXPECT_LT (peak (tail (mixed.left, static_cast<int> (fs))), 0.3);
}
} // namespace
