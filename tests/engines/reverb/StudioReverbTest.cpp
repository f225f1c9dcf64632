#include "shared/engines/reverb/StudioReverb.h"

#include "shared/engines/reverb/StudioDamping.h"
#include "tests/engines/reverb/ReverbMeasures.h"
#include "tests/support/Measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
using namespace qel::fx;
using namespace kestrune::test;
using namespace kestrune::test::reverb;

constexpr double rate = 48000.0;

struct Settings
{
    float decay = 2.0f, damping = 0.25f, size = 1.0f, preDelayMs = 0.0f, lowCut = 20.0f, highCut = 20000.0f;
};

void apply (StudioReverb& reverb, const Settings& s)
{
    reverb.setDecay (s.decay);
    reverb.setDamping (s.damping);
    reverb.setSize (s.size);
    reverb.setPredelay (s.preDelayMs);
    reverb.setLowCut (s.lowCut);
    reverb.setHighCut (s.highCut);
}

/** Where the impulse goes: past the 10 ms fade-in that follows every reset. */
constexpr int impulseAt = 1000;

/** The response to a unit impulse on the left input only, or on both, from the impulse on. */
Stereo impulseResponse (const Settings& settings, double seconds, bool bothSides = true, double fs = rate)
{
    StudioReverb reverb;
    apply (reverb, settings);
    reverb.prepare (fs);
    const auto n = static_cast<size_t> (seconds * fs) + impulseAt;
    std::vector<float> left (n, 0.0f), right (n, 0.0f);
    left[impulseAt] = 1.0f;
    if (bothSides)
        right[impulseAt] = 1.0f;
    auto out =
        runStereo ([&] (const float* a, const float* b, float* c, float* d, int m) { reverb.process (a, b, c, d, m); },
                   left, right);
    out.left.erase (out.left.begin(), out.left.begin() + impulseAt);
    out.right.erase (out.right.begin(), out.right.begin() + impulseAt);
    return out;
}

// The line gains give every line the time RT = decay x correction (1.085, 1.08, 1.05, 0.98, 0.99 at 0.5 .. 8 s) to
// fall by 60 dB. Below 2 kHz the damping shelf lowers less than its 2 kHz target, so the decay at 500 Hz lies between
// 60 / (60 / RT + rate at 2 kHz) and RT; 5 % is left for the scatter of a band-filtered Schroeder fit.
TEST (StudioReverb, DecayTimeAt500HzFollowsTheDecaySetting)
{
    struct Row
    {
        float decay, correction, rateAt2kHz; // rate in dB per second at damping 0
    };
    for (const Row& row : {Row{0.5f, 1.085f, 9.6f}, Row{1.0f, 1.08f, 1.0f}, Row{2.0f, 1.05f, 3.2f},
                           Row{4.0f, 0.98f, 0.1f}, Row{8.0f, 0.99f, 0.3f}})
    {
        const auto ir = impulseResponse ({.decay = row.decay, .damping = 0.0f}, row.decay * 2.5 + 0.5);
        const double rt = row.decay * row.correction;
        const double shortest = 60.0 / (60.0 / rt + row.rateAt2kHz);
        const double measured = bandDecayTime (ir.left, 500.0, rate);
        EXPECT_GT (measured, shortest * 0.95) << "decay " << row.decay;
        EXPECT_LT (measured, rt * 1.05) << "decay " << row.decay;
    }
}

// Damping adds its table rate to the 60 dB / RT of the line gains: at decay 2 s (RT 2.1 s) and damping 0.75 the
// tables give 10.2 dB/s at 2 kHz and 30.3 dB/s at 5.66 kHz, so RT60 = 60 / (28.57 + rate) there.
TEST (StudioReverb, HighFrequenciesDecayFasterWithDamping)
{
    const auto ir = impulseResponse ({.decay = 2.0f, .damping = 0.75f}, 5.0);
    const double at500 = bandDecayTime (ir.left, 500.0, rate);
    const double at2k = bandDecayTime (ir.left, 2000.0, rate);
    const double at5k = bandDecayTime (ir.left, 5656.85, rate);
    EXPECT_NEAR (at2k, 60.0 / (60.0 / 2.1 + 10.2), 0.08 * 1.548);
    EXPECT_NEAR (at5k, 60.0 / (60.0 / 2.1 + 30.3), 0.08 * 1.019);
    EXPECT_GT (at500, at2k);
    EXPECT_GT (at2k, at5k);

    const auto undamped = impulseResponse ({.decay = 2.0f, .damping = 0.0f}, 5.0);
    EXPECT_GT (bandDecayTime (undamped.left, 5656.85, rate), at5k * 1.5);
}

// The first sound is the left early tap at pre-delay + 17.7 ms x size; the right output first hears the left input
// through its 20.1 ms tap. All three are whole samples, so the impulse arrives on the sample.
TEST (StudioReverb, PreDelayAndSizeMoveTheFirstReflectionsBySamples)
{
    struct Row
    {
        double fs;
        float preDelayMs, size;
        int left, right;
    };
    for (const Row& row : {
             Row{48000, 0, 1.0f, 850, 965},                  // round (17.7 x 48), round (20.1 x 48)
             Row{48000, 25, 1.0f, 1200 + 850, 1200 + 965},   // 25 ms = 1200 samples
             Row{44100, 60, 1.5f, 2646 + 1171, 2646 + 1330}, // 60 ms with the largest room: 93.09 ms back
             Row{8000, 10, 0.5f, 80 + 71, 80 + 80},          // round (17.7 x 8 x 0.5), round (20.1 x 8 x 0.5)
         })
    {
        const auto ir = impulseResponse ({.size = row.size, .preDelayMs = row.preDelayMs}, 0.2, false, row.fs);
        EXPECT_EQ (firstAbove (ir.left, 1e-6f), row.left) << row.fs << " Hz, " << row.preDelayMs << " ms";
        EXPECT_EQ (firstAbove (ir.right, 1e-6f), row.right) << row.fs << " Hz, " << row.preDelayMs << " ms";
    }
}

TEST (StudioReverb, PrepareTakesThePreDelayToTheNewRate)
{
    StudioReverb reverb;
    reverb.setPredelay (30.0f);
    reverb.prepare (44100.0);
    reverb.prepare (96000.0);

    const int n = static_cast<int> (0.1 * 96000) + impulseAt;
    std::vector<float> left (static_cast<size_t> (n), 0.0f), right (left.size(), 0.0f), outL (left.size()),
        outR (left.size());
    left[impulseAt] = 1.0f;
    reverb.process (left.data(), right.data(), outL.data(), outR.data(), n);
    EXPECT_EQ (firstAbove (outL, 1e-6f) - impulseAt, 2880 + 1699); // 30 ms and 17.7 ms at 96 kHz
}

/** Gain of the bilinear second-order Butterworth high-pass or low-pass at hz, in dB. */
double butterworthDb (bool highPass, double hz, double cornerHz, double fs)
{
    const double r = std::tan (std::numbers::pi * hz / fs) / std::tan (std::numbers::pi * cornerHz / fs);
    const double r4 = std::pow (r, 4.0);
    return 10.0 * std::log10 (highPass ? r4 / (1.0 + r4) : 1.0 / (1.0 + r4));
}

// The cuts act on the output alone, so the response with a cut over the response without it is the cut's own
// response: the second-order Butterworth state-variable filter.
TEST (StudioReverb, CutsAreButterworthFiltersOnTheOutput)
{
    const auto open = impulseResponse ({.decay = 0.5f}, 1.5);
    struct Row
    {
        bool highPass;
        float cornerHz;
        double probeHz;
    };
    for (const Row& row : {Row{true, 400, 100}, Row{true, 400, 400}, Row{true, 400, 3000}, Row{false, 2000, 8000},
                           Row{false, 2000, 2000}, Row{false, 2000, 300}})
    {
        const auto cut = impulseResponse ({.decay = 0.5f,
                                           .lowCut = row.highPass ? row.cornerHz : 20.0f,
                                           .highCut = row.highPass ? 20000.0f : row.cornerHz},
                                          1.5);
        const double change = responseDbAt (cut.left, row.probeHz, rate) - responseDbAt (open.left, row.probeHz, rate);
        EXPECT_NEAR (change, butterworthDb (row.highPass, row.probeHz, row.cornerHz, rate), 0.2)
            << (row.highPass ? "low cut " : "high cut ") << row.cornerHz << " Hz at " << row.probeHz << " Hz";
    }
}

// The two outputs tap the lines with rows 13 and 14 of the Hadamard matrix, which are orthogonal: a mono input
// leaves the two sides uncorrelated.
TEST (StudioReverb, MonoInputGivesUncorrelatedSides)
{
    const auto ir = impulseResponse ({}, 1.0);
    EXPECT_LT (
        std::abs (correlation (ir.left, ir.right, static_cast<size_t> (0.03 * rate), static_cast<size_t> (rate))), 0.1);
}

TEST (StudioDamping, ShelfMeetsItsTargetsWithinWhatOnePoleAllows)
{
    struct Row
    {
        double low, high, fs;
        double expectedAtF2;
        bool lowReachable;
    };
    // 20 log10 (K2 / K1) - 0.5 = 8.8914 dB is all that one section can lower 5657 Hz more than 2 kHz at 48 kHz; with
    // the pole at its limit, 2 kHz is then lowered too, more than the 0 dB asked.
    for (const Row& row :
         {Row{2, 6, 44100, 6, true}, Row{0, 40, 48000, 8.8914, false}, Row{0, 0.00005, 48000, 0, true}})
    {
        studio::FirstOrderSection section;
        studio::designShelf (section, row.low, row.high, 2000.0, 5657.0, row.fs);
        EXPECT_NEAR (section.attenuationDb (5657.0, row.fs), row.expectedAtF2, 0.01) << row.low << ", " << row.high;
        if (row.lowReachable)
        {
            EXPECT_NEAR (section.attenuationDb (2000.0, row.fs), row.low, 0.01) << row.low << ", " << row.high;
        }
    }
}

// Below about 11.5 kHz both upper corners sit at 0.49 fs: the span is negative, and the section must stay the
// identity rather than take the square root of a negative number.
TEST (StudioDamping, UpperShelfAtALowRateIsTheIdentity)
{
    studio::FirstOrderSection section;
    section.b0 = 0.5f;
    studio::designShelf (section, 0.0, 10.0, 5656.85, 16000.0, 8000.0);
    EXPECT_EQ (section.b0, 1.0f);
    EXPECT_EQ (section.b1, 0.0f);
    EXPECT_EQ (section.a1, 0.0f);
}

// Line 15 (121.65 ms) at decay 8 s and damping 1: the tables ask 26.0, 51.2 and 267.3 dB per second of delay, that is
// 3.16, 6.23 and 32.5 dB per pass at 2, 5.66 and 16 kHz. The two lower ones are met; 16 kHz gets what the upper
// section's span allows, more than 5.66 kHz and less than asked.
TEST (StudioDamping, PairFitsTheTableTargetsOfALine)
{
    for (double fs : {44100.0, 48000.0, 96000.0})
    {
        studio::DampingPair pair;
        studio::designDamping (pair, 0.12165, 8.0f, 1.0f, fs);
        const auto lowered = [&] (double hz)
        { return pair.lower.attenuationDb (hz, fs) + pair.upper.attenuationDb (hz, fs); };
        EXPECT_NEAR (lowered (2000.0), 26.0 * 0.12165, 0.02) << fs;
        EXPECT_NEAR (lowered (5656.85), 51.2 * 0.12165, 0.02) << fs;
        EXPECT_GT (lowered (16000.0), lowered (5656.85)) << fs;
        EXPECT_LT (lowered (16000.0), 267.3 * 0.12165) << fs;
    }
}
} // namespace
