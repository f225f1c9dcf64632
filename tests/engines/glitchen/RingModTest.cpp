#include "shared/engines/glitchen/RingModEngine.h"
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

struct RingKnobs
{
    float frequency = 40.0f, tweak = 0.0f, lowPass = 100.0f, rectify = 0.0f, mode = 0.0f;
};

/** A prepared engine whose glides have already reached the knobs (reset copies the targets). */
RingModEngine ringMod (const RingKnobs& k, double sampleRate = fs)
{
    RingModEngine engine;
    engine.prepare (sampleRate);
    engine.setKnobs (k.frequency, k.tweak, k.lowPass, k.rectify, k.mode);
    engine.reset();
    return engine;
}

std::vector<float> constant (int n, float value)
{
    return std::vector<float> (static_cast<size_t> (n), value);
}

TEST (RingMod, CarrierFrequencyFollowsTheKnobCurve)
{
    // A constant input times the carrier is the carrier; 2 * 1500^(x^0.6) Hz.
    struct Case
    {
        float knob;
        double expectedHz;
    };
    for (const auto& c :
         {Case{0.0f, 2.0}, Case{100.0f, 3000.0}, Case{40.0f, 2.0 * std::pow (1500.0, std::pow (0.4, 0.6))},
          Case{75.0f, 2.0 * std::pow (1500.0, std::pow (0.75, 0.6))}})
    {
        auto engine = ringMod ({.frequency = c.knob});
        const auto out = runStereo (engine, Stereo (constant (4 * static_cast<int> (fs), 0.5f)));
        EXPECT_NEAR (zeroCrossingFrequency (out.left, fs), c.expectedHz, c.expectedHz * 0.001) << c.knob;
        EXPECT_NEAR (peak (out.left), 0.5, 1e-3) << c.knob;
    }
}

TEST (RingMod, WobbleSwingsTheCarrierBySixtyPercentAtFourHertz)
{
    auto engine = ringMod ({.frequency = 100.0f, .tweak = 100.0f});
    const auto out = runStereo (engine, Stereo (constant (static_cast<int> (fs), 0.5f)));

    // Periods between successive upward crossings give the instantaneous frequency.
    double previous = -1, lowest = 1e9, highest = 0;
    for (size_t i = 1; i < out.left.size(); ++i)
        if (out.left[i - 1] < 0.0f && out.left[i] >= 0.0f)
        {
            const double t = static_cast<double> (i - 1) + out.left[i - 1] / double (out.left[i - 1] - out.left[i]);
            if (previous >= 0)
            {
                lowest = std::min (lowest, fs / (t - previous));
                highest = std::max (highest, fs / (t - previous));
            }
            previous = t;
        }
    EXPECT_NEAR (highest, 3000.0 * 1.6, 3000.0 * 0.02);
    EXPECT_NEAR (lowest, 3000.0 * 0.4, 3000.0 * 0.02);

    // Carrier periods are short against the 250 ms wobble, so the carrier's cycle count averages to the centre.
    EXPECT_NEAR (zeroCrossingFrequency (out.left, fs), 3000.0, 15.0);
}

TEST (RingMod, RectificationKeepsOrInvertsTheInputSign)
{
    struct Case
    {
        float rectify;
        int sign; // of output times input, 0 when both signs occur
    };
    const auto input = sine (220.0, fs, 20000, 0.5f);
    for (const auto& c : {Case{100.0f, 1}, Case{-100.0f, -1}, Case{0.0f, 0}})
    {
        auto engine = ringMod ({.frequency = 30.0f, .rectify = c.rectify});
        const auto out = runStereo (engine, Stereo (input));
        int positive = 0, negative = 0;
        for (size_t i = 0; i < input.size(); ++i)
        {
            const float product = out.left[i] * input[i];
            positive += product > 1e-6f;
            negative += product < -1e-6f;
        }
        if (c.sign > 0)
            EXPECT_EQ (negative, 0);
        else if (c.sign < 0)
            EXPECT_EQ (positive, 0);
        else
            EXPECT_TRUE (positive > 1000 && negative > 1000);
    }
}

TEST (RingMod, OctaveModeAtFullTweakIsTheHighPassedRectifiedInput)
{
    const auto input = sine (200.0, fs, 22050, 0.5f);

    // 1.4 times a DC blocker (pole 0.999) on |x|, whatever the carrier.
    std::vector<float> expected (input.size());
    float previousAbs = 0.0f, highPass = 0.0f;
    for (size_t i = 0; i < input.size(); ++i)
    {
        highPass = std::abs (input[i]) - previousAbs + 0.999f * highPass;
        previousAbs = std::abs (input[i]);
        expected[i] = 1.4f * highPass;
    }

    for (float frequencyKnob : {0.0f, 60.0f, 100.0f})
    {
        auto engine = ringMod ({.frequency = frequencyKnob, .tweak = 100.0f, .mode = 1.0f});
        const auto out = runStereo (engine, Stereo (input));
        for (size_t i = 0; i < input.size(); i += 97)
            ASSERT_NEAR (out.left[i], expected[i], 1e-5) << frequencyKnob << " at " << i;
        EXPECT_NEAR (dominantFrequency (tail (out.right, 4410), fs), 400.0, 2.0);
    }
}

TEST (RingMod, HighCutKnobSetsTheOutputLowPass)
{
    // With a 2 Hz carrier the output is the input with a slow envelope; the knob's low-pass shapes it like a
    // Butterworth at 300 * 66.67^(x^0.4) Hz. Compared with the bypassed filter at the top of the knob.
    struct Case
    {
        float knob;
        double toneHz;
    };
    for (const auto& c : {Case{0.0f, 100.0}, Case{0.0f, 3000.0}, Case{50.0f, 8000.0}})
    {
        const double cornerHz = 300.0 * std::pow (20000.0 / 300.0, std::pow (c.knob * 0.01, 0.4));
        const auto input = sine (c.toneHz, fs, static_cast<int> (fs), 0.5f);
        auto open = ringMod ({.frequency = 0.0f, .lowPass = 100.0f});
        auto shut = ringMod ({.frequency = 0.0f, .lowPass = c.knob});
        const double openRms = rms (runStereo (open, Stereo (input)).left);
        const double shutRms = rms (runStereo (shut, Stereo (input)).left);
        EXPECT_NEAR (toDb (shutRms / openRms), butterworthDb (2, c.toneHz, cornerHz, fs), 0.1)
            << c.knob << " at " << c.toneHz << " Hz";
    }
}

} // namespace
