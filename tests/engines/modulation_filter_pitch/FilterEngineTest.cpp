#include "shared/engines/modulation/FilterEngine.h"

#include "shared/engines/dsp/WaveDigital.h"
#include "tests/engines/modulation_filter_pitch/ResponsePeak.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <complex>
#include <limits>
#include <numbers>

namespace
{
using namespace qel::fx;
using namespace kestrune::test;
constexpr double pi = std::numbers::pi;

/** The analogue frequency that the trapezoidal rule maps onto the digital frequency hz. */
double analogueHz (double hz, double fs)
{
    return fs / pi * std::tan (pi * hz / fs);
}

/** The digital frequency onto which the trapezoidal rule maps the analogue frequency hz. */
double digitalHz (double hz, double fs)
{
    return fs / pi * std::atan (pi * hz / fs);
}

//==============================================================================
// A series RLC loop driven by an ideal source, built from the toolkit as the filter engine builds it.
struct SeriesRlc
{
    using Tree = wdf::IdealVoltageSource<
        wdf::PolarityInverter<wdf::Series<wdf::Resistor, wdf::Series<wdf::Inductor, wdf::Capacitor>>>>;
    Tree tree;

    SeriesRlc (float r, float l, float c, double fs)
    {
        auto& loop = tree.child.child;
        loop.first.setResistance (r);
        loop.second.first = wdf::Inductor (l, fs);
        loop.second.second = wdf::Capacitor (c, fs);
        tree.updateImpedance();
    }

    enum class Tap
    {
        capacitor,
        resistor,
        inductor
    };

    std::vector<float> impulseResponse (Tap tap, int n)
    {
        std::vector<float> out (static_cast<size_t> (n));
        auto& loop = tree.child.child;
        for (int i = 0; i < n; ++i)
        {
            tree.setVoltage (i == 0 ? 1.0f : 0.0f);
            tree.process();
            out[static_cast<size_t> (i)] = tap == Tap::capacitor  ? loop.second.second.voltage()
                                           : tap == Tap::resistor ? loop.first.voltage()
                                                                  : loop.second.first.voltage();
        }
        return out;
    }
};

TEST (WaveDigital, SeriesRlcFollowsTheAnalogueCircuitThroughTheTrapezoidalRule)
{
    // L = 0.5 H, C for a 1 kHz resonance, R for Q = 4: the voltage across C is a low-pass, across R a band-pass,
    // across L a high-pass of the same loop: H(s) = {1, sRC, s^2 LC} / (s^2 LC + sRC + 1).
    const double fs = 48000, l = 0.5, f0 = 1000, q = 4;
    const double c = 1 / (std::pow (2 * pi * f0, 2) * l), r = std::sqrt (l / c) / q;
    const auto analogue = [&] (SeriesRlc::Tap tap, double hz)
    {
        const std::complex<double> s (0, 2 * pi * hz);
        const auto denominator = s * s * l * c + s * r * c + 1.0;
        const auto numerator = tap == SeriesRlc::Tap::capacitor  ? std::complex<double> (1)
                               : tap == SeriesRlc::Tap::resistor ? s * r * c
                                                                 : s * s * l * c;
        return toDb (std::abs (numerator / denominator));
    };

    for (auto tap : {SeriesRlc::Tap::capacitor, SeriesRlc::Tap::resistor, SeriesRlc::Tap::inductor})
    {
        SeriesRlc circuit (float (r), float (l), float (c), fs);
        const auto ir = circuit.impulseResponse (tap, 1 << 15);
        for (double hz : {50.0, 300.0, 800.0, 1000.0, 1250.0, 3000.0, 12000.0})
            EXPECT_NEAR (responseDbAt (ir, hz, fs), analogue (tap, analogueHz (hz, fs)), 0.02)
                << "tap " << int (tap) << " at " << hz << " Hz";
    }

    // Seen from the outer loop the nested pair is turned round: driven with a steady 1 V, the capacitor's port
    // reads -1 V, so that R, L and C in the loop's sense (R as it stands, L and C negated) add up to the source.
    SeriesRlc circuit (float (r), float (l), float (c), fs);
    auto& loop = circuit.tree.child.child;
    for (int i = 0; i < 48000; ++i)
    {
        circuit.tree.setVoltage (1.0f);
        circuit.tree.process();
    }
    EXPECT_NEAR (loop.second.second.voltage(), -1.0f, 1e-4);
    EXPECT_NEAR (loop.first.voltage() - loop.second.first.voltage() - loop.second.second.voltage(), 1.0f, 1e-5);
}

TEST (WaveDigital, BandPassCentreAndQComeFromTheComponentValues)
{
    // Across R the loop is a band-pass of gain 1 at 1 / (2 pi sqrt (LC)) with -3 dB points f0 / Q apart, both read
    // in analogue frequency.
    const double fs = 96000, l = 0.5;
    for (double f0 : {200.0, 1600.0, 8000.0})
        for (double q : {1.8, 10.0})
        {
            const double c = 1 / (std::pow (2 * pi * f0, 2) * l), r = std::sqrt (l / c) / q;
            SeriesRlc circuit (float (r), float (l), float (c), fs);
            const auto ir = circuit.impulseResponse (SeriesRlc::Tap::resistor, 1 << 15);
            const auto peak = responsePeak (ir, fs, f0 / 3, f0 * 3);
            const double lower = analogueHz (crossingHz (ir, fs, peak.hz, peak.hz / 3, peak.db - 3.0103), fs);
            const double upper = analogueHz (crossingHz (ir, fs, peak.hz, peak.hz * 3, peak.db - 3.0103), fs);
            const double bestDb = peak.db, bestHz = peak.hz;

            EXPECT_NEAR (bestDb, 0.0, 0.01) << f0 << " Hz, Q " << q;
            EXPECT_NEAR (analogueHz (bestHz, fs) / f0, 1.0, 0.002) << f0 << " Hz, Q " << q;
            EXPECT_NEAR (f0 / (upper - lower) / q, 1.0, 0.01) << f0 << " Hz, Q " << q;
        }
}

//==============================================================================
FilterEngine makeEngine (double fs, float centre, float q, float range, float wave, bool stereo = false,
                         double periodSeconds = 1.0)
{
    FilterEngine engine;
    engine.centre = centre;
    engine.q = q;
    engine.range = range;
    engine.wave = wave;
    engine.stereo = stereo;
    engine.increment = 1.0 / (periodSeconds * fs);
    engine.prepare (fs);
    return engine;
}

/** The response to a small impulse (small enough that the tanh is linear and no onset fires), per unit height. */
std::vector<float> smallImpulseResponse (FilterEngine& engine, int n)
{
    constexpr float height = 1.0e-4f;
    auto x = impulse (n, 0, height);
    engine.process (x.data(), nullptr, n);
    for (auto& v : x)
        v /= height;
    return x;
}

const double driveDb = 20 * 0.225; // the drive gain 10^0.225 into the tanh

/** Peak gain of a second-order low-pass with quality factor q, at f0 sqrt (1 - 1 / (2 q^2)). */
double lowPassPeakDb (double q)
{
    return toDb (q / std::sqrt (1 - 1 / (4 * q * q)));
}

TEST (FilterEngine, WithoutSweepItIsAResonantLowPassAtTheCentre)
{
    const double fs = 48000;
    struct Case
    {
        float centre, q;
        // The 90 Hz high-pass, the 12 Hz DC blocker and the 8 kHz low-pass after the circuit take up to 0.2 dB off the
        // peak, and pull on the broad one at 200 Hz.
        double hzTolerance, dbTolerance;
    } cases[] = {{200, 1.8f, 0.08, 0.4}, {200, 10, 0.005, 0.3}, {1600, 1.8f, 0.02, 0.3}, {1600, 10, 0.005, 0.3}};

    for (const auto& c : cases)
    {
        auto engine = makeEngine (fs, c.centre, c.q, 0.0f, 0.5f);
        const auto ir = smallImpulseResponse (engine, 1 << 15);
        const auto peak = responsePeak (ir, fs, c.centre / 4, c.centre * 4);
        const double expectedHz = digitalHz (c.centre * std::sqrt (1 - 1 / (2.0 * c.q * c.q)), fs);
        EXPECT_NEAR (peak.hz / expectedHz, 1.0, c.hzTolerance) << c.centre << " Hz, Q " << c.q;
        EXPECT_NEAR (peak.db - driveDb, lowPassPeakDb (c.q), c.dbTolerance) << c.centre << " Hz, Q " << c.q;

        // Two octaves above, a second-order low-pass has fallen by about 24 dB from its pass band.
        EXPECT_LT (responseDbAt (ir, 4 * c.centre, fs) - driveDb, -20.0) << c.centre << " Hz, Q " << c.q;
    }
}

TEST (FilterEngine, PassesItsBandInPhaseWithTheInput)
{
    // The module mixes this output with the dry signal, so well inside the pass band it must follow the input, not
    // its negative: the output is the drive gain times the input, give or take the filters' small phase shifts.
    const double fs = 48000;
    auto engine = makeEngine (fs, 1600, 1.8f, 0.0f, 0.5f);
    const auto input = sine (400, fs, int (fs), 0.01f);
    auto out = input;
    engine.process (out.data(), nullptr, int (out.size()));

    double product = 0;
    for (size_t i = size_t (fs / 2); i < input.size(); ++i)
        product += double (input[i]) * out[i];
    const auto half = std::span<const float> (input).last (input.size() / 2);
    const double correlation =
        product / (rms (half) * rms (std::span<const float> (out).last (out.size() / 2)) * double (half.size()));
    EXPECT_GT (correlation, 0.95);
}

TEST (FilterEngine, FullRangeSquareSweepsTheCutOffFromAFifthToFiveTimesTheCentre)
{
    // A 4 s square: the cut-off sits at centre * 5 for phases near 0 and at centre / 5 near 0.5. A small impulse at
    // each probes the filter while it holds still.
    const double fs = 48000;
    const float centre = 1600, q = 10;
    const int probeLength = int (0.3 * fs);

    for (bool stereo : {false, true})
    {
        auto engine = makeEngine (fs, centre, q, 1.0f, 1.0f, stereo, 4.0);
        const auto settle = [&] (double seconds)
        {
            auto quiet = silence (int (seconds * fs));
            auto quietRight = quiet;
            engine.process (quiet.data(), quietRight.data(), int (quiet.size()));
        };
        const auto probe = [&]
        {
            auto left = impulse (probeLength, 0, 1.0e-4f), right = left;
            engine.process (left.data(), right.data(), probeLength);
            return std::pair{responsePeak (left, fs, 100, 12000), responsePeak (right, fs, 100, 12000)};
        };

        settle (0.05);
        const auto [highLeft, highRight] = probe(); // phase 0.0125..0.0875
        settle (2.0 - 0.05 - 0.3);
        const auto [lowLeft, lowRight] = probe(); // phase 0.5125..0.5875

        const double highHz = digitalHz (centre * 5 * std::sqrt (1 - 1 / (2.0 * q * q)), fs);
        const double lowHz = digitalHz (centre / 5 * std::sqrt (1 - 1 / (2.0 * q * q)), fs);
        EXPECT_NEAR (highLeft.hz / highHz, 1.0, 0.02) << "stereo " << stereo;
        EXPECT_NEAR (lowLeft.hz / lowHz, 1.0, 0.01) << "stereo " << stereo;
        // With stereo on the right channel runs half a cycle behind; with it off it shares the left cut-off.
        EXPECT_NEAR (highRight.hz / (stereo ? lowHz : highHz), 1.0, 0.02) << "stereo " << stereo;
        EXPECT_NEAR (lowRight.hz / (stereo ? highHz : lowHz), 1.0, 0.02) << "stereo " << stereo;
    }
}

/** modLeft and modRight after every sample of a silent input. */
std::pair<std::vector<float>, std::vector<float>> lfoTrace (FilterEngine& engine, int n)
{
    std::vector<float> left (static_cast<size_t> (n)), right (static_cast<size_t> (n));
    for (int i = 0; i < n; ++i)
    {
        float l = 0, r = 0;
        engine.process (&l, &r, 1);
        left[static_cast<size_t> (i)] = engine.modLeft();
        right[static_cast<size_t> (i)] = engine.modRight();
    }
    return {left, right};
}

TEST (FilterEngine, LfoShapesRunAtTheSetPeriodWithTheRightChannelHalfACycleBehind)
{
    // Range 0.5 scales the shape; a 1 s period at 8 kHz is 8000 samples. The value after sample i belongs to
    // phase i / 8000.
    const double fs = 8000;
    const int cycle = 8000;
    struct Point
    {
        double phase;
        float value;
    };
    struct Case
    {
        const char* name;
        float wave;
        std::vector<Point> points;
    } cases[] = {
        {"triangle", 0.5f, {{0.0, 1}, {0.25, 0}, {0.5, -1}, {0.75, 0}}},
        {"ramp", 0.25f, {{0.0, 1}, {0.47, 0}, {0.94, -1}, {0.97, 0}}},
        {"square", 1.0f, {{0.05, 1}, {0.25, 0}, {0.45, -1}, {0.55, -1}, {0.95, 1}}},
    };

    for (const auto& c : cases)
        for (bool stereo : {false, true})
        {
            auto engine = makeEngine (fs, 800, 3, 0.5f, c.wave, stereo, 1.0);
            const auto [left, right] = lfoTrace (engine, 2 * cycle);
            for (const auto& point : c.points)
            {
                const auto i = static_cast<size_t> (std::lround (point.phase * cycle));
                EXPECT_NEAR (left[i], 0.5f * point.value, 0.002) << c.name << " at " << point.phase;
                EXPECT_NEAR (left[i + cycle], left[i], 1e-4) << c.name << " one period later";
            }
            for (size_t i = 0; i < size_t (cycle); i += 97)
                EXPECT_NEAR (right[i], stereo ? left[i + cycle / 2] : left[i], 1e-4) << c.name << " sample " << i;
        }
}

/** Samples between the first two upward zero crossings of modLeft after skip samples. */
double lfoPeriodSamples (FilterEngine& engine, const std::vector<float>& input, int skip)
{
    std::vector<float> mod;
    for (size_t i = 0; i < input.size(); ++i)
    {
        float x = input[i];
        engine.process (&x, nullptr, 1);
        mod.push_back (engine.modLeft());
    }
    std::vector<double> crossings;
    for (size_t i = size_t (skip) + 1; i < mod.size() && crossings.size() < 2; ++i)
        if (mod[i - 1] < 0 && mod[i] >= 0)
            crossings.push_back (double (i) - mod[i] / (mod[i] - mod[i - 1]));
    return crossings.size() == 2 ? crossings[1] - crossings[0] : 0.0;
}

TEST (FilterEngine, ASteadyLoudInputSpeedsTheLfoUpByFifteenPercent)
{
    const double fs = 48000;
    auto quiet = makeEngine (fs, 800, 3, 1.0f, 0.5f, false, 0.25);
    EXPECT_NEAR (lfoPeriodSamples (quiet, silence (int (fs)), 0) / (0.25 * fs), 1.0, 1e-3);

    auto loud = makeEngine (fs, 800, 3, 1.0f, 0.5f, false, 0.25);
    EXPECT_NEAR (lfoPeriodSamples (loud, sine (1000, fs, int (1.5 * fs), 0.5f), int (0.5 * fs)) / (0.25 * fs), 1 / 1.15,
                 2e-3);
}

TEST (FilterEngine, AnOnsetRestartsTheLfoWithoutAJumpInTheCutOff)
{
    // 0.3 s of silence leaves a 1 s triangle at 1 - 4 * 0.3 = -0.2; a loud burst then restarts it at phase 0 (+1),
    // the step fading out over about 12 ms.
    const double fs = 48000;
    auto engine = makeEngine (fs, 800, 3, 1.0f, 0.5f, false, 1.0);
    lfoTrace (engine, int (0.3 * fs));
    const float before = engine.modLeft();
    EXPECT_NEAR (before, -0.2f, 0.001);

    const auto burst = noise (int (0.1 * fs), 0.5f);
    float largestStep = 0, previous = before;
    for (float x : burst)
    {
        engine.process (&x, nullptr, 1);
        largestStep = std::max (largestStep, std::abs (engine.modLeft() - previous));
        previous = engine.modLeft();
    }
    // Without the restart the triangle would now be near -0.6; with it, the phase is at most 0.115 (with the
    // speed-up) and the offset has decayed by e^(-100 / 12).
    EXPECT_LT (largestStep, 0.005f);
    EXPECT_GT (engine.modLeft(), 1 - 4 * 0.115f - 0.01f);
    EXPECT_LT (engine.modLeft(), 1 - 4 * 0.1f + 0.01f);
}

TEST (FilterEngine, ANonFiniteSampleSilencesThatSampleAndResetsTheEngine)
{
    const double fs = 44100;
    const int n = 8192, bad = 3000;
    const auto input = noise (n, 0.3f);

    for (float poison : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        for (bool stereo : {false, true})
        {
            auto engine = makeEngine (fs, 600, 6, 0.7f, 0.5f, true, 0.5);
            auto left = input, right = input;
            left[bad] = poison;
            engine.process (left.data(), stereo ? right.data() : nullptr, n);

            // From the sample after, the engine behaves exactly like a freshly reset one.
            auto fresh = makeEngine (fs, 600, 6, 0.7f, 0.5f, true, 0.5);
            std::vector<float> rest (input.begin() + bad + 1, input.end()), restRight = rest;
            fresh.process (rest.data(), stereo ? restRight.data() : nullptr, int (rest.size()));

            EXPECT_EQ (left[bad], 0.0f);
            if (stereo)
            {
                EXPECT_EQ (right[bad], 0.0f);
            }
            for (size_t i = 0; i < rest.size(); ++i)
                ASSERT_EQ (left[size_t (bad) + 1 + i], rest[i]) << "sample " << i << " after the bad one";
            EXPECT_GT (rms (rest), 0.01);
        }
}
} // namespace
