#include "shared/engines/modulation/LfoShape.h"
#include "shared/engines/modulation/TremoloEngine.h"
#include "tests/engines/modulation/ModulationMeasures.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace qel::fx;
using namespace kestrune::test;

namespace
{
constexpr TremoloSyncInfo freeRunning{};

/** Runs a constant 0.5 through both sides and returns the left gain per sample. */
std::vector<float> gainTrack (TremoloEngine& tremolo, int numSamples, int blockSize = 256)
{
    std::vector<float> left (size_t (numSamples), 0.5f), right = left;
    for (int offset = 0; offset < numSamples; offset += blockSize)
        tremolo.process (left.data() + offset, right.data() + offset, std::min (blockSize, numSamples - offset),
                         freeRunning);
    for (auto& v : left)
        v /= 0.5f;
    return left;
}
} // namespace

TEST (LfoShape, MorphPassesThroughTheFiveBaseShapesAndNeverJumps)
{
    for (int k = 0; k < 5; ++k)
    {
        EXPECT_FLOAT_EQ (lfoShape (k, 0.0f), 1.0f) << k;
        for (int i = 0; i < 1000; ++i)
        {
            const float p = float (i) / 1000.0f;
            ASSERT_FLOAT_EQ (lfoShapeMorph (p, 0.25f * float (k)), lfoShape (k, p)) << "shape " << k << " at " << p;
        }
    }
    // Base shapes: the triangle's bottom, the squares' levels, the pluck's floor 2 e^-5 - 1 just before it rises.
    EXPECT_FLOAT_EQ (lfoShape (2, 0.5f), -1.0f);
    EXPECT_FLOAT_EQ (lfoShape (4, 0.5f), -1.0f);
    EXPECT_NEAR (lfoShape (3, 0.25f), 0.0f, 1e-6f);
    EXPECT_NEAR (lfoShape (0, 0.9399f), 2.0f * std::exp (-5.0f) - 1.0f, 1e-3f);

    // A jump in the LFO would click. The steepest legal slope is the half-cosine rise of the pluck and the ramp,
    // π / 0.06 ≈ 52 per cycle.
    constexpr int steps = 20000;
    for (float shape = 0.0f; shape <= 1.0f; shape += 0.01f)
        for (int i = 0; i <= steps; ++i)
        {
            const double p = double (i) / steps;
            const float step = std::abs (lfoShapeMorph (p + 1.0 / steps, shape) - lfoShapeMorph (p, shape));
            ASSERT_LT (step, 53.0f / steps) << "shape " << shape << " at " << p;
        }
}

TEST (Tremolo, MakeupKeepsTheLevelAndTheGainSwingsByTheAmountAtTheRate)
{
    // Over a triangle h is spread evenly over 0..1, so tremoloMakeup keeps the RMS level of the signal. The gain
    // runs from makeup (LFO top) down to (1 - amount) × makeup (bottom), once per period. The 2.5 ms smoothing of
    // the LFO rounds the triangle's corners a little, so the extremes are not quite reached.
    constexpr double fs = 48000;
    for (float amount : {0.5f, 1.0f})
    {
        TremoloEngine tremolo;
        tremolo.amount = amount;
        tremolo.shape = 0.5f;
        tremolo.period = 0.5f;
        tremolo.prepare (fs);
        auto gain = gainTrack (tremolo, int (2 * fs));

        const float makeup = 1.0f / std::sqrt (amount * amount / 3.0f + (1.0f - amount));
        const auto [lowest, highest] = std::minmax_element (gain.begin() + 4800, gain.end());
        EXPECT_NEAR (*highest, makeup, 0.01f * makeup) << amount;
        EXPECT_NEAR (*lowest, (1.0f - amount) * makeup, 0.02f * makeup) << amount;

        const std::span<float> cycles (gain.data() + 24000, 48000);
        EXPECT_NEAR (rms (cycles), 1.0, 0.01) << amount;
        const double mean = std::accumulate (cycles.begin(), cycles.end(), 0.0) / double (cycles.size());
        for (auto& v : cycles)
            v -= float (mean);
        EXPECT_NEAR (dominantFrequency (cycles, fs, 0.5, 50), 2.0, 0.05) << amount;
    }
    EXPECT_FLOAT_EQ (tremoloMakeup (1.0f), std::sqrt (3.0f));
}

TEST (Tremolo, TubeAloneBendsTheSignalWithoutModulatingIt)
{
    // Amount 0: the output is x + tube × (DC-blocked tanh x - x); with tube 0 too it is the input itself.
    constexpr double fs = 48000;
    const auto tone = sine (2000, fs, 9600, 0.5f);
    for (float tube : {0.0f, 0.5f, 1.0f})
    {
        TremoloEngine tremolo;
        tremolo.tube = tube;
        tremolo.prepare (fs);
        auto left = tone, right = tone;
        tremolo.process (left.data(), right.data(), int (left.size()), freeRunning);
        if (tube == 0.0f)
        {
            EXPECT_EQ (left, tone);
        }
        const float expectedPeak = 0.5f + tube * (std::tanh (0.5f) - 0.5f);
        EXPECT_NEAR (peak (std::span<const float> (left.data() + 4800, 4800)), expectedPeak, 0.004f) << tube;
    }
}

TEST (Tremolo, LocksToTheHostBeatJumpingOnLocatesAndPullingOnDrift)
{
    // One cycle per 2 beats; 120 BPM at 48 kHz is 1/24000 beat per sample; blocks of 480 samples (0.02 beat).
    constexpr double fs = 48000, beatsPerSample = 1.0 / 24000;
    constexpr int block = 480;
    TremoloEngine tremolo;
    tremolo.amount = 1.0f;
    tremolo.period = 1.0f; // free rate: 1 Hz = 1/48000 cycle per sample
    tremolo.prepare (fs);
    std::vector<float> left (block), right (block);
    TremoloSyncInfo sync{true, true, 0.0, 0.5, beatsPerSample};
    const double increment = 1.0 / fs;

    auto runBlock = [&] (double ppq)
    {
        sync.ppqPosition = ppq;
        const double before = tremolo.getPhase();
        tremolo.process (left.data(), right.data(), block, sync);
        return before;
    };

    // Starting playback jumps to the position: 3.3 beats × 0.5 = 1.65 cycles.
    runBlock (3.3);
    EXPECT_NEAR (cycleDifference (tremolo.getPhase(), 0.65 + block * increment), 0, 1e-9);

    // A position 0.1 beat (0.05 cycle) off its prediction is drift: corrected by at most 0.006 cycle in a block.
    double position = 3.3 + block * beatsPerSample;
    const double expectedAfterPull = tremolo.getPhase() + 0.006 + block * increment;
    runBlock (position + 0.1);
    EXPECT_NEAR (cycleDifference (tremolo.getPhase(), expectedAfterPull), 0, 1e-9);

    // A locate beyond a quarter beat jumps again: 8.0 beats is phase 0.
    runBlock (8.0);
    EXPECT_NEAR (cycleDifference (tremolo.getPhase(), block * increment), 0, 1e-9);

    // Without sync the LFO runs free at its own rate.
    sync.synced = false;
    const double free = tremolo.getPhase();
    runBlock (20.0);
    EXPECT_NEAR (cycleDifference (tremolo.getPhase(), free + block * increment), 0, 1e-9);
}

TEST (Tremolo, AttackDucksTheModulationOnAHitAndBringsItBackOverTheAttackTime)
{
    // The LFO is parked at its bottom (phase 0.5 of the triangle), where the gain is (1 - a) × ((√3 - 1) a + 1) for
    // the attack gain a: 0 while the tremolo is fully on, 1 while it is ducked away.
    constexpr double fs = 48000;
    constexpr int n = int (2.6 * fs);
    TremoloEngine tremolo;
    tremolo.amount = 1.0f;
    tremolo.shape = 0.5f;
    tremolo.period = 1.0e4f;
    tremolo.attack = 2.0f;
    tremolo.prepare (fs);

    // A quiet 1 kHz carrier, faded in so slowly that it sets off no onset, and two drum-like hits 50 ms apart: the
    // second, much louder, would be an onset of its own, but it falls inside the 90 ms hold and must not restart
    // the recovery.
    auto input = sine (1000, fs, n, 0.02f);
    for (int i = 0; i < int (0.2 * fs); ++i)
        input[size_t (i)] *= float (i) / float (0.2 * fs);
    const int hit = int (0.5 * fs);
    for (auto [start, level] : {std::pair{hit, 0.2f}, std::pair{hit + int (0.05 * fs), 0.9f}})
    {
        auto burst = noise (int (0.1 * fs), level, uint32_t (start));
        for (size_t i = 0; i < burst.size(); ++i)
            input[size_t (start) + i] += burst[i] * float (std::exp (-double (i) / (0.01 * fs)));
    }
    auto left = input, right = input;
    const TremoloSyncInfo park{true, true, 0.5, 1.0, 0.0};
    tremolo.process (left.data(), right.data(), 1, park); // lock to phase 0.5
    tremolo.process (left.data() + 1, right.data() + 1, n - 1, freeRunning);

    auto gainNear = [&] (double seconds)
    {
        // The gain where the input is largest within half a millisecond (out / in is exact without the tube).
        const int centre = int (seconds * fs);
        int best = centre;
        for (int i = centre - 24; i <= centre + 24; ++i)
            if (std::abs (input[size_t (i)]) > std::abs (input[size_t (best)]))
                best = i;
        return left[size_t (best)] / input[size_t (best)];
    };
    auto expectedGain = [] (double a) { return (1.0 - a) * ((std::sqrt (3.0) - 1.0) * a + 1.0); };

    EXPECT_NEAR (gainNear (0.45), 0.0, 0.01);                         // before the hit, at the LFO's bottom
    EXPECT_NEAR (gainNear (0.5 + 0.017), 1.0, 0.01);                  // ducked within 15 ms of the hit
    EXPECT_NEAR (gainNear (0.5 + 1.0), expectedGain (0.4925), 0.008); // a = (1 - 0.015) / 2: no second onset
    EXPECT_NEAR (gainNear (0.5 + 1.65), expectedGain (0.8175), 0.008);
}

TEST (Tremolo, PrepareStartsTheRampsAtTheSettings)
{
    // Prepared with amount 1 already set, the very first samples are modulated fully, with no 20 ms ramp up.
    TremoloEngine tremolo;
    tremolo.amount = 1.0f;
    tremolo.shape = 0.5f;
    tremolo.period = 1.0f;
    tremolo.prepare (48000);
    const auto gain = gainTrack (tremolo, 16);
    EXPECT_NEAR (gain[0], std::sqrt (3.0f) * (1.0f - 0.5f), 0.01f); // smoothed LFO starts at 0: h = 0.5
}
