#include "shared/engines/delay/ModDelayLine.h"

#include "shared/engines/parameters/SyncedTimeRange.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <tuple>

namespace
{
using namespace qel::fx;
using namespace kestrune::test;

struct Stereo
{
    std::vector<float> left, right;
};

Stereo run (ModDelayLine& line, const std::vector<float>& left, const std::vector<float>& right, int blockSize = 256)
{
    Stereo out{std::vector<float> (left.size()), std::vector<float> (left.size())};
    const int n = static_cast<int> (left.size());
    for (int start = 0; start < n; start += blockSize)
        line.process (left.data() + start, right.data() + start, out.left.data() + start, out.right.data() + start,
                      std::min (blockSize, n - start));
    return out;
}

ModDelayLine lineAt (double fs, float leftSeconds, float rightSeconds, float feedback = 0)
{
    ModDelayLine line;
    line.prepare (fs);
    line.setTimes (leftSeconds, rightSeconds);
    line.setFeedback (feedback);
    line.snapToTargets();
    return line;
}

/** Where an echo sits, to a fraction of a sample: the centroid of the output around a rough position. The cubic
    read reproduces straight lines, so the centroid of an impulse read at delay d is d. */
double echoPosition (const std::vector<float>& x, double around, int halfWidth = 8)
{
    double sum = 0, moment = 0;
    const int centre = static_cast<int> (std::lround (around));
    for (int i = std::max (centre - halfWidth, 0); i <= std::min (centre + halfWidth, int (x.size()) - 1); ++i)
    {
        sum += x[static_cast<size_t> (i)];
        moment += i * double (x[static_cast<size_t> (i)]);
    }
    return sum != 0 ? moment / sum : -1;
}

TEST (ModDelayLine, EchoesArriveAtTheSetTime)
{
    const auto synced = [] (int row, double bpm)
    {
        return delaySeconds (static_cast<float> (row) / 14.0f, true, bpm); // a time's row rises with its position
    };
    struct Case
    {
        const char* name;
        double fs;
        float leftSeconds, rightSeconds;
        double leftSamples, rightSamples;
    } cases[] = {
        {"whole samples", 48000, 0.25f, 0.5f, 12000, 24000},
        {"fractions of a sample", 44100, 0.0123f, 0.10001f, 542.43, 4410.441},
        {"shorter than 2 samples", 44100, 1e-6f, 0.0f, 2, 2},
        {"not a number", 48000, std::numeric_limits<float>::quiet_NaN(), 0.001f, 2, 48},
        {"longer than 6 s", 48000, 7.0f, 6.0f, 288000, 288000},
        {"1/8 and 1/4. at 120 BPM", 48000, synced (5, 120), synced (9, 120), 12000, 36000},
        {"1/16T at 140 BPM", 44100, synced (1, 140), synced (1, 140), 44100 * 60.0 / 140 / 6, 44100 * 60.0 / 140 / 6},
        {"unusable rate: 44100", 0, 0.5f, 0.25f, 22050, 11025},
        {"negative rate: 44100", -1, 0.5f, 0.25f, 22050, 11025},
    };

    for (const auto& c : cases)
    {
        auto line = lineAt (c.fs, c.leftSeconds, c.rightSeconds);
        const int n = static_cast<int> (std::max (c.leftSamples, c.rightSamples)) + 64;
        const auto out = run (line, impulse (n), impulse (n));
        EXPECT_NEAR (echoPosition (out.left, c.leftSamples), c.leftSamples, 0.05) << c.name;
        EXPECT_NEAR (echoPosition (out.right, c.rightSamples), c.rightSamples, 0.05) << c.name;
    }
}

TEST (ModDelayLine, FeedbackRoutesAndDecaysEachRepeat)
{
    // An impulse into the left input only; the size of each of the first four echoes on either side. Feedback 1
    // recirculates 0.86 (-1.31 dB a repeat). Wide and Ping Pong feed the mono sum (half the impulse); Wide delays
    // the right output by a further 18 ms, and Ping Pong crosses the feedback, so the echoes alternate.
    const double fs = 48000, d = 4800, wideOffset = 0.018 * fs;
    const double g = 0.86;
    struct Echo
    {
        double at, left, right;
    };
    struct Case
    {
        ModDelayLine::Mode mode;
        float feedback;
        std::vector<Echo> echoes;
    } cases[] = {
        {ModDelayLine::normal, 1.0f, {{d, 1, 0}, {2 * d, g, 0}, {3 * d, g * g, 0}, {4 * d, g * g * g, 0}}},
        {ModDelayLine::normal, 0.5f, {{d, 1, 0}, {2 * d, 0.43, 0}, {3 * d, 0.43 * 0.43, 0}}},
        {ModDelayLine::pingPong,
         1.0f,
         {{d, 0.5, 0}, {2 * d, 0, 0.5 * g}, {3 * d, 0.5 * g * g, 0}, {4 * d, 0, 0.5 * g * g * g}}},
    };

    for (const auto& c : cases)
    {
        auto line = lineAt (fs, 0.1f, 0.1f, c.feedback);
        line.setMode (c.mode);
        line.snapToTargets();
        const auto out = run (line, impulse (int (5 * d)), silence (int (5 * d)));
        for (const auto& e : c.echoes)
        {
            EXPECT_NEAR (out.left[size_t (e.at)], e.left, 1e-5) << "mode " << c.mode << " at " << e.at;
            EXPECT_NEAR (out.right[size_t (e.at)], e.right, 1e-5) << "mode " << c.mode << " at " << e.at;
        }
    }

    auto wide = lineAt (fs, 0.1f, 0.1f, 1.0f);
    wide.setMode (ModDelayLine::wide);
    wide.snapToTargets();
    const auto out = run (wide, impulse (int (3 * d)), silence (int (3 * d)));
    EXPECT_NEAR (out.left[size_t (d)], 0.5, 1e-5);
    EXPECT_NEAR (out.left[size_t (2 * d)], 0.5 * g, 1e-5);
    EXPECT_NEAR (echoPosition (out.right, d + wideOffset), d + wideOffset, 0.05);
    EXPECT_NEAR (out.right[size_t (d + wideOffset)], 0.5, 1e-5);
}

TEST (ModDelayLine, SaturationAndDuckingShapeTheRecirculatedEcho)
{
    // The heard echo is the input; the second echo is what the feedback path made of it. Saturation s passes
    // tanh(s x) / s; the ducker, hit by a single-sample transient, pulls it down to its floor of -4 dB (0.63).
    const double fs = 48000, d = 4800;
    struct Case
    {
        float saturation, ducking;
        double secondEcho;
    } cases[] = {
        {0, 0, 0.86},
        {5, 0, 0.86 * std::tanh (5.0) / 5},
        {1.5f, 0, 0.86 * std::tanh (1.5) / 1.5},
        {0, 0.5f, 0.86 * 0.63},
        {-2, std::numeric_limits<float>::quiet_NaN(), 0.86}, // not positive or not a number: off
    };
    for (const auto& c : cases)
    {
        auto line = lineAt (fs, 0.1f, 0.1f, 1.0f);
        line.setSaturation (c.saturation);
        line.setDucking (c.ducking);
        line.snapToTargets();
        const auto out = run (line, impulse (int (3 * d)), silence (int (3 * d)));
        EXPECT_NEAR (out.left[size_t (d)], 1.0, 1e-6);
        EXPECT_NEAR (out.left[size_t (2 * d)], c.secondEcho, 1e-4) << c.saturation << ", " << c.ducking;
    }
}

TEST (ModDelayLine, ALongGlideReachesItsTarget)
{
    // From 0.1 s to 6 s: the heard tap follows a 2.6 Hz glide (time constant 61 ms), so after 3 s it must sit on
    // 288000 samples to within the resolution of the ring's read position.
    const double fs = 48000;
    auto line = lineAt (fs, 0.1f, 0.1f);
    line.setTimes (6.0f, 6.0f);
    run (line, silence (int (3 * fs)), silence (int (3 * fs)));

    const int n = int (6 * fs) + 64;
    const auto out = run (line, impulse (n), impulse (n));
    EXPECT_NEAR (echoPosition (out.left, 6 * fs), 6 * fs, 0.05);
    EXPECT_NEAR (echoPosition (out.right, 6 * fs), 6 * fs, 0.05);
}

TEST (ModDelayLine, ATimeChangeGlidesTheHeardTapAndCrossfadesTheFedTap)
{
    // A steady sine through the line while the time jumps from 100 to 130 ms: the heard tap glides, so the
    // output never steps; with feedback, the recirculated echoes crossfade in 20 ms and stay bounded too.
    const double fs = 48000;
    const float hz = 500;
    auto line = lineAt (fs, 0.1f, 0.1f, 0.5f);
    const auto x = sine (hz, fs, int (fs), 0.25f);
    run (line, x, x);
    line.setTimes (0.13f, 0.13f);
    const auto next = sine (hz, fs, int (fs), 0.25f, 2 * std::numbers::pi * hz);
    const auto out = run (line, next, next);

    // The echoes sum to at most 0.25 / (1 - 0.43); a sine of that size moves at most this much a sample, and the
    // glide's pitch bend (a few per cent) adds little.
    const double largestNaturalStep = 2 * std::sin (std::numbers::pi * hz / fs) * 0.25 / (1 - 0.43);
    double largestStep = 0;
    for (size_t i = 1; i < out.left.size(); ++i)
        largestStep = std::max (largestStep, double (std::abs (out.left[i] - out.left[i - 1])));
    EXPECT_LT (largestStep, 1.1 * largestNaturalStep);
}

TEST (ModDelayLine, AModeChangeCrossfadesFromWhereItStands)
{
    // A left-only sine: Normal writes it into the left ring, Ping Pong half of it. Switching to Ping Pong and back
    // after 15 ms must blend on from the interrupted mix, so the echo of the written signal never jumps.
    const double fs = 48000;
    const float hz = 170; // the switch back falls near a peak of the sine, where a jump would show most
    auto line = lineAt (fs, 0.05f, 0.05f);
    const auto x = sine (hz, fs, int (0.3 * fs), 0.5f);
    const auto none = silence (int (0.3 * fs));

    Stereo out{std::vector<float> (x.size()), std::vector<float> (x.size())};
    const int switchAt = int (0.1 * fs), backAt = switchAt + int (0.015 * fs);
    for (int i = 0; i < int (x.size()); ++i)
    {
        if (i == switchAt)
            line.setMode (ModDelayLine::pingPong);
        if (i == backAt)
            line.setMode (ModDelayLine::normal);
        line.process (x.data() + i, none.data() + i, out.left.data() + i, out.right.data() + i, 1);
    }

    const double largestNaturalStep = 2 * std::sin (std::numbers::pi * hz / fs) * 0.5;
    double largestStep = 0;
    for (size_t i = 1; i < out.left.size(); ++i)
        largestStep = std::max (largestStep, double (std::abs (out.left[i] - out.left[i - 1])));
    EXPECT_LT (largestStep, 1.05 * largestNaturalStep);
    EXPECT_NEAR (peak (std::span<const float> (out.left).subspan (out.left.size() - 4800)), 0.5, 0.01);
}

TEST (ModDelayLine, DriftSwaysTheTimeBy3Point2Milliseconds)
{
    // Drift 1: the time swings by +-0.0032 fs samples (+-153.6 at 48 kHz) at 0.42 Hz on the left and 0.35 Hz on the
    // right. Impulses every 50 ms over 3 s trace the time; the peak-to-peak swing is twice the depth. The drift's
    // 6 kHz low-pass delays every echo alike, which the swing does not see.
    const double fs = 48000, d = 4800, depth = 0.0032 * fs;
    auto line = lineAt (fs, 0.1f, 0.1f);
    line.setDrift (1.0f);
    const int spacing = 2400, n = int (3.2 * fs);
    std::vector<float> pulses (size_t (n), 0.0f);
    for (int i = 0; i < n - int (d) - 400; i += spacing)
        pulses[size_t (i)] = 1.0f;
    const auto out = run (line, pulses, pulses);

    for (const auto* channel : {&out.left, &out.right})
    {
        double lowest = 1e9, highest = -1e9;
        for (int i = 0; i < n - int (d) - 400; i += spacing)
        {
            // Look for the echo where the swing may have put it, then take its centroid.
            const auto window =
                std::span<const float> (*channel).subspan (size_t (i + d - depth - 20), size_t (2 * depth + 40));
            int at = 0;
            for (size_t k = 0; k < window.size(); ++k)
                if (std::abs (window[k]) > std::abs (window[size_t (at)]))
                    at = int (k);
            const double delay = echoPosition (*channel, i + d - depth - 20 + at, 24) - i;
            lowest = std::min (lowest, delay);
            highest = std::max (highest, delay);
        }
        EXPECT_NEAR (highest - lowest, 2 * depth, 1.0);
    }
}

TEST (ModDelayLine, TheDriftLowPassEngagesOnlyBelowFortyPerCentOfTheRate)
{
    // Drift 0 leaves a 20 kHz corner, which is bypassed while 20 kHz is at least 0.4 fs; above 50 kHz it filters.
    // Expected gains of the one-pole y += c (x - y), c = 1 - exp(-2 pi 20000 / fs).
    const auto onePoleDb = [] (double hz, double fs)
    {
        const double c = 1 - std::exp (-2 * std::numbers::pi * 20000 / fs), w = 2 * std::numbers::pi * hz / fs;
        return toDb (c / std::abs (std::complex<double> (1.0) - (1 - c) * std::polar (1.0, -w)));
    };
    for (auto [fs, hz, expected] : {std::tuple{48000.0, 15000.0, 0.0}, std::tuple{44100.0, 18000.0, 0.0},
                                    std::tuple{96000.0, 20000.0, onePoleDb (20000, 96000)},
                                    std::tuple{192000.0, 10000.0, onePoleDb (10000, 192000)}})
    {
        auto line = lineAt (fs, 0.01f, 0.01f);
        const int n = int (0.01 * fs) + 4096;
        const auto out = run (line, impulse (n), impulse (n));
        const auto echo = std::span<const float> (out.left).subspan (size_t (0.01 * fs));
        EXPECT_NEAR (responseDbAt (echo, hz, fs), expected, 0.01) << fs;
    }
}

TEST (ModDelayLine, TailIsTheTimeToFallBy60Decibels)
{
    struct Case
    {
        float seconds, feedback;
        double tail;
    } cases[] = {
        {1.0f, 1.0f, 30},                                             // 46.8 s by the formula, capped
        {1.0f, 0.001f, 1.5},                                          // 0.00086 recirculated: none to speak of
        {2.0f, 0.0f, 3.0},                                            // 1.5 times the time
        {0.5f, 0.5f, 0.5 * (1 + std::log (0.001) / std::log (0.43))}, // 4.59 s
    };
    for (const auto& c : cases)
    {
        auto line = lineAt (48000, c.seconds, c.seconds / 2, c.feedback);
        EXPECT_NEAR (line.tailSeconds(), c.tail, 1e-3) << c.seconds << ", " << c.feedback;
    }
}

TEST (ModDelayLine, ABadInputIsSilenceButARunawayStartsTheLineAfresh)
{
    const double fs = 48000, d = 4800;
    auto line = lineAt (fs, 0.1f, 0.1f, 0.5f);
    auto x = impulse (int (3 * d));
    x[10] = std::numeric_limits<float>::quiet_NaN();
    x[11] = std::numeric_limits<float>::infinity();
    const auto out = run (line, x, x);
    EXPECT_TRUE (allFinite (out.left));
    EXPECT_NEAR (out.left[size_t (d)], 1.0, 1e-6); // the line kept its echo
    EXPECT_NEAR (out.left[size_t (2 * d)], 0.43, 1e-6);

    // An input of 100 is written past the guard: the rest of the block is silent and the rings start empty, so the
    // earlier impulse never returns.
    auto runaway = lineAt (fs, 0.1f, 0.1f, 0.5f);
    auto loud = impulse (int (2 * d));
    loud[100] = 100.0f;
    const auto guarded = run (runaway, loud, loud, int (2 * d));
    EXPECT_EQ (peak (guarded.left), 0.0);
    EXPECT_EQ (peak (guarded.right), 0.0);
    const auto after = run (runaway, silence (int (2 * d)), silence (int (2 * d)));
    EXPECT_EQ (peak (after.left), 0.0);
}

TEST (ModDelayLine, StaysFiniteAndAllocatesNothingAtEveryRateAndBlockSize)
{
    ModDelayLine unprepared; // silent until prepared
    std::vector<float> in (64, 0.5f), outL (64, 1.0f), outR (64, 1.0f);
    unprepared.process (in.data(), in.data(), outL.data(), outR.data(), 64);
    EXPECT_EQ (peak (outL) + peak (outR), 0.0);

    for (double fs : {8000.0, 44100.0, 96000.0, 192000.0})
        for (bool mono : {true, false})
            for (int blockSize : {1, 37, 512, 4096})
            {
                ModDelayLine line;
                line.prepare (fs);
                line.setTimes (0.03f, 0.047f);
                line.setFeedback (1.0f);
                line.setDrift (0.6f);
                line.setSaturation (2.5f);
                line.setDucking (0.25f);
                const int n = 16384;
                const auto left = noise (n, 0.5f, 1), right = mono ? left : noise (n, 0.5f, 2);
                std::vector<float> outLeft (static_cast<size_t> (n)), outRight (static_cast<size_t> (n));
                for (int start = 0, block = 0; start + blockSize <= n; start += blockSize, ++block)
                {
                    line.setMode (block % 3);
                    line.setTimes (block % 2 == 0 ? 0.03f : 0.05f, 0.047f);
                    EXPECT_NO_ALLOCATION (line.process (left.data() + start, right.data() + start,
                                                        outLeft.data() + start, outRight.data() + start, blockSize));
                }
                EXPECT_TRUE (allFinite (outLeft) && allFinite (outRight));
                EXPECT_LE (std::max (peak (outLeft), peak (outRight)), 64.0) << fs << " Hz, block " << blockSize;
                EXPECT_GT (rms (outLeft), 0.01) << fs << " Hz, block " << blockSize;
            }
}
} // namespace
