#include "MirrelHarness.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace mirrel_test;
using namespace kestrune::test;

constexpr double fs = 48000.0;
// The limiter's -0.3 dB, which its gain meets within the rounding of one multiplication.
const float ceiling = std::pow (10.0f, -0.015f); // -0.3 dB, never passed

using MirrelSignalPath = ProcessorTest;

/** The largest |out[i] - gain × in[i - delay]| from `from` on. */
double worstError (const std::vector<float>& out, const std::vector<float>& in, double gain, int delay, size_t from)
{
    double worst = 0.0;
    for (size_t i = from; i < out.size(); ++i)
        worst = std::max (worst, std::abs (out[i] - gain * in[i - size_t (delay)]));
    return worst;
}

TEST_F (MirrelSignalPath, DryPathIsTheInputAtItsLevelsDelayedByTheLimiter)
{
    struct Case
    {
        const char* name;
        Settings settings;
        bool bypassed;
        double gain;
    };
    // "dry" 75 is unity and 100 is 10^0.3; switched off, the dry level is unity and only "level" applies; the
    // host's bypass is unity whatever "level" says. -100 dB is out of the range, so -24 dB is the quietest level.
    const std::vector<Case> cases{
        {"dry 75", {{"dry", 75.0f}}, false, 1.0},
        {"dry 100", {{"dry", 100.0f}}, false, std::pow (10.0, 0.3)},
        {"dry 50",
         {{"dry", 50.0f}},
         false,
         std::pow (50.0 / 75.0, std::log (std::pow (10.0, 0.3)) / std::log (4.0 / 3.0))},
        {"level -6", {{"level", -6.0f}}, false, std::pow (10.0, -6.0 / 20.0)},
        {"level -24", {{"level", -24.0f}}, false, std::pow (10.0, -24.0 / 20.0)},
        {"off at -6 dB", {{"on", 0.0f}, {"level", -6.0f}, {"dry", 20.0f}}, false, std::pow (10.0, -6.0 / 20.0)},
        {"bypassed at -6 dB", {{"level", -6.0f}, {"dry", 20.0f}}, true, 1.0},
    };
    const auto in = sine (330.0, fs, int (fs * 0.4), 0.2f);
    for (const auto& c : cases)
    {
        auto p = makeProcessor ({dryOnly, c.settings}, fs);
        const int latency = p->getLatencySamples();
        EXPECT_EQ (latency, 72) << "1.5 ms at 48 kHz";
        const auto out = render (*p, in, 256, c.bypassed);
        // After the 20 ms ramps: the input at the gain, late by the latency, on both sides.
        EXPECT_LT (worstError (out.left, in, c.gain, latency, size_t (fs * 0.1)), 2e-3 * c.gain) << c.name;
        EXPECT_LT (worstError (out.right, in, c.gain, latency, size_t (fs * 0.1)), 2e-3 * c.gain) << c.name;
    }
}

TEST_F (MirrelSignalPath, RoutingChoosesWhatTheDelayHearsAndWhatItAttenuates)
{
    // Grains off, delay mix 50 % (dry factor cos 45°, wet factor sin 45°), no feedback, synced "1/4" at 120 BPM:
    // one echo 0.5 s after the direct sound. Only a signal routed into the delay is attenuated by its dry factor.
    struct Case
    {
        const char* name;
        float routing;
        double direct, echo;
    };
    const double half = std::sqrt (0.5);
    const std::vector<Case> cases{
        {"Wet Only: the dry signal passes the delay untouched", 1.0f, 1.0, 0.0},
        {"Dry Only: the dry signal feeds the delay", 2.0f, half, half},
        {"Dry/Wet: both feed it", 0.0f, half, half},
    };
    for (const auto& c : cases)
    {
        auto p = makeProcessor ({dryOnly,
                                 {{"delon", 1.0f},
                                  {"dmix", 50.0f},
                                  {"dfb", 0.0f},
                                  {"dtsync", 1.0f},
                                  {"ltime", 8.0f / 14.0f},
                                  {"droute", c.routing}}},
                                fs);
        // A short burst after the ramps have settled.
        std::vector<float> in (size_t (fs * 1.2), 0.0f);
        const auto burst = sine (1000.0, fs, 480, 0.3f);
        std::copy (burst.begin(), burst.end(), in.begin() + long (fs * 0.1));
        const auto out = render (*p, in).left;
        const int latency = p->getLatencySamples();
        const auto window = [&] (double seconds)
        { return peak (std::span (out).subspan (size_t (fs * seconds) + size_t (latency), 480)); };
        EXPECT_NEAR (window (0.1), 0.3 * c.direct, 0.02) << c.name;
        EXPECT_NEAR (window (0.6), 0.3 * c.echo, 0.03) << c.name;
    }
}

TEST_F (MirrelSignalPath, OutputNeverPassesTheCeiling)
{
    // Everything that adds gain at its top: grain feedback, drive, delay feedback, the loudest mix levels and +12 dB.
    const Settings loudest{{"feedback", 100.0f}, {"drive", 100.0f}, {"dfb", 100.0f},    {"dmix", 100.0f},
                           {"rmix", 100.0f},     {"dry", 100.0f},   {"grains", 100.0f}, {"level", 12.0f},
                           {"reso", 100.0f},     {"filter", 60.0f}};
    std::vector<float> sweep (size_t (fs * 2));
    double phase = 0.0;
    for (size_t i = 0; i < sweep.size(); ++i)
    {
        const double hz = 40.0 * std::pow (400.0, double (i) / double (sweep.size())); // 40 Hz to 16 kHz
        phase += 2.0 * std::numbers::pi * hz / fs;
        sweep[i] = float (2.0 * std::sin (phase));
    }
    for (const auto& [name, in] : {std::pair{"noise at 4", noise (int (fs * 2), 4.0f)}, std::pair{"sweep at 2", sweep}})
    {
        auto p = makeProcessor ({loudest}, fs);
        const auto out = render (*p, in);
        EXPECT_TRUE (allFinite (out.left) && allFinite (out.right)) << name;
        EXPECT_LE (peak (out.left), ceiling) << name;
        EXPECT_LE (peak (out.right), ceiling) << name;
        EXPECT_GT (peak (out.left), 0.9 * ceiling) << name << ": the limiter, not silence, holds the ceiling";
    }
}

TEST_F (MirrelSignalPath, NonFiniteInputLeavesTheChainFiniteAndSounding)
{
    auto p = makeProcessor ({{{"feedback", 50.0f}, {"dfb", 60.0f}, {"eq.low", 6.0f}}}, fs);
    const auto in = sine (220.0, fs, int (fs * 1.5), 0.3f);
    const auto out = render (*p, in, 256,
                             [] (juce::AudioBuffer<float>& b, size_t start)
                             {
                                 if (start == 256 * 40)
                                 {
                                     b.setSample (0, 3, std::numeric_limits<float>::quiet_NaN());
                                     b.setSample (1, 9, std::numeric_limits<float>::infinity());
                                     b.setSample (0, 17, -std::numeric_limits<float>::infinity());
                                 }
                             });
    EXPECT_TRUE (allFinite (out.left) && allFinite (out.right));
    // Half a second after the bad samples, the grains, the EQ and the effects still sound.
    const auto late = std::span (out.left).subspan (size_t (fs * 1.0));
    EXPECT_GT (rms (late), 0.05);
    EXPECT_NEAR (dominantFrequency (late, fs, 50, 2000), 220.0, 3.0);
}

TEST_F (MirrelSignalPath, MonoBusesUseTheLeftInputAndAverageTheOutput)
{
    const auto in = sine (330.0, fs, int (fs * 0.3), 0.2f);
    for (const auto& [inputs, outputs] : {std::pair{1, 2}, std::pair{1, 1}})
    {
        auto p = makeProcessor ({dryOnly}, fs, 256, inputs, outputs);
        const auto out = render (*p, in);
        const int latency = p->getLatencySamples();
        EXPECT_LT (worstError (out.left, in, 1.0, latency, size_t (fs * 0.1)), 2e-3) << inputs << " to " << outputs;
        EXPECT_LT (worstError (out.right, in, 1.0, latency, size_t (fs * 0.1)), 2e-3) << inputs << " to " << outputs;
    }
}
TEST_F (MirrelSignalPath, EqSitsBeforeTheChainOrOnTheWetSumAndTheSpectrumFollowsIt)
{
    // The simple low shelf at +12 dB on a 40 Hz tone. Pre, it lifts the input and so the dry signal; Post, it works on
    // the wet sum alone, and with the grains off the dry signal passes untouched and the spectrum shows silence.
    const auto in = sine (40.0, fs, int (fs * 0.5), 0.05f);
    for (const float position : {0.0f, 1.0f})
    {
        const bool post = position > 0.5f;
        auto p = makeProcessor (
            {dryOnly, {{"eq.on", 1.0f}, {"eq.mode", 0.0f}, {"eq.low", 12.0f}, {"eq.pos", position}}}, fs);
        p->spectrumCapture().setOpen (true);
        const auto out = render (*p, in).left;
        const double gain =
            rms (std::span (out).subspan (size_t (fs * 0.3))) / rms (std::span (in).subspan (size_t (fs * 0.3)));
        std::vector<float> shown (4096);
        p->spectrumCapture().copyNewest (shown.data(), int (shown.size()));
        if (post)
        {
            EXPECT_NEAR (gain, 1.0, 0.01) << "Post leaves the dry signal alone";
            EXPECT_LT (rms (shown), 1e-6) << "Post shows the wet sum, silent here";
        }
        else
        {
            EXPECT_GT (gain, 2.0) << "Pre lifts the input";
            EXPECT_GT (rms (shown), 0.05) << "Pre shows the input after the EQ";
        }
    }
}

TEST_F (MirrelSignalPath, TunerMuteFadesTheOutputOut)
{
    auto p = makeProcessor ({dryOnly}, fs);
    p->tunerFeed().setEnabled (true);
    p->tunerMuteSwitch().store (true);
    const auto out = render (*p, sine (330.0, fs, int (fs * 0.2), 0.2f)).left;
    EXPECT_GT (peak (std::span (out).subspan (0, 256)), 0.0) << "a fade, not a cut";
    EXPECT_EQ (peak (std::span (out).subspan (size_t (fs * 0.03))), 0.0) << "silent after the 20 ms ramp";
}
} // namespace
