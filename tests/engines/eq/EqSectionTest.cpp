#include "shared/engines/eq/EqSection.h"

#include "tests/engines/eq/AnalogPrototype.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/BlockCuts.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace
{
using namespace qel::fx;
using namespace kestrune::test;

constexpr int firstBand = EqSection::firstAdvancedBand;

struct Setting
{
    int type;
    float hz;
    float gainDb;
    float q;
};

void request (EqBand& band, Setting s, bool on = true)
{
    band.type = s.type;
    band.frequency = s.hz;
    band.gain = s.gainDb;
    band.q = s.q;
    band.on = on;
}

void processMono (EqSection& eq, std::vector<float>& samples)
{
    float* channels[] = {samples.data()};
    eq.process (channels, 1, static_cast<int> (samples.size()));
}

std::vector<float> impulseResponse (EqSection& eq, int length)
{
    auto ir = impulse (length);
    processMono (eq, ir);
    return ir;
}

/** Amplitude of a steady sine in a window of the output, from its RMS. */
double sineAmplitude (const std::vector<float>& x, int start, int length)
{
    return rms (std::span<const float> (x).subspan (static_cast<size_t> (start), static_cast<size_t> (length))) *
           std::numbers::sqrt2;
}

TEST (EqSection, EveryBandTypeMatchesItsPrototype)
{
    // Frequency and Q as requested, and as the band runs them: 10 Hz .. 0.45 fs, Q 0.1..18, at most 6 for the cuts.
    struct Case
    {
        double fs;
        Setting requested;
        double hz, q;
    } cases[] = {
        {48000, {EqBand::bell, 1000, 9, 1}, 1000, 1},
        {48000, {EqBand::bell, 250, -12, 4}, 250, 4},
        {96000, {EqBand::lowShelf, 250, 12, 0.71f}, 250, 0.71f},
        {48000, {EqBand::highShelf, 4000, -10, 0.71f}, 4000, 0.71f},
        {48000, {EqBand::notch, 1000, 0, 2}, 1000, 2},
        {48000, {EqBand::lowCut12, 100, 0, 0.71f}, 100, 0.71f},
        {44100, {EqBand::highCut12, 5000, 0, 2}, 5000, 2},
        {48000, {EqBand::lowCut48, 1000, 0, 0.70710678f}, 1000, 0.70710678f},
        {192000, {EqBand::highCut48, 2000, 0, 2}, 2000, 2},
        {44100, {EqBand::bell, 20000, 12, 4}, 19845, 4},
        {44100, {EqBand::bell, 5, 12, 2}, 10, 2},
        {48000, {EqBand::bell, 1000, -6, 30}, 1000, 18},
        {48000, {EqBand::bell, 1000, 6, 0.01f}, 1000, 0.1},
        {48000, {EqBand::highCut12, 3000, 0, 10}, 3000, 6},
        {48000, {EqBand::lowCut48, 200, 0, 12}, 200, 6},
    };

    for (const auto& c : cases)
    {
        EqSection eq;
        request (eq.bands[firstBand], c.requested);
        eq.prepare (c.fs);
        const auto ir = impulseResponse (eq, 1 << 18);

        for (double ratio : {0.125, 0.25, 0.5, 0.7071, 0.9, 1.0, 1.1, 1.4142, 2.0, 4.0, 8.0})
        {
            const double probe = c.hz * ratio;
            if (probe < 5 || probe > 0.49 * c.fs)
                continue;
            const double expected = eqtest::prototypeDb (c.requested.type, c.hz, c.requested.gainDb, c.q, probe, c.fs);
            if (expected < -100)
                continue; // below what a float impulse response resolves
            EXPECT_NEAR (responseDbAt (ir, probe, c.fs), expected, 0.05 + 0.005 * std::abs (expected))
                << "type " << c.requested.type << " at " << c.requested.hz << " Hz, probe " << probe << " Hz, fs "
                << c.fs;
        }
    }
}

TEST (EqSection, HeadlineResponses)
{
    const double fs = 48000;
    const auto responseOf = [fs] (Setting s)
    {
        EqSection eq;
        request (eq.bands[firstBand], s);
        eq.prepare (fs);
        return impulseResponse (eq, 1 << 16);
    };

    // A bell reaches its gain at its centre; a shelf is half way there at its frequency.
    EXPECT_NEAR (responseDbAt (responseOf ({EqBand::bell, 1000, 7.5f, 1.5f}), 1000, fs), 7.5, 0.02);
    EXPECT_NEAR (responseDbAt (responseOf ({EqBand::lowShelf, 300, -12, 0.71f}), 300, fs), -6, 0.02);
    EXPECT_NEAR (responseDbAt (responseOf ({EqBand::highShelf, 3000, 10, 0.71f}), 3000, fs), 5, 0.02);

    // The steep cut falls 48 dB per octave below its corner, where it is 3 dB down.
    const auto cut = responseOf ({EqBand::lowCut48, 1000, 0, 0.70710678f});
    EXPECT_NEAR (responseDbAt (cut, 1000, fs), -3.01, 0.02);
    EXPECT_NEAR (responseDbAt (cut, 500, fs) - responseDbAt (cut, 250, fs), 48.2, 0.2);

    // The notch takes its centre out entirely.
    EXPECT_LT (responseDbAt (responseOf ({EqBand::notch, 1000, 0, 2}), 1000, fs), -60);
}

TEST (EqSection, FlatBellsAndShelvesDoNotRun)
{
    const double fs = 48000;
    const auto input = noise (4096);
    for (auto [type, gain, runs] : {std::tuple{EqBand::bell, 0.005f, false}, std::tuple{EqBand::bell, -0.01f, false},
                                    std::tuple{EqBand::lowShelf, 0.0f, false}, std::tuple{EqBand::bell, 0.02f, true},
                                    std::tuple{EqBand::notch, 0.0f, true}, std::tuple{EqBand::lowCut12, 0.0f, true}})
    {
        EqSection eq;
        eq.prepare (fs);
        request (eq.bands[firstBand], {type, 1000, gain, 1});
        auto output = input;
        processMono (eq, output);
        EXPECT_EQ (output != input, runs) << "type " << type << " gain " << gain;
        EXPECT_EQ (eq.bands[firstBand].wetAmount() > 0, runs);
    }
}

TEST (EqSection, SwitchingABandFadesItInAndOutOver15Milliseconds)
{
    // A bell of +12 dB at the frequency of the sine, where it has no phase shift: the output amplitude is
    // 1 + 3 m for the wet amount m, which ramps linearly over 15 ms (720 samples at 48 kHz).
    const double fs = 48000;
    const int fade = 720, window = 96;
    EqSection eq;
    eq.prepare (fs);
    request (eq.bands[firstBand], {EqBand::bell, 1000, 12, 1}, false);

    auto x = sine (1000, fs, 9600, 1.0f);
    std::vector<float> before (x.begin(), x.begin() + 4800), after (x.begin() + 4800, x.end());
    processMono (eq, before); // off: untouched
    EXPECT_NEAR (sineAmplitude (before, 4000, 480), 1.0, 1e-6);

    eq.bands[firstBand].on = true;
    processMono (eq, after);
    EXPECT_NEAR (sineAmplitude (after, fade / 2 - window / 2, window), 2.5, 0.1); // half way
    EXPECT_NEAR (sineAmplitude (after, fade + 480, 960), std::pow (10.0, 12.0 / 20), 0.01);

    // Off again: back to the dry sine after the same 15 ms.
    eq.bands[firstBand].on = false;
    auto off = sine (1000, fs, 4800, 1.0f, 2 * std::numbers::pi * 1000 * 9600 / fs);
    processMono (eq, off);
    EXPECT_NEAR (sineAmplitude (off, fade / 2 - window / 2, window), 2.5, 0.1);
    EXPECT_NEAR (sineAmplitude (off, fade + 480, 960), 1.0, 1e-6);
}

TEST (EqSection, ANewTypeFadesInOnceTheOldOneHasFadedOut)
{
    // A sounding +12 dB bell becomes a notch at the sine's frequency: the bell fades out over 15 ms (to the dry
    // amplitude 1), then the notch fades in over the next 15 ms (to nothing).
    const double fs = 48000;
    EqSection eq;
    request (eq.bands[firstBand], {EqBand::bell, 1000, 12, 1});
    eq.prepare (fs);

    auto settle = sine (1000, fs, 4800, 1.0f);
    processMono (eq, settle);
    auto x = sine (1000, fs, 4800, 1.0f, 2 * std::numbers::pi * 1000 * 4800 / fs);
    eq.bands[firstBand].type = EqBand::notch;
    processMono (eq, x);

    EXPECT_NEAR (sineAmplitude (x, 0, 48), std::pow (10.0, 12.0 / 20), 0.3);
    EXPECT_NEAR (sineAmplitude (x, 720 - 24, 48), 1.0, 0.1);
    EXPECT_EQ (eq.bands[firstBand].appliedType(), EqBand::notch);
    EXPECT_LT (toDb (sineAmplitude (x, 2400, 2400)), -40);
}

TEST (EqSection, ABandChangedWhileOffReturnsWithItsNewShape)
{
    const double fs = 48000;
    EqSection eq;
    request (eq.bands[firstBand], {EqBand::bell, 1000, 12, 2});
    eq.prepare (fs);

    auto block = noise (4800);
    eq.bands[firstBand].on = false;
    processMono (eq, block);
    eq.bands[firstBand].frequency = 4000;
    processMono (eq, block);

    eq.bands[firstBand].on = true;
    auto fadeIn = silence (4800);
    processMono (eq, fadeIn);
    const auto ir = impulseResponse (eq, 1 << 15);
    EXPECT_NEAR (responseDbAt (ir, 4000, fs), 12, 0.05);
    EXPECT_NEAR (responseDbAt (ir, 1000, fs), eqtest::prototypeDb (EqBand::bell, 4000, 12, 2, 1000, fs), 0.05);
}

TEST (EqSection, SettingChangesGlideWithoutSteps)
{
    // A bell at the sine's frequency jumps from -12 to +12 dB. The gain glides in log steps every 16 samples with a
    // 20 ms time constant, so 20 ms after the jump it stands at 12 - 24/e = +3.2 dB, and no sample on the way
    // changes more than the sine itself does from one sample to the next at the final level.
    const double fs = 48000;
    const float hz = 200;
    EqSection eq;
    request (eq.bands[firstBand], {EqBand::bell, hz, -12, 1});
    eq.prepare (fs);

    auto settle = sine (hz, fs, 9600, 0.25f);
    processMono (eq, settle);
    eq.bands[firstBand].gain = 12;
    auto x = sine (hz, fs, 14400, 0.25f, 2 * std::numbers::pi * hz * 9600 / fs);
    processMono (eq, x);

    EXPECT_NEAR (toDb (sineAmplitude (x, 960 - 120, 240) / 0.25), 12 - 24 / std::numbers::e, 1.0);
    EXPECT_NEAR (toDb (sineAmplitude (x, 12000, 2400) / 0.25), 12, 0.05);

    const double largestNaturalStep = 2 * std::sin (std::numbers::pi * hz / fs) * 0.25 * std::pow (10.0, 12.0 / 20);
    double largestStep = 0;
    for (size_t i = 1; i < x.size(); ++i)
        largestStep = std::max (largestStep, double (std::abs (x[i] - x[i - 1])));
    EXPECT_LT (largestStep, largestNaturalStep * 1.02);
}

TEST (EqSection, BeforePrepareEveryChangeAppliesAtOnce)
{
    EqSection fresh, prepared;
    for (auto* eq : {&fresh, &prepared})
        request (eq->bands[firstBand], {EqBand::lowShelf, 500, 9, 0.71f});
    prepared.prepare (44100); // prepared, then reset to the same settings at once

    const auto a = impulseResponse (fresh, 4096), b = impulseResponse (prepared, 4096);
    EXPECT_EQ (a, b);
}

TEST (EqSection, FiltersOnlyTheFirstTwoChannels)
{
    EqSection eq;
    request (eq.bands[firstBand], {EqBand::highCut12, 2000, 0, 0.71f});
    eq.prepare (48000);

    const auto input = noise (1000);
    std::vector<std::vector<float>> buffer (3, input);
    float* channels[] = {buffer[0].data(), buffer[1].data(), buffer[2].data()};
    eq.process (channels, 3, 1000);

    EXPECT_NE (buffer[0], input);
    EXPECT_EQ (buffer[1], buffer[0]); // the same filter with its own state
    EXPECT_EQ (buffer[2], input);

    EqSection mono;
    request (mono.bands[firstBand], {EqBand::highCut12, 2000, 0, 0.71f});
    mono.prepare (48000);
    auto single = input;
    processMono (mono, single);
    EXPECT_EQ (single, buffer[0]);
}

TEST (EqSection, ABadSampleOrSettingLeavesNoBandStuck)
{
    const double fs = 48000;
    const auto makeEq = [fs]
    {
        EqSection eq;
        request (eq.bands[firstBand], {EqBand::bell, 800, 9, 4});
        request (eq.bands[firstBand + 1], {EqBand::lowCut48, 60, 0, 0.71f});
        eq.prepare (fs);
        return eq;
    };

    // A sample that is not finite is filtered as 0.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        auto clean = noise (4000), dirty = clean;
        clean[100] = 0.0f;
        dirty[100] = bad;
        auto a = makeEq(), b = makeEq();
        processMono (a, clean);
        processMono (b, dirty);
        EXPECT_EQ (dirty, clean) << bad;
    }

    // A setting that is not a number is ignored; the band keeps its last shape.
    auto eq = makeEq(), reference = makeEq();
    eq.bands[firstBand].frequency = std::numeric_limits<float>::quiet_NaN();
    eq.bands[firstBand].gain = std::numeric_limits<float>::quiet_NaN();
    eq.bands[firstBand].q = std::numeric_limits<float>::quiet_NaN();
    auto x = noise (4000), y = x;
    processMono (eq, x);
    processMono (reference, y);
    EXPECT_EQ (x, y);
}

TEST (EqSection, UnusableSampleRatesFallBackTo44100)
{
    const auto responseAt = [] (double fs)
    {
        EqSection eq;
        request (eq.bands[firstBand], {EqBand::bell, 3000, 6, 2});
        eq.prepare (fs);
        return impulseResponse (eq, 2048);
    };
    const auto reference = responseAt (44100);
    for (double fs : {0.0, -48000.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ (responseAt (fs), reference) << fs;
}

TEST (EqSection, StaysFiniteAndAllocatesNothingAtEveryRateAndBlockSize)
{
    for (double fs : {8000.0, 44100.0, 96000.0, 192000.0})
        for (int channels : {1, 2})
            for (int blockSize : {1, 37, 512, 4096})
            {
                EqSection eq;
                const Setting bands[] = {
                    {EqBand::lowCut48, 30, 0, 0.71f}, {EqBand::lowShelf, 120, 6, 0.71f},
                    {EqBand::bell, 400, -9, 3},       {EqBand::bell, 1200, 12, 8},
                    {EqBand::notch, 2500, 0, 4},      {EqBand::highShelf, 6000, -6, 0.71f},
                    {EqBand::highCut12, 12000, 0, 6}, {EqBand::highCut48, 18000, 0, 4},
                };
                for (int i = 0; i < EqSection::numAdvancedBands; ++i)
                    request (eq.bands[static_cast<size_t> (firstBand + i)], bands[i]);
                eq.prepare (fs);

                std::vector<std::vector<float>> buffer (static_cast<size_t> (channels), noise (8192, 0.5f));
                std::vector<float*> pointers;
                for (auto& c : buffer)
                    pointers.push_back (c.data());

                for (int start = 0; start + blockSize <= 8192; start += blockSize)
                {
                    std::vector<float*> block;
                    for (auto* p : pointers)
                        block.push_back (p + start);
                    // Move a setting now and then, so that the glides and fades run too.
                    eq.bands[firstBand + 3].gain = (start / 1024) % 2 == 0 ? 12.0f : -12.0f;
                    eq.bands[firstBand + 4].on = (start / 2048) % 2 == 0;
                    EXPECT_NO_ALLOCATION (eq.process (block.data(), channels, blockSize));
                }
                for (const auto& c : buffer)
                {
                    EXPECT_TRUE (allFinite (c));
                    EXPECT_LT (peak (c), 16.0) << fs << " Hz, block " << blockSize;
                }
            }
}
// Bands whose filters have emptied leave silence alone; block cuts enter and leave that at different samples, so any
// sample that the skip got wrong, or any state it left other than running would, shows as a difference between them.
// The silence is long enough for the 80 Hz band's double-precision states to reach zero.
TEST (EqSection, ADecayedTailGivesTheSameBitsWhereverTheBlocksAreCut)
{
    const juce::ScopedNoDenormals noDenormals; // as the products run it
    constexpr double fs = 48000.0;
    const auto input = noiseSilenceNoise (fs, 0.5, 4.0, 7);
    std::vector<std::vector<float>> renders;
    for (const auto& cuts : blockCuts)
    {
        EqSection eq;
        constexpr float centresHz[] = {80, 200, 450, 1000, 2200, 4500, 8000, 14000};
        for (int i = 0; i < EqSection::numAdvancedBands; ++i)
            request (eq.bands[static_cast<size_t> (firstBand + i)],
                     {EqBand::bell, centresHz[i], i % 2 == 0 ? 4.5f : -3.0f, 1.2f});
        eq.prepare (fs);
        auto left = input, right = input;
        std::reverse (right.begin(), right.end());
        runInBlocks (left, right, cuts,
                     [&] (float* l, float* r, int n)
                     {
                         float* channels[] = {l, r};
                         eq.process (channels, 2, n);
                     });
        renders.push_back (std::move (left));
        renders.push_back (std::move (right));
    }
    for (std::size_t i = 2; i < renders.size(); ++i)
        EXPECT_EQ (firstBitDifference (renders[i], renders[i % 2]), -1) << "cuts " << i / 2 << ", channel " << i % 2;
}
} // namespace
