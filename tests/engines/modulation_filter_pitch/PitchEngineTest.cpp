#include "shared/engines/modulation/PitchEngine.h"

#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace
{
using namespace qel::fx;
using namespace kestrune::test;

/** The engine holds its analysis ring inline and is not movable, so tests keep it on the heap. */
std::unique_ptr<PitchEngine> makeEngine (double fs, float low, float high, int wave = 0, double periodSamples = 48000,
                                         bool analyse = true)
{
    auto engine = std::make_unique<PitchEngine>();
    engine->low = low;
    engine->high = high;
    engine->wave = wave;
    engine->period = periodSamples;
    engine->pitchIsCurrent = analyse;
    engine->prepare (fs);
    return engine;
}

/** Runs a mono input through the engine in blocks of 128 and returns the left output. */
std::vector<float> run (PitchEngine& engine, const std::vector<float>& input, int block = 128)
{
    std::vector<float> left (input.size()), right (input.size());
    for (size_t start = 0; start < input.size(); start += size_t (block))
    {
        const int n = int (std::min (size_t (block), input.size() - start));
        engine.process (input.data() + start, input.data() + start, left.data() + start, right.data() + start, n);
    }
    return left;
}

std::span<const float> part (const std::vector<float>& x, double fromSeconds, double toSeconds, double fs)
{
    return std::span<const float> (x).subspan (size_t (fromSeconds * fs), size_t ((toSeconds - fromSeconds) * fs));
}

TEST (PitchEngine, ShiftsASineByTheSetInterval)
{
    // A steady shift moves a 440 Hz sine to 440 * 2^(s / 12); with the splices in step with the input's period, the
    // heads stay in phase and the original is gone.
    const double fs = 48000;
    const auto input = sine (440, fs, int (1.5 * fs), 0.5f);
    for (float semitones : {-24.0f, -12.0f, -7.0f, -0.5f, 5.0f, 12.0f})
    {
        const auto engineOwner = makeEngine (fs, semitones, semitones);
        auto& engine = *engineOwner;
        const auto out = run (engine, input);
        const auto settled = part (out, 0.5, 1.5, fs);
        const double expected = 440 * std::exp2 (semitones / 12.0);
        EXPECT_NEAR (dominantFrequency (settled, fs, 50, 4000) / expected, 1.0, 0.0005) << semitones << " st";
        EXPECT_LT (toDb (amplitudeAt (settled, 440, fs) / amplitudeAt (settled, expected, fs)), -60.0)
            << semitones << " st";
        EXPECT_NEAR (engine.currentSemitones(), semitones, 1e-6);
    }
}

TEST (PitchEngine, AnalysisFindsTheInputPeriodOnlyWhileTheEngineIsSelected)
{
    const double fs = 48000;
    const auto input = sine (220, fs, int (0.5 * fs), 0.5f);
    for (bool current : {false, true})
    {
        const auto engineOwner = makeEngine (fs, -12, -12, 0, 48000, current);
        auto& engine = *engineOwner;
        run (engine, input);
        if (current)
            EXPECT_NEAR (engine.detectedPeriod(), fs / 220, 0.01);
        else
            EXPECT_EQ (engine.detectedPeriod(), 0.0);
    }
}

TEST (PitchEngine, NoShiftFadesToTheDryInputWithin20ms)
{
    const double fs = 48000;
    const auto input = noise (int (fs), 0.5f);

    // Idle from the start: the dry input unchanged.
    const auto idleOwner = makeEngine (fs, 0, 0);
    auto& idle = *idleOwner;
    EXPECT_EQ (run (idle, input), input);

    // Shifting, then idle: a fade of 20 ms (plus up to one 32-sample update) and then the dry input exactly.
    const auto engineOwner = makeEngine (fs, -12, -12);
    auto& engine = *engineOwner;
    std::vector<float> head (input.begin(), input.begin() + 24000), tail (input.begin() + 24000, input.end());
    run (engine, head);
    engine.low = engine.high = 0;
    const auto out = run (engine, tail);
    size_t lastWet = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] != tail[i])
            lastWet = i;
    EXPECT_GT (lastWet, size_t (0.015 * fs));
    EXPECT_LE (lastWet, size_t (0.02 * fs) + 32);
}

TEST (PitchEngine, SquareWaveAlternatesBetweenLowAndHigh)
{
    // Low -12, high 0, a 1 s cycle: an octave down in the first half, the dry input in the second.
    const double fs = 48000;
    const auto input = sine (440, fs, int (2 * fs), 0.5f);
    const auto engineOwner = makeEngine (fs, -12, 0, 4, fs);
    auto& engine = *engineOwner;
    std::vector<float> semitones;
    std::vector<float> out (input.size()), right (input.size());
    for (size_t start = 0; start < input.size(); start += 32)
    {
        engine.process (input.data() + start, input.data() + start, out.data() + start, right.data() + start, 32);
        semitones.push_back (engine.currentSemitones());
    }

    const auto at = [&] (double seconds) { return semitones[size_t (seconds * fs / 32)]; };
    for (double t : {0.1, 0.45, 1.1, 1.45})
        EXPECT_EQ (at (t), -12.0f) << t;
    for (double t : {0.55, 0.95, 1.55, 1.95})
        EXPECT_EQ (at (t), 0.0f) << t;

    EXPECT_NEAR (dominantFrequency (part (out, 1.1, 1.45, fs), fs, 50, 4000), 220, 1);
    const auto dry = part (out, 1.6, 1.95, fs), original = part (input, 1.6, 1.95, fs);
    EXPECT_TRUE (std::equal (dry.begin(), dry.end(), original.begin()));
}

TEST (PitchEngine, SteppedWavesMoveInWholeSemitonesOnlyOverARangeOfOneOrMore)
{
    // "Stairs Up" climbs 0, 2, 3, 5, 7, 8, 10, 12 twelfths of the range in eight steps; "Arp Major" runs
    // 0, 4, 7, 12, 7, 4 twelfths in six.
    struct Case
    {
        int wave;
        float low, high;
        std::vector<float> expected; // the shift in each step
    } cases[] = {
        {18, 0, 0.5f, {0, 1 / 12.f, 1.5f / 12, 2.5f / 12, 3.5f / 12, 4 / 12.f, 5 / 12.f, 0.5f}},
        {18, 0, 12, {0, 2, 3, 5, 7, 8, 10, 12}},
        {15, -3, 4, {-3, -3 + 2, -3 + 4, 4, -3 + 4, -3 + 2}}, // 7 * 4 / 12 = 2.33 -> 2, 7 * 7 / 12 = 4.08 -> 4
        {15, 5, -7, {5, 5 - 4, 5 - 7, -7, 5 - 7, 5 - 4}},     // -12 * 4 / 12 = -4 exactly
    };
    const double fs = 48000;
    for (const auto& c : cases)
    {
        const int steps = int (c.expected.size());
        const double cycle = 32.0 * steps * 100; // each step lasts 100 updates
        const auto engineOwner = makeEngine (fs, c.low, c.high, c.wave, cycle);
        auto& engine = *engineOwner;
        std::vector<float> in (32, 0.0f), l (32), r (32);
        std::vector<float> seen;
        for (int update = 0; update < steps * 100; ++update)
        {
            engine.process (in.data(), in.data(), l.data(), r.data(), 32);
            seen.push_back (engine.currentSemitones());
        }
        for (int s = 0; s < steps; ++s)
            EXPECT_NEAR (seen[size_t (s * 100 + 50)], c.expected[size_t (s)], 1e-5)
                << "wave " << c.wave << " step " << s;
    }
}

/** Decaying noise hits every 250 ms after a quiet start. */
std::vector<float> drumLoop (double fs, double seconds)
{
    auto out = silence (int (seconds * fs));
    const auto hit = noise (int (0.08 * fs), 0.6f, 777);
    for (double start = 0.2; start + 0.1 < seconds; start += 0.25)
        for (size_t i = 0; i < hit.size(); ++i)
            out[size_t (start * fs) + i] = hit[i] * float (std::exp (-double (i) / (0.015 * fs)));
    return out;
}

TEST (PitchEngine, ShiftingDownEachHitForcesASpliceWithin2ms)
{
    // Without a forced splice a hit reaches the output only when a head's delay or crossfade comes round to it,
    // up to a window (10 ms) later. With one, the crossfade runs through a splice point within about 1 ms and the new
    // head reads from the hit's start.
    const double fs = 48000;
    const auto input = drumLoop (fs, 3.0);
    for (float semitones : {-12.0f, -5.0f})
    {
        const auto engineOwner = makeEngine (fs, semitones, semitones);
        auto& engine = *engineOwner;
        const auto out = run (engine, input, 64);
        double worstMs = 0;
        for (double start = 0.2; start + 0.1 < 3.0; start += 0.25)
        {
            const auto after = std::span<const float> (out).subspan (size_t (start * fs), size_t (0.05 * fs));
            worstMs = std::max (worstMs, firstAbove (after, 0.3f) * 1000 / fs);
        }
        EXPECT_LT (worstMs, 2.5) << semitones << " st";
    }
}

TEST (PitchEngine, ANonFiniteInputSampleLeavesTheShifterAndItsAnalysisRunning)
{
    const double fs = 48000;
    auto input = sine (220, fs, int (1.5 * fs), 0.5f);
    input[size_t (0.3 * fs)] = std::numeric_limits<float>::quiet_NaN();
    input[size_t (0.3 * fs) + 7] = std::numeric_limits<float>::infinity();

    const auto engineOwner = makeEngine (fs, -12, -12);
    auto& engine = *engineOwner;
    const auto out = run (engine, input);
    EXPECT_TRUE (allFinite (out));
    EXPECT_NEAR (dominantFrequency (part (out, 0.8, 1.5, fs), fs, 50, 4000), 110, 0.3);
    EXPECT_NEAR (engine.detectedPeriod(), fs / 220, 0.01);
}
} // namespace
