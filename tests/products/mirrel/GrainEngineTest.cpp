#include "plugins/kestrune-mirrel/grains/GrainEngine.h"

#include "plugins/kestrune-mirrel/grains/PitchTracker.h"
#include "tests/products/mirrel/GrainFixture.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <span>

namespace
{
using mirrel_test::plainSettings;
using mirrel_test::run;
using qel::mirrel::GrainEngine;
using qel::mirrel::GrainTransport;
using qel::mirrel::PitchTracker;

constexpr double fs = 48000.0;

TEST (PitchTracker, NamesThePitchClassOfASteadyTone)
{
    // 440 Hz is A (9), 261.63 Hz is C (0), 196 Hz is G (7); noise and silence have none.
    struct Case
    {
        std::vector<float> signal;
        int expected;
    };
    const int n = int (fs * 0.5);
    const std::vector<Case> cases{{kestrune::test::sine (440.0, fs, n), 9},
                                  {kestrune::test::sine (261.63, fs, n), 0},
                                  {kestrune::test::sine (196.0, fs, n), 7},
                                  {kestrune::test::noise (n), -1},
                                  {kestrune::test::silence (n), -1}};
    for (const auto& c : cases)
    {
        PitchTracker tracker;
        tracker.prepare (fs);
        int found = -1;
        for (float x : c.signal)
            found = tracker.push (x);
        EXPECT_EQ (found, c.expected);
    }
}

TEST (PitchTracker, AChangeOfClassNeedsTwoAgreeingAnalyses)
{
    PitchTracker tracker;
    tracker.prepare (fs);
    for (float x : kestrune::test::sine (440.0, fs, int (fs * 0.3)))
        tracker.push (x);
    ASSERT_EQ (tracker.current, 9);

    // Analyses run every 20 ms over the newest 1024 decimated samples (about 93 ms at 11025 Hz); after the switch
    // to C the class stays A until two analyses in a row have seen C.
    auto next = kestrune::test::sine (261.63, fs, int (fs * 0.3));
    int firstC = -1, firstCandidate = -1;
    for (size_t i = 0; i < next.size(); ++i)
    {
        tracker.push (next[i]);
        if (firstCandidate < 0 && tracker.candidate == 0)
            firstCandidate = int (i);
        if (firstC < 0 && tracker.current == 0)
            firstC = int (i);
    }
    ASSERT_GE (firstCandidate, 0);
    ASSERT_GE (firstC, 0);
    // The hop is trunc (0.02 x 12000) = 240 decimated samples of 4 input samples each: 960 samples.
    EXPECT_EQ (firstC - firstCandidate, 960);
}

struct LayerCase
{
    const char* name;
    float low, unison, high;
    double expectedHz;
};

TEST (GrainEngine, PitchLayersLandOnTheirOctaves)
{
    const std::vector<LayerCase> cases{{"unison", 0, 100, 0, 220.0},
                                       {"one octave up", 0, 0, 50, 440.0},
                                       {"two octaves up", 0, 0, 100 /* the part above 50 gives the second */, 0},
                                       {"one octave down", 50, 0, 0, 110.0}};
    for (const auto& c : cases)
    {
        GrainEngine engine;
        engine.prepare (fs);
        plainSettings (engine);
        // Long grains with a wide window: a sum of grains at random phases has a line as wide as one grain's.
        engine.sizeMs = 1000.0f;
        engine.rate = 20.0f;
        engine.shape = 0.0f;
        engine.pitchLow = c.low;
        engine.pitchUnison = c.unison;
        engine.pitchHigh = c.high;
        engine.updateShape();
        const auto out = run (engine, kestrune::test::sine (220.0, fs, int (fs * 3)), 256);
        const auto tail = std::span (out).subspan (size_t (fs));
        if (c.expectedHz > 0)
            EXPECT_NEAR (kestrune::test::dominantFrequency (tail, fs, 50, 2000), c.expectedHz, 1.0) << c.name;
        else
        {
            // High 100: half the grains one octave up, half two octaves up, none at unison.
            auto at = [&] (double hz) { return kestrune::test::amplitudeAt (tail, hz, fs); };
            for (double heard : {440.0, 880.0})
                for (double absent : {220.0, 660.0, 1320.0})
                    EXPECT_GT (at (heard), 5.0 * at (absent)) << heard << " against " << absent;
        }
    }
}

TEST (GrainEngine, ScaleMovesLandOnNotesOfTheScale)
{
    // A 220 Hz input is A. On A pentatonic major (A B C# E F#) a moved unison grain rises by 0, 2, 4 or 7 semitones;
    // every grain is moved at pitch mix 1.
    // Long grains with a wide Gaussian window keep each note's line narrower than the semitone between them.
    GrainEngine engine;
    engine.prepare (fs);
    plainSettings (engine);
    engine.sizeMs = 1000.0f;
    engine.rate = 20.0f;
    engine.shape = 0.0f;
    engine.pitchMix = 1.0f;
    engine.setScale (2, 9);
    engine.updateShape();
    const auto out = run (engine, kestrune::test::sine (220.0, fs, int (fs * 6)), 128);

    // The first grains start before the input has a pitch class and keep their pitch.
    std::set<int> semitones;
    for (auto k = engine.displayCounter() - 60; k != engine.displayCounter(); ++k)
        semitones.insert (int (std::lround (engine.displayRecord (k).octaves * 12.0f)));
    EXPECT_EQ (semitones, (std::set<int>{0, 2, 4, 7}));

    const auto tail = std::span (out).subspan (size_t (fs * 3));
    auto at = [&] (int semitone)
    { return kestrune::test::amplitudeAt (tail, 220.0 * std::pow (2.0, semitone / 12.0), fs); };
    for (int onScale : {0, 2, 4, 7})
        for (int offScale : {1, 3, 5, 6})
            EXPECT_GT (at (onScale), 4.0 * at (offScale)) << onScale << " against " << offScale;

    // A grain of the upper layer moved by +7 on "Chromatic" of root 2: 220 Hz x 2^(19 / 12).
    GrainEngine fifth;
    fifth.prepare (fs);
    plainSettings (fifth);
    fifth.pitchUnison = 0.0f;
    fifth.pitchHigh = 50.0f;
    fifth.pitchMix = 1.0f;
    fifth.rate = 60.0f;
    fifth.setScale (4, 0);
    fifth.updatePitchNormalisation();
    const auto start = fifth.displayCounter();
    run (fifth, kestrune::test::sine (220.0, fs, int (fs * 2)), 128);
    std::set<int> upper;
    for (auto k = start; k != fifth.displayCounter(); ++k)
        upper.insert (int (std::lround (fifth.displayRecord (k).octaves * 12.0f)));
    EXPECT_EQ (upper, (std::set<int>{12, 13, 14, 15, 16, 17, 18, 19}));
}

TEST (GrainEngine, SetScaleTakesRootsModuloTwelveAndClampsTheScale)
{
    // Root 13 is root 1, root -1 is 11, scale 7 is "Chromatic": compare the grains' pitches with those of the plain
    // arguments on the same input.
    auto pitches = [] (int scale, int root)
    {
        GrainEngine engine;
        engine.prepare (fs);
        plainSettings (engine);
        engine.pitchMix = 1.0f;
        engine.setScale (scale, root);
        engine.updatePitchNormalisation();
        run (engine, kestrune::test::sine (220.0, fs, int (fs * 1.5)), 128);
        std::vector<float> out;
        for (auto k = 0u; k != engine.displayCounter(); ++k)
            out.push_back (engine.displayRecord (k).octaves);
        return out;
    };
    EXPECT_EQ (pitches (0, 13), pitches (0, 1));
    EXPECT_EQ (pitches (0, -1), pitches (0, 11));
    EXPECT_EQ (pitches (7, 3), pitches (4, 3));
    EXPECT_NE (pitches (0, 1), pitches (0, 2));
}

TEST (GrainEngine, ARecordedSpawnDecidesTheSameGrainsAgain)
{
    // A phrase with onsets, low and high layers, vibrato and scatter: bursts and normal grains. (Scale moves read
    // the pitch classes, which a later onset may rewrite; a frozen loop keeps its own copy of them.)
    GrainEngine engine;
    engine.prepare (fs);
    engine.pitchLow = 40.0f;
    engine.pitchHigh = 40.0f;
    engine.randomMod = 0.5f;
    engine.chance = 0.8f;
    engine.rate = 30.0f;
    engine.setScale (0, 0);
    engine.updatePitchNormalisation();
    const auto input = kestrune::test::pluckedPhrase (fs, 3.0);

    struct Spawned
    {
        std::uint32_t spawn, firstDisplay, endDisplay;
    };
    std::vector<Spawned> spawned;
    std::vector<float> left = input, right = input;
    for (size_t i = 0; i < input.size(); ++i)
    {
        const auto spawns = engine.spawnCount(), displays = engine.displayCounter();
        engine.process (left.data() + i, right.data() + i, nullptr, 1, {});
        if (engine.spawnCount() != spawns && i > size_t (fs))
            spawned.push_back ({spawns, displays, engine.displayCounter()});
    }
    ASSERT_GT (spawned.size(), 10u);

    int grains = 0;
    for (const auto& s : spawned)
    {
        const auto record = engine.spawnRecord (s.spawn);
        const auto state = engine.randomState();
        const auto before = engine.displayCounter();
        engine.replaySpawn (record);
        EXPECT_EQ (engine.randomState(), state); // the running generator is left alone
        ASSERT_EQ (engine.displayCounter() - before, s.endDisplay - s.firstDisplay);
        for (std::uint32_t k = 0; k < s.endDisplay - s.firstDisplay; ++k, ++grains)
        {
            const auto& original = engine.displayRecord (s.firstDisplay + k);
            const auto& again = engine.displayRecord (before + k);
            EXPECT_EQ (again.octaves, original.octaves);
            EXPECT_EQ (again.pan, original.pan);
            EXPECT_EQ (again.seconds, original.seconds);
            EXPECT_EQ (again.scatter, original.scatter);
            EXPECT_EQ (again.reversed, original.reversed);
            // The level lift reads the envelope of the start block, which may still have been filling at the spawn.
            EXPECT_NEAR (again.gain, original.gain, 0.05f * original.gain);
        }
    }
    EXPECT_GT (grains, 10);
}

TEST (GrainEngine, TheBusFilterLowPassesTheGrainsAndOpensFullyAtTheTop)
{
    // The grain decisions do not depend on the filter, so the same input gives the same grains; the ratio of two
    // runs is the filter's response. At 0.5 the cutoff is 13000 x (20 / 13000)^0.5 = 510 Hz, four poles.
    auto level = [] (float filter, float resonance, double hz)
    {
        GrainEngine engine;
        engine.prepare (fs);
        plainSettings (engine);
        engine.setFilter (filter);
        engine.setResonance (resonance);
        const auto out = run (engine, kestrune::test::sine (hz, fs, int (fs * 2)), 256);
        return kestrune::test::rms (std::span (out).subspan (size_t (fs)));
    };
    for (double hz : {100.0, 5000.0})
        EXPECT_NEAR (kestrune::test::toDb (level (1.0f, 0.0f, hz) / level (0.999f, 0.0f, hz)), 0.0, 0.5) << hz;
    EXPECT_NEAR (kestrune::test::toDb (level (0.5f, 0.0f, 100.0) / level (1.0f, 0.0f, 100.0)), 0.0, 3.0);
    EXPECT_LT (kestrune::test::toDb (level (0.5f, 0.0f, 5000.0) / level (1.0f, 0.0f, 5000.0)), -40.0);
    // Resonance lifts the band at the cutoff.
    EXPECT_GT (level (0.5f, 0.9f, 510.0), 1.5 * level (0.5f, 0.0f, 510.0));
}

TEST (GrainEngine, TheTailCoversTheEchoesAndAFrozenLoop)
{
    GrainEngine engine;
    engine.prepare (fs);
    // max (onset window 3.5, 0.3 s / (1 - 0)) + 120 ms x 0.0052 + 0.5
    EXPECT_NEAR (engine.tailSeconds(), 3.5f + 0.624f + 0.5f, 1e-5f);
    engine.feedback = 0.92f; // 0.3 / 0.08 = 3.75 s of echoes
    run (engine, kestrune::test::silence (64), 64);
    EXPECT_NEAR (engine.tailSeconds(), 3.75f + 0.624f + 0.5f, 1e-5f);
    engine.setFreeze (true);
    EXPECT_EQ (engine.tailSeconds(), 30.0f);
}

TEST (GrainEngine, ChanceZeroStartsNoNormalGrain)
{
    GrainEngine engine;
    engine.prepare (fs);
    engine.chance = 0.0f;
    const auto out = run (engine, kestrune::test::noise (int (fs)), 512);
    EXPECT_EQ (engine.displayCounter(), 0u);
    EXPECT_EQ (kestrune::test::peak (out), 0.0);
}

TEST (GrainEngine, AFullBankRestartsTheVoiceFurthestThroughItsGrain)
{
    qel::mirrel::VoiceBank bank;
    for (int i = 0; i < qel::mirrel::VoiceBank::size; ++i)
    {
        auto& v = bank.voices[size_t (i)];
        v.active = true;
        v.length = 1000;
        v.age = 100 + i % 7;
    }
    bank.voices[40].age = 900; // 90 % through
    bank.voices[70].length = 2000;
    bank.voices[70].age = 1800; // also 90 %: the first one counts
    EXPECT_EQ (&bank.allocate(), &bank.voices[40]);
    bank.voices[12].active = false;
    EXPECT_EQ (&bank.allocate(), &bank.voices[12]);

    // 200 grains per second of one second each: the bank stays full and keeps playing.
    GrainEngine engine;
    engine.prepare (fs);
    engine.rate = 200.0f;
    engine.sizeMs = 1000.0f;
    engine.shapeFamily = 1;
    engine.updateShape();
    run (engine, kestrune::test::noise (int (fs * 1.5)), 256);
    EXPECT_EQ (engine.activeVoices(), 96);
}

TEST (GrainEngine, AGrainTakenOverIsHeardUpToTheSampleOfTheTakeOver)
{
    // With a full bank every new grain restarts a playing voice. Rendered a sample at a time, each take-over falls
    // between two calls; in longer blocks it falls inside one. What the old grain played up to there must be heard
    // either way, so the sound is the same at every block size, with and without feedback.
    const auto input = kestrune::test::noise (int (fs * 1.2), 0.5f);
    for (const float feedback : {0.0f, 0.5f})
    {
        const auto render = [&] (int block)
        {
            GrainEngine engine;
            engine.prepare (fs);
            engine.rate = 200.0f;
            engine.sizeMs = 1000.0f;
            engine.shapeFamily = 1;
            engine.feedback = feedback;
            engine.updateShape();
            auto out = run (engine, input, block);
            EXPECT_EQ (engine.activeVoices(), 96);
            return out;
        };
        const auto sampleBySample = render (1);
        for (const int block : {37, 64, 128})
        {
            SCOPED_TRACE (testing::Message() << "feedback " << feedback << ", blocks of " << block);
            const auto blocked = render (block);
            double difference = 0.0, level = 0.0;
            for (size_t i = 0; i < input.size(); ++i)
            {
                difference += std::pow (double (blocked[i]) - sampleBySample[i], 2.0);
                level += std::pow (double (sampleBySample[i]), 2.0);
            }
            ASSERT_GT (level, 0.0);
            EXPECT_LT (10.0 * std::log10 (difference / level + 1.0e-30), -100.0);
        }
    }
}

TEST (GrainEngine, FeedbackRecordsAtMostTheInputPlusTheSaturatedGrainSum)
{
    // The fed-back sample passes tanh, so the loop cannot run away even at the largest feedback.
    GrainEngine engine;
    engine.prepare (fs);
    engine.feedback = 0.92f;
    engine.rate = 60.0f;
    engine.updateShape();
    const auto out = run (engine, kestrune::test::noise (int (fs * 6), 0.5f), 512);
    EXPECT_TRUE (kestrune::test::allFinite (out));
    EXPECT_LT (kestrune::test::peak (std::span (out).subspan (size_t (fs * 5))), 8.0);
}

TEST (GrainEngine, StaysFiniteAtEveryRateAndBlockSizeAndDoesNotAllocate)
{
    int family = 0;
    for (double rate : {8000.0, 44100.0, 96000.0, 192000.0, 0.0})
        for (int block : {1, 77, 512, 4096})
        {
            GrainEngine engine;
            engine.prepare (rate);
            engine.shapeFamily = family++ % 4; // Triangle (band layers), Gaussian, Sinc, Spike in turn
            engine.pitchLow = 30.0f;
            engine.pitchHigh = 30.0f;
            engine.pitchMix = 0.5f;
            engine.feedback = 0.5f;
            engine.holdFactor = 3;
            engine.setResonance (0.8f);
            engine.setFilter (0.4f);
            engine.setFreeze (true);
            engine.updateShape();
            auto left = kestrune::test::pluckedPhrase (48000.0, 1.0);
            left[100] = std::numeric_limits<float>::quiet_NaN();
            auto right = left;
            std::vector<float> send (left.size());
            GrainTransport transport;
            transport.synced = transport.playing = transport.tempoValid = true;
            transport.beatsPerSample = 2.0 / std::max (rate, 44100.0);
            transport.grainsPerBeat = 4.0;
            transport.stretchBeats = 0.5;
            for (size_t start = 0; start < left.size(); start += size_t (block))
            {
                const int n = int (std::min (left.size() - start, size_t (block)));
                EXPECT_NO_ALLOCATION (
                    engine.process (left.data() + start, right.data() + start, send.data() + start, n, transport));
                transport.beat += n * transport.beatsPerSample;
            }
            EXPECT_TRUE (kestrune::test::allFinite (left)) << rate << " " << block;
            EXPECT_TRUE (kestrune::test::allFinite (send)) << rate << " " << block;
            EXPECT_LT (kestrune::test::peak (left), 16.0) << rate << " " << block;
            EXPECT_GT (kestrune::test::rms (right), 0.0) << rate << " " << block;
        }
}
} // namespace
