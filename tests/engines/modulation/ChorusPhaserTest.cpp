#include "shared/engines/dsp/AllpassTuning.h"
#include "shared/engines/modulation/ChorusEngine.h"
#include "shared/engines/modulation/PhaserEngine.h"
#include "tests/engines/modulation/ModulationMeasures.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>

using namespace qel::fx;
using namespace kestrune::test;

namespace
{
/** Index of the largest sample of x in from..to, refined by a parabola through its neighbours. */
double peakPosition (const std::vector<float>& x, int from, int to)
{
    int best = from;
    for (int i = from; i < to; ++i)
        if (x[size_t (i)] > x[size_t (best)])
            best = i;
    const double a = x[size_t (best - 1)], b = x[size_t (best)], c = x[size_t (best + 1)];
    const double denominator = a - 2 * b + c;
    return best + (denominator != 0 ? 0.5 * (a - c) / denominator : 0.0);
}
} // namespace

TEST (Chorus, AtDepthZeroEachSideIsTwoFixedTapsOfTheMonoSum)
{
    // 48 kHz: left taps at 9 and 14 ms (432 and 672 samples), right at 12.5 and 18 ms (600 and 864), each
    // 0.7071 high, smeared by the 9 kHz low-pass by a fraction of a sample.
    constexpr double fs = 48000;
    ChorusEngine chorus;
    chorus.depth = 0.0f;
    chorus.prepare (fs);
    const auto in = impulse (2048, 0);
    std::vector<float> left (2048), right (2048);
    chorus.process (in.data(), in.data(), left.data(), right.data(), 2048);

    EXPECT_NEAR (peakPosition (left, 400, 550), 432, 1.0);
    EXPECT_NEAR (peakPosition (left, 600, 750), 672, 1.0);
    EXPECT_NEAR (peakPosition (right, 550, 700), 600, 1.0);
    EXPECT_NEAR (peakPosition (right, 800, 950), 864, 1.0);
    EXPECT_NEAR (peak (std::span<const float> (left.data() + 400, 150)), 0.7071 * 0.69, 0.05); // × the 9 kHz one-pole

    // A 5 ms difference between the taps is 5 cycles at 1 kHz (they add to 2 × 0.7071) and half a cycle at 100 Hz.
    EXPECT_NEAR (responseDbAt (left, 1000, fs), toDb (2 * 0.7071), 0.3);
    EXPECT_LT (responseDbAt (left, 100, fs), -20.0);
}

TEST (Chorus, SweepsEachTapByTheDepthWithTheRightSideLeadingByThePhase)
{
    // Impulses every 50 ms read the four tap delays over two cycles of a 0.5 Hz sweep of ±2 ms (±96 samples);
    // the taps stay apart: left 336..528 and 576..768, right 504..696 and 768..960 samples.
    constexpr double fs = 48000, rate = 0.5;
    constexpr int spacing = 2400, count = 80;
    ChorusEngine chorus;
    chorus.rate = float (rate);
    chorus.depth = 2.0f;
    chorus.phase = 0.33f;
    chorus.prepare (fs);

    std::vector<float> in (size_t (spacing * count + 2000), 0.0f);
    for (int k = 0; k < count; ++k)
        in[size_t (k * spacing)] = 1.0f;
    std::vector<float> left (in.size()), right (in.size());
    chorus.process (in.data(), in.data(), left.data(), right.data(), int (in.size()));

    struct Tap
    {
        const std::vector<float>& side;
        int from, to;
        std::vector<double> delays;
    };
    std::array<Tap, 4> taps{Tap{left, 330, 540, {}}, Tap{left, 570, 775, {}}, Tap{right, 498, 702, {}},
                            Tap{right, 762, 966, {}}};
    std::vector<double> seconds;
    for (int k = 0; k < count; ++k)
    {
        const int start = k * spacing;
        seconds.push_back (start / fs);
        for (auto& tap : taps)
            tap.delays.push_back (peakPosition (tap.side, start + tap.from, start + tap.to) - start);
    }
    std::array<SineFit, 4> fits;
    for (size_t t = 0; t < 4; ++t)
        fits[t] = fitSine (seconds, taps[t].delays, rate);

    for (size_t t = 0; t < 4; ++t)
        EXPECT_NEAR (fits[t].amplitude, 96.0, 3.0) << t;
    EXPECT_NEAR (fits[0].mean, 432, 1.5);
    EXPECT_NEAR (fits[3].mean, 864, 1.5);
    const auto cycles = [] (const SineFit& f) { return f.phase / (2 * std::numbers::pi); };
    EXPECT_NEAR (cycleDifference (cycles (fits[1]), cycles (fits[0])), 0.35, 0.01); // the second voice
    EXPECT_NEAR (cycleDifference (cycles (fits[2]), cycles (fits[0])), 0.33, 0.01); // the right side's lead
    EXPECT_NEAR (cycleDifference (cycles (fits[3]), cycles (fits[1])), 0.33, 0.01);
}

// Through a stretch of silence the chorus leaves out the voices' reads, and the phaser its stages once they hold
// nothing, and both take them up again where the input returns: the samples must not depend on where the blocks are
// cut, and so on where the silence is noticed. The settings move shortly before the input returns, so that their
// glides run through silence and into the sound.
template <typename Engine, typename Settings>
void expectTheSameBitsWhereverTheBlocksAreCut (Settings&& set)
{
    constexpr double fs = 48000;
    const int burst = int (0.5 * fs), gap = int (2.0 * fs);
    std::array<std::vector<float>, 2> input{noise (burst, 0.5f, 1), noise (burst, 0.5f, 2)};
    for (std::size_t c = 0; c < 2; ++c)
    {
        input[c].resize (size_t (burst + gap), 0.0f);
        const auto again = noise (burst, 0.5f, uint32_t (3 + c));
        input[c].insert (input[c].end(), again.begin(), again.end());
    }
    const int length = int (input[0].size());
    const int changeAt = burst + gap - 500;

    const auto render = [&] (std::initializer_list<int> sizes)
    {
        const juce::ScopedNoDenormals noDenormals; // as the products run their engines
        Engine engine;
        set (engine, false);
        engine.prepare (fs);
        std::array<std::vector<float>, 2> output{std::vector<float> (size_t (length)),
                                                 std::vector<float> (size_t (length))};
        auto size = sizes.begin();
        for (int offset = 0; offset < length;)
        {
            if (offset == changeAt)
                set (engine, true);
            const int n = std::min ({*size, length - offset, offset < changeAt ? changeAt - offset : length});
            engine.process (input[0].data() + offset, input[1].data() + offset, output[0].data() + offset,
                            output[1].data() + offset, n);
            offset += n;
            if (++size == sizes.end())
                size = sizes.begin();
        }
        return output;
    };

    const auto whole = render ({128});
    for (const auto sizes : {std::initializer_list<int>{37}, {1, 64, 500, 13, 129, 7, 2048, 63}})
    {
        const auto cut = render (sizes);
        for (std::size_t c = 0; c < 2; ++c)
            for (std::size_t i = 0; i < size_t (length); ++i)
                ASSERT_EQ (std::bit_cast<uint32_t> (cut[c][i]), std::bit_cast<uint32_t> (whole[c][i]))
                    << "blocks of " << *sizes.begin() << "..., channel " << c << ", sample " << i;
    }
}

TEST (Chorus, GivesTheSameSamplesWhereverTheBlocksAreCutThroughSilence)
{
    expectTheSameBitsWhereverTheBlocksAreCut<ChorusEngine> (
        [] (ChorusEngine& chorus, bool later)
        {
            chorus.rate = later ? 2.5f : 0.6f;
            chorus.depth = later ? 4.0f : 2.25f;
            chorus.phase = later ? 0.3f : 0.2f;
        });
}

TEST (Phaser, GivesTheSameSamplesWhereverTheBlocksAreCutThroughSilence)
{
    expectTheSameBitsWhereverTheBlocksAreCut<PhaserEngine> (
        [] (PhaserEngine& phaser, bool later)
        {
            phaser.rate = later ? 2.0f : 0.35f;
            phaser.depth = later ? 0.3f : 0.75f;
        });
}

TEST (Phaser, AtDepthZeroNotchesAtTheRestingCorner)
{
    // Six all-pass stages at sqrt (250 × 1800) = 670.8 Hz turn the phase by 3 × 180 degrees there: mixed 50/50 with
    // the input, that is the middle notch. The feedback (0.62 of the high-passed output) lifts the notch bottom
    // to about -14 dB and the peaks, where the stages turn by 0 or 360 degrees (387 Hz, 1162 Hz), to about +5 dB.
    constexpr double fs = 48000;
    PhaserEngine phaser;
    phaser.depth = 0.0f;
    phaser.prepare (fs);
    const auto in = impulse (16384, 0);
    std::vector<float> left (in.size()), right (in.size());
    phaser.process (in.data(), nullptr, left.data(), right.data(), int (in.size()));

    double lowestDb = 1e9, lowestHz = 0;
    for (double hz = 500; hz <= 900; hz += 1)
        if (const double db = responseDbAt (left, hz, fs); db < lowestDb)
        {
            lowestDb = db;
            lowestHz = hz;
        }
    EXPECT_NEAR (lowestHz, 670.8, 25);
    EXPECT_LT (lowestDb, -10.0);
    EXPECT_GT (responseDbAt (left, 387, fs), 3.0);
    EXPECT_GT (responseDbAt (left, 1162, fs), 3.0);
    EXPECT_EQ (left, right); // at depth 0 the quarter-cycle offset of the LFOs does nothing
}

TEST (Phaser, TheNotchSweepsBetween250And1800HzWithTheSidesAQuarterCycleApart)
{
    // Rate 0.5 Hz, depth 1. The left LFO sin 2πφ is at its top at 0.5 s (corner and middle notch at 1800 Hz) and at
    // its bottom at 1.5 s (250 Hz); the right LFO cos 2πφ gets there half a second earlier.
    constexpr double fs = 48000;
    auto levelAt = [&] (double hz, double seconds, bool rightSide)
    {
        PhaserEngine phaser;
        phaser.rate = 0.5f;
        phaser.depth = 1.0f;
        phaser.prepare (fs);
        const auto tone = sine (hz, fs, int (2.2 * fs), 0.5f);
        std::vector<float> left (tone.size()), right (tone.size());
        phaser.process (tone.data(), nullptr, left.data(), right.data(), int (tone.size()));
        const auto& side = rightSide ? right : left;
        const int window = int (0.02 * fs);
        return toDb (rms (std::span<const float> (side.data() + int (seconds * fs) - window / 2, size_t (window))));
    };

    // At each extreme the corner is a notch, some 10 dB below the level half an octave either side of it.
    struct Extreme
    {
        double hz, seconds;
        bool rightSide;
    };
    for (auto [hz, seconds, rightSide] :
         {Extreme{1800, 0.5, false}, Extreme{250, 1.5, false}, Extreme{1800, 2.0, true}, Extreme{250, 1.0, true}})
    {
        const double atNotch = levelAt (hz, seconds, rightSide);
        EXPECT_LT (atNotch, levelAt (hz / 1.4, seconds, rightSide) - 7.0) << hz << " Hz at " << seconds << " s";
        EXPECT_LT (atNotch, levelAt (hz * 1.4, seconds, rightSide) - 7.0) << hz << " Hz at " << seconds << " s";
    }
    // With one input, the sides still differ: while the left notch is at 1800 Hz, the right corner rests mid-way.
    EXPECT_GT (levelAt (1800, 0.5, true), levelAt (1800, 0.5, false) + 4.0);
}

TEST (AllpassTuning, MatchesTheTangentFormWithinItsBoundFromZeroToNyquist)
{
    for (double fs : {8000.0, 48000.0, 192000.0})
    {
        double largest = 0;
        for (int i = 0; i <= 10000; ++i)
        {
            const double hz = 0.5 * fs * i / 10000;
            const double t = std::tan (std::numbers::pi * hz / fs);
            const double exact = i == 10000 ? 1.0 : (t - 1) / (t + 1);
            largest = std::max (largest, std::abs (allpassCoefficient (float (hz), float (fs)) - exact));
        }
        EXPECT_LT (largest, 4e-7) << fs;
    }
}
