#include "shared/engines/reverb/ShimmerReverb.h"

#include "tests/engines/reverb/ReverbMeasures.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using namespace qel::fx;
using namespace kestrune::test;
using namespace kestrune::test::reverb;

constexpr double rate = 48000.0;

Stereo run (ShimmerReverb& reverb, const std::vector<float>& input, int blockSize = 128)
{
    return runStereo ([&] (const float* in, const float*, float* l, float* r, int n) { reverb.process (in, l, r, n); },
                      input, input, blockSize);
}

Stereo impulseResponse (float decay, float damping, double seconds)
{
    ShimmerReverb reverb;
    reverb.setDecay (decay);
    reverb.setDamping (damping);
    reverb.prepare (rate);
    return run (reverb, impulse (static_cast<int> (seconds * rate)));
}

// Without the shifted feedback each line falls by 60 dB in RT = 1.4 x decay of its own loop time (delay and two
// all-passes). At 2 kHz the loop filters take a little more per pass: (1 - blend) of the 5 kHz low-pass and
// (1 - highPassKeep) of the 450 Hz low-pass, whose magnitudes there (0.93 and 0.22) give 0.81 .. 0.82 of RT over the
// 16 lines, whatever the decay. So RT60 at 2 kHz = 0.815 x 1.4 x decay; 6 % is left for the band filter and the fit.
TEST (ShimmerReverb, DecayTimeAt2kHzFollowsTheDecaySetting)
{
    for (float decay : {4.0f, 7.0f, 10.0f})
    {
        const auto ir = impulseResponse (decay, 0.5f, decay * 3.0 + 1.0);
        EXPECT_NEAR (bandDecayTime (ir.left, 2000.0, rate), 0.815 * 1.4 * decay, 0.06 * 0.815 * 1.4 * decay)
            << "decay " << decay;
    }
}

// Damping sets the highs' decay factor 0.75 - 0.6 x damping and leaves the lows' (0.4) alone. At 8 kHz with damping 1
// the loop filter alone would give RT60 1.42 .. 1.58 s at decay 4 s; at 250 Hz 2.60 .. 2.64 s for every damping.
TEST (ShimmerReverb, DampingShortensTheHighsOnly)
{
    std::vector<double> highs, lows;
    for (float damping : {0.0f, 0.5f, 1.0f})
    {
        const auto ir = impulseResponse (4.0f, damping, 13.0);
        highs.push_back (bandDecayTime (ir.left, 8000.0, rate));
        lows.push_back (bandDecayTime (ir.left, 250.0, rate));
    }
    EXPECT_GT (highs[0], highs[1] * 1.1);
    EXPECT_GT (highs[1], highs[2] * 1.1);
    EXPECT_NEAR (highs[2], 1.5, 0.15);
    for (double low : lows)
        EXPECT_NEAR (low, 2.62, 0.13);
}

// The shifted tail returns on every round trip, so after a burst of 440 Hz ends the tail's strongest component is an
// octave away from it in the direction of the shift; without shift it stays at 440 Hz. The octave is set before
// prepare and the engine reset before prepare too: the shifters exist from construction.
TEST (ShimmerReverb, TailMovesByAnOctave)
{
    struct Row
    {
        int octave;
        double expectedHz;
    };
    for (const Row& row : {Row{-1, 220.0}, Row{0, 440.0}, Row{1, 880.0}})
    {
        ShimmerReverb reverb;
        reverb.setOctave (row.octave);
        reverb.setShimmerLevel (1.0f);
        reverb.setDecay (6.0f);
        reverb.reset();
        reverb.prepare (rate);

        auto input = sine (440.0, rate, static_cast<int> (0.3 * rate));
        input.resize (static_cast<size_t> (2.5 * rate), 0.0f);
        const auto out = run (reverb, input);
        const std::span<const float> tail (out.left.data() + static_cast<size_t> (1.5 * rate),
                                           static_cast<size_t> (rate));
        EXPECT_NEAR (dominantFrequency (tail, rate, 100.0, 5000.0), row.expectedHz, 0.015 * row.expectedHz)
            << "octave " << row.octave;
    }
}

// The two taps are orthogonal Hadamard rows, so the sides start uncorrelated; the width stage then makes
// L = M + 1.6 S and R = M - 1.6 S, whose correlation is (1 - 1.6^2) / (1 + 1.6^2) = -0.44.
TEST (ShimmerReverb, WidthSpreadsTheSidesAsDesigned)
{
    const auto ir = impulseResponse (6.0f, 0.5f, 3.0);
    EXPECT_NEAR (correlation (ir.left, ir.right, static_cast<size_t> (0.1 * rate), ir.left.size()), -0.438, 0.06);
}

// Switching a cut off glides it to its open end: for the high cut that is the input itself, never a corner falling
// towards 0 Hz. Over the 50 ms glide from 2 kHz to off, and back, the level of a steady wet signal never dips.
TEST (ShimmerReverb, HighCutGlidesOpenWhenSwitchedOffAndOn)
{
    ShimmerReverb reverb;
    reverb.setDecay (4.0f);
    reverb.setHighCut (2000.0f);
    reverb.prepare (rate);
    const auto input = noise (static_cast<int> (4.0 * rate), 0.3f);
    const auto blocks = [&] (size_t from, size_t to)
    {
        std::vector<float> l (to - from), r (to - from);
        reverb.process (input.data() + from, l.data(), r.data(), static_cast<int> (to - from));
        return l;
    };
    const auto second = [] (double s) { return static_cast<size_t> (s * rate); };

    blocks (0, second (2.0)); // the tail builds up
    const auto before = blocks (second (2.0), second (2.1));
    reverb.setHighCut (20000.0f);
    const auto opening = blocks (second (2.1), second (2.2));
    const auto open = blocks (second (2.2), second (3.0));
    reverb.setHighCut (2000.0f);
    const auto closing = blocks (second (3.0), second (3.1));

    const size_t window = second (0.01);
    const double cutLevel = rms (before);
    for (double level : windowedRms (opening, 0, opening.size(), window))
        EXPECT_GT (level, 0.6 * cutLevel);
    EXPECT_GT (rms (std::span (open).subspan (0, window * 10)), 1.2 * cutLevel); // the highs are back
    for (double level : windowedRms (closing, 0, closing.size(), window))
        EXPECT_GT (level, 0.6 * cutLevel);
}
} // namespace
