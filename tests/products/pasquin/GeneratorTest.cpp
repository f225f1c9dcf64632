/*
 * Runs the generators with fixed seeds and checks rules that must hold whatever numbers a seed
 * yields: value ranges, repeats over the lane length, untouched locks. The dice tests go through
 * diceAll, which builds settings from a song, rolls the phrase shape and then writes the lanes of
 * pattern 0 from one random stream. The mutation tests compare a pattern with a copy made
 * beforehand. Since settings are built from the song, a test edits scale, lengths and gate before
 * that step. The last test checks which styles, patterns and chains each edition allows.
 */
#include "plugins/kestrune-pasquin/Edition.h"
#include "plugins/kestrune-pasquin/generators/Dice.h"
#include "plugins/kestrune-pasquin/generators/Mutation.h"
#include "plugins/kestrune-pasquin/generators/ValueLanes.h"
#include "plugins/kestrune-pasquin/playback/PlaySettings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace qel::pasquin;

// The lanes share one random stream, so this order decides which numbers each lane gets, and
// changing it changes what a given seed produces. Notes come first because other lanes depend on
// them: a rest, for example, must end up with ratchet 1.
constexpr std::array<int, numLanes> diceLaneOrder{0, 4, 1, 2, 3, 5, 6, 7};

// Tests fill these by position, so {0.0f, 1.0f, 0.5f} means variation 0, density 1 and jitter 0.5,
// and {} takes the defaults. Reordering the fields would change the tests without a compile error.
struct Run
{
    float variation = 0.35f, density = 0.5f, jitter = 0.5f;
};

/** One dice of every lane of pattern 0, as the dice action runs it. */
void diceAll (Song& song, int style, std::uint32_t seed, Run run = {}, int onlyLane = -1)
{
    auto settings = makeGenerateSettings (song, styleTable[static_cast<std::size_t> (style)], run.variation,
                                          run.density, run.jitter);
    // Set before the phrase shape is rolled, so that both the roll and the lane generators see
    // whether a lane is diced alone.
    settings.singleLane = onlyLane >= 0;
    RandomStream stream (seed);
    // Rolled once per dice, ahead of the lane loop and also for a single lane, because it draws
    // from the same stream and all lanes of one dice share these settings.
    rollPhraseShape (settings, stream);
    auto& p = song.patterns[0];
    for (int lane : diceLaneOrder)
    {
        // A skipped lane draws nothing from the stream. A lane diced alone therefore starts right
        // after the phrase shape and can differ from the same lane in a full dice with the same
        // seed.
        if (onlyLane >= 0 && lane != onlyLane)
            continue;
        if (lane == notesLane)
            diceRhythm (settings, p, stream);
        else
            diceLane (settings, p, lane, stream);
    }
}

// Counts only the first length steps, because the steps after them hold repeats of the lane. The
// length must not exceed numSteps, or the end iterator would lie outside the array.
int notesWithin (const Pattern& p, int length)
{
    return static_cast<int> (std::count (p.on.begin(), p.on.begin() + length, true));
}

TEST (RandomStream, IsMulberry32)
{
    // The reference generator's first two values from seed 1.
    RandomStream stream (1);
    EXPECT_FLOAT_EQ (stream.draw(), 0.6270739405881613f);
    EXPECT_FLOAT_EQ (stream.draw(), 0.002735721180215478f);
    // A 32-bit value close to 2^32 rounds up to exactly 1 when turned into a float, so the upper
    // bound needs checking over many draws. With a draw of 1, scaling to n choices would give the
    // index n, one past the last.
    for (int k = 0; k < 100000; ++k)
    {
        const float d = stream.draw();
        ASSERT_TRUE (d >= 0.0f && d < 1.0f);
    }
}

// Scale, variation and jitter are derived from the seed with the divisors 2, 3 and 5. Their
// combinations repeat after 30 seeds, so 40 seeds meet each of the 30 at least once per style.
TEST (Dice, EveryStyleWritesDegreesOfTheScaleAndValuesWithinTheirLanes)
{
    for (int style = 0; style < numStyles; ++style)
        for (std::uint32_t seed = 1; seed <= 40; ++seed)
        {
            SCOPED_TRACE (testing::Message() << styleTable[static_cast<std::size_t> (style)].name << ", seed " << seed);
            Song song = defaultSong();
            // Odd seeds keep the seven-note default scale, so the octave of the root is degree 7
            // there and degree 5 here.
            if (seed % 2 == 0)
                song.inScale = {true, false, false, true, false, true, false, true, false, false, true, false}; // 5
            const int n = scaleSize (song.inScale);
            // Gives 0, 0.25, 0.5, 0.75 or 1. Seeds divisible by 5 give exactly 0, which the exact
            // comparison further down relies on.
            const float jitter = static_cast<float> (seed % 5) * 0.25f;
            diceAll (song, style, seed, {static_cast<float> (seed % 3) * 0.5f, 0.5f, jitter});

            const auto& p = song.patterns[0];
            ASSERT_GE (notesWithin (p, 16), 1);
            for (std::size_t j = 0; j < numSteps; ++j)
            {
                // The bound includes n itself, because degree n is the root one octave up. Rests
                // are checked too, since a step keeps a degree even when it is off.
                ASSERT_LE (p.degree[j], n) << "step " << j;
                ASSERT_TRUE (p.octave[j] >= -2 && p.octave[j] <= 2);
                ASSERT_TRUE (p.ratchet[j] >= 1 && p.ratchet[j] <= 4);
                for (int lane : {velocityLane, lengthLane, chanceLane, cc1Lane, cc2Lane})
                {
                    // Only the five lanes stored as floats from 0 to 1 go through unitLane; octave
                    // and ratchet are small integers with their own ranges, checked above.
                    const float v = (*p.unitLane (lane))[j];
                    ASSERT_TRUE (v >= 0.0f && v <= 1.0f) << "lane " << lane << " step " << j;
                }
            }
            if (jitter == 0.0f)
            {
                // Degree 0 and degree n both leave remainder 0, so the root and its octave pass:
                // with seven notes, 0 and 7 do, while 3 fails.
                for (std::size_t j = 0; j < numSteps; ++j)
                    ASSERT_EQ (p.degree[j] % n, 0) << "left Jitter pulls every note onto a root";
            }
        }
}

// Length 1 is the case where both ends agree on one note, and length 10 does not divide into whole
// beats of four steps.
TEST (Dice, FillEndsGiveOneNoteOrEveryStepAtVariationZero)
{
    for (int style = 0; style < numStyles; ++style)
        for (int length : {1, 10, 16, 64})
            for (std::uint32_t seed : {3u, 17u})
            {
                SCOPED_TRACE (testing::Message()
                              << styleTable[static_cast<std::size_t> (style)].name << ", length " << length);
                Song emptyLine = defaultSong();
                emptyLine.patterns[0].lengths[0] = length;
                // Copied before the first dice, so both songs start from the same pattern with the
                // same lane length.
                Song fullLine = emptyLine;
                diceAll (emptyLine, style, seed, {0.0f, 0.0f, 0.5f}, notesLane);
                diceAll (fullLine, style, seed, {0.0f, 1.0f, 0.5f}, notesLane);
                EXPECT_EQ (notesWithin (emptyLine.patterns[0], length), 1);
                EXPECT_EQ (notesWithin (fullLine.patterns[0], length), length);
            }
}

TEST (Dice, EveryLaneRepeatsOverItsOwnLength)
{
    for (int style = 0; style < numStyles; ++style)
    {
        Song song = defaultSong();
        // The eight lengths all differ, so a lane repeated over a neighbour's length instead of
        // its own shows up. Lane 2 with length 5, for instance, must hold at step 63 what it holds
        // at step 3.
        song.patterns[0].lengths = {10, 16, 5, 7, 12, 3, 1, 9};
        diceAll (song, style, 99);
        const auto& p = song.patterns[0];
        for (int lane = 0; lane < numLanes; ++lane)
        {
            const int m = p.lengths[static_cast<std::size_t> (lane)];
            for (int j = m; j < numSteps; ++j)
            {
                // Folds the two values of a note step into one number so that one comparison
                // covers both: a note of degree 3 becomes 103, a rest of degree 3 stays 3. Degrees
                // stay far below 100, so the two cannot collide.
                const auto value = [&] (int k)
                {
                    return lane == notesLane
                               ? (p.on[static_cast<std::size_t> (k)] ? 100 : 0) + p.degree[static_cast<std::size_t> (k)]
                               : laneValue (p, lane, k);
                };
                ASSERT_EQ (value (j), value (j % m))
                    << styleTable[static_cast<std::size_t> (style)].name << ", lane " << lane << ", step " << j;
            }
        }
    }
}

/** Marks some steps of every lane as locked with values no generator writes. */
Pattern lockedPattern()
{
    Pattern p = defaultSong().patterns[0];
    // Steps 22 and 63 lie beyond the default 16-step lane. They would normally be overwritten with
    // copies of steps 6 and 15, so their locks also test that repeating a lane skips locked steps.
    for (int lane = 0; lane < numLanes; ++lane)
        for (int j : {0, 5, 22, 63})
            p.stepLocked[static_cast<std::size_t> (lane)][static_cast<std::size_t> (j)] = true;
    for (std::size_t j : {0u, 5u, 22u, 63u})
    {
        // Step 5 is locked as a rest and the others as notes, so a generator may neither add a
        // note nor remove one.
        p.on[j] = j != 5;
        p.degree[j] = 23;
        p.velocity[j] = 0.123f;
        p.length[j] = 0.987f;
        p.chance[j] = 0.321f;
        p.octave[j] = -2;
        p.ratchet[j] = 4;
        p.cc1[j] = 0.011f;
        p.cc2[j] = 0.999f;
    }
    // This lane is locked as a whole, so its steps without a lock of their own must keep 0.77 as
    // well.
    p.laneLocked[lengthLane] = true;
    p.length.fill (0.77f);
    return p;
}

// Compares the locked steps of each lane, and all steps of the length lane because lockedPattern
// locks it entirely. A failed ASSERT leaves only this helper, so the calling test goes on with its
// next stage.
void expectLocksKept (const Pattern& before, const Pattern& after)
{
    for (int lane = 0; lane < numLanes; ++lane)
        for (int j = 0; j < numSteps; ++j)
            if (before.stepLocked[static_cast<std::size_t> (lane)][static_cast<std::size_t> (j)] || lane == lengthLane)
            {
                // A note step consists of an on flag and a degree, and a lock has to hold both.
                if (lane == notesLane)
                {
                    ASSERT_EQ (after.on[static_cast<std::size_t> (j)], before.on[static_cast<std::size_t> (j)]) << j;
                    ASSERT_EQ (after.degree[static_cast<std::size_t> (j)], before.degree[static_cast<std::size_t> (j)]);
                }
                else
                    ASSERT_EQ (laneValue (after, lane, j), laneValue (before, lane, j))
                        << "lane " << lane << " step " << j;
            }
}

TEST (Locks, LockedStepsAndLanesSurviveDiceAndMutation)
{
    for (int style = 0; style < numStyles; ++style)
        for (std::uint32_t seed = 1; seed <= 10; ++seed)
        {
            SCOPED_TRACE (testing::Message() << styleTable[static_cast<std::size_t> (style)].name << ", seed " << seed);
            Song song = defaultSong();
            // mutateSong is given these flags, so all are set to let the CC lanes take part as
            // well.
            song.shown.fill (true);
            song.patterns[0] = lockedPattern();
            // One copy serves all three stages below, so damage done by an early stage cannot
            // become the new reference.
            const Pattern before = song.patterns[0];

            diceAll (song, style, seed, {1.0f, 0.7f, 0.9f});
            expectLocksKept (before, song.patterns[0]);
            // Dices each value lane alone, the locked length lane included, because a single-lane
            // run uses the singleLane setting. The notes lane alone is handled at the end of the
            // test.
            for (int lane = 1; lane < numLanes; ++lane)
                diceAll (song, style, seed + 100, {1.0f, 0.7f, 0.9f}, lane);
            expectLocksKept (before, song.patterns[0]);

            for (int k = 0; k < 5; ++k)
            {
                auto settings =
                    makeGenerateSettings (song, styleTable[static_cast<std::size_t> (style)], 1.0f, 0.5f, 0.9f);
                // Gives each of the five mutations its own stream: seed 1 uses 31 to 35, seed 2
                // uses 62 to 66, with no overlap.
                RandomStream stream (seed * 31 + static_cast<std::uint32_t> (k));
                StepArray<int> chosen{};
                (void)mutateSong (settings, song.patterns[0], stream, chosen, song.shown);
            }
            expectLocksKept (before, song.patterns[0]);
        }

    // A note lane whose steps are all locked, or which is locked as a lane, is not changed at all.
    for (bool wholeLane : {false, true})
    {
        Song song = defaultSong();
        if (wholeLane)
            song.patterns[0].laneLocked[notesLane] = true;
        else
            song.patterns[0].stepLocked[notesLane].fill (true);
        const auto before = song.patterns[0];
        diceAll (song, 0, 5, {}, notesLane);
        EXPECT_EQ (song.patterns[0].on, before.on);
        EXPECT_EQ (song.patterns[0].degree, before.degree);
    }
}

TEST (ValueLanes, EachRuleKeepsToWhatItPromises)
{
    for (std::uint32_t seed = 1; seed <= 30; ++seed)
    {
        SCOPED_TRACE (testing::Message() << "seed " << seed);

        // Acid velocities are accents of 1 or values about 0.66.
        Song acid = defaultSong();
        // Style 0 is Acid. The check covers the whole velocity lane, rests included.
        diceAll (acid, 0, seed);
        for (float v : acid.patterns[0].velocity)
            ASSERT_TRUE (v == 1.0f || (v >= 0.64f && v <= 0.68f)) << v;

        for (int style = 0; style < numStyles; ++style)
        {
            Song song = defaultSong();
            // Two bars of 16 steps, so the rules tied to the position in the bar are also tested
            // at step 16, the second downbeat.
            song.patterns[0].lengths.fill (32);
            song.shown.fill (true);
            diceAll (song, style, seed, {static_cast<float> (seed % 3) * 0.5f, 0.6f, 0.5f});
            const auto& p = song.patterns[0];
            int slidesInARow = 0;
            for (std::size_t j = 0; j < 32; ++j)
            {
                // The place within the bar: step 20 gives 4, which is a beat, and step 16 gives 0,
                // which is a downbeat.
                const auto position = j % 16;
                if (! p.on[j] || position % 4 == 0)
                {
                    ASSERT_EQ (p.ratchet[j], 1) << "rests and beats never ratchet, step " << j;
                    ASSERT_EQ (p.chance[j], 1.0f) << "rests and beats always play, step " << j;
                }
                if (position == 0)
                {
                    ASSERT_EQ (p.octave[j], 0) << "no octave jump on the downbeat, step " << j;
                }
                ASSERT_TRUE (p.cc2[j] >= 0.15f && p.cc2[j] <= 0.85f);
                // A slide is a note whose length is exactly 1. A rest or a shorter note ends the
                // row, so four long notes one after another would fail, while three followed by a
                // short one pass.
                slidesInARow = (p.on[j] && p.length[j] == 1.0f) ? slidesInARow + 1 : 0;
                ASSERT_LE (slidesInARow, 3) << "step " << j;
            }
        }

        // With the chance gate, the chance lane holds only 0 and 1, diced alone or with the others.
        for (int onlyLane : {-1, static_cast<int> (chanceLane)})
        {
            Song gated = defaultSong();
            // Has to be set before diceAll, which builds its settings from the song.
            gated.chanceGate = true;
            diceAll (gated, 2, seed, {1.0f, 0.8f, 0.5f}, onlyLane);
            for (float c : gated.patterns[0].chance)
                ASSERT_TRUE (c == 0.0f || c == 1.0f) << c;
        }

        // A lane of length 1 holds one value everywhere.
        Song single = defaultSong();
        single.patterns[0].lengths[velocityLane] = 1;
        diceAll (single, 3, seed, {}, velocityLane);
        for (float v : single.patterns[0].velocity)
            ASSERT_EQ (v, single.patterns[0].velocity[0]);
    }

    // The cc2 walk closes its loop: the last of its 16 values is bent four fifths of the way back to the first, so
    // it ends within 0.2 x 0.7 of it.
    for (std::uint32_t seed = 1; seed <= 30; ++seed)
    {
        // The cc2 lane is 16 steps long by default, so step 0 follows step 15 when it loops.
        // Values span 0.15 to 0.85, hence the 0.7: a last value of 0.85 against a first of 0.15 is
        // bent to 0.29, which is 0.14 away. The extra 1e-6 absorbs float rounding.
        Song walk = defaultSong();
        diceAll (walk, 0, seed, {}, cc2Lane);
        const auto& cc2 = walk.patterns[0].cc2;
        EXPECT_LE (std::abs (cc2[15] - cc2[0]), 0.14f + 1e-6f) << "seed " << seed;
    }

    // CC 1 as a ramp from 0.15 to 0.9 over the lane, give or take the small offset.
    Song ramp = defaultSong();
    auto settings = makeGenerateSettings (ramp, styleTable[4], 1.0f, 0.5f, 0.5f);
    // Chosen by hand. rollPhraseShape is not called here, so nothing rolls another shape before
    // valueForStep reads the settings.
    settings.ccShape = 2;
    RandomStream stream (11);
    EXPECT_NEAR (valueForStep (settings, ramp.patterns[0], cc1Lane, 0, 16, stream), 0.15f, 0.02f + 1e-6f);
    // The top is due on step 15, the last of 16. Dividing by 16 instead of 15 would give 0.15 +
    // 0.75 x 15/16 = 0.853, which is outside the tolerance.
    EXPECT_NEAR (valueForStep (settings, ramp.patterns[0], cc1Lane, 15, 16, stream), 0.9f, 0.02f + 1e-6f);
}

TEST (Mutation, ChangesAFewNotesInPlaceAndKeepsRestsAndNotes)
{
    for (std::uint32_t seed = 1; seed <= 30; ++seed)
        for (int style = 0; style < numStyles; ++style)
        {
            SCOPED_TRACE (testing::Message() << styleTable[static_cast<std::size_t> (style)].name << ", seed " << seed);
            Song song = defaultSong();
            song.patterns[0].on.fill (true); // 16 notes in a 16-step lane
            // Shorter than the notes lane, so that a change made at a note step has to be mapped
            // into the CC lane: step 6 of the notes falls on step 2 here.
            song.patterns[0].lengths[cc1Lane] = 4;
            song.shown.fill (true);
            // The offset keeps the dice from using the same random numbers as the mutation, which
            // starts its stream from the plain seed.
            diceAll (song, style, seed + 1000, {0.5f, 1.0f, 0.5f}, notesLane);
            const auto before = song.patterns[0];

            for (float variation : {0.0f, 1.0f})
            {
                // A fresh copy for each variation, so the second run does not build on the first.
                Song mutated = song;
                auto settings =
                    makeGenerateSettings (mutated, styleTable[static_cast<std::size_t> (style)], variation, 0.5f, 0.5f);
                RandomStream stream (seed);
                StepArray<int> chosen{};
                // Only the first count entries of chosen are meaningful. The rest stay 0, which is
                // also a valid step, so a search has to stop at count.
                const int count = mutateSong (settings, mutated.patterns[0], stream, chosen, mutated.shown);
                const int playable = notesWithin (before, 16);
                // The result is capped by the number of notes: at variation 1 a lane with five
                // notes would give 5 and not 8.
                EXPECT_EQ (count, variation == 0.0f ? 1 : std::min (8, playable)); // round(7 x 1 + 1)

                const auto& after = mutated.patterns[0];
                EXPECT_EQ (after.on, before.on) << "notes stay notes and rests stay rests";
                for (int j = 0; j < numSteps; ++j)
                {
                    // Chosen steps lie within the 16-step lane, so a later step is looked up by
                    // its place in it: step 21 may change only if step 5 was chosen.
                    const bool wasChosen =
                        std::find (chosen.begin(), chosen.begin() + count, j % 16) != chosen.begin() + count;
                    if (! wasChosen)
                    {
                        ASSERT_EQ (after.degree[static_cast<std::size_t> (j)],
                                   before.degree[static_cast<std::size_t> (j)])
                            << "step " << j;
                    }
                    ASSERT_EQ (after.degree[static_cast<std::size_t> (j)],
                               after.degree[static_cast<std::size_t> (j % 16)])
                        << "changes repeat over the lane, step " << j;
                    const int s = j % 4; // the CC 1 lane is 4 steps long
                    ASSERT_EQ (after.cc1[static_cast<std::size_t> (j)], after.cc1[static_cast<std::size_t> (s)]);
                }
            }
        }

    // Nothing to mutate: no notes, or all of them locked.
    Song silent = defaultSong();
    silent.patterns[0].on.fill (false);
    Song allLocked = defaultSong();
    for (auto& locked : allLocked.patterns[0].stepLocked[notesLane])
        locked = true;
    for (Song* song : {&silent, &allLocked})
    {
        // The comparison takes in the pattern and not just its notes, because value lanes must
        // stay as they are too when no note can be chosen.
        const auto text = song->patterns[0];
        auto settings = makeGenerateSettings (*song, styleTable[0], 1.0f, 0.5f, 0.5f);
        RandomStream stream (4);
        StepArray<int> chosen{};
        EXPECT_EQ (mutateSong (settings, song->patterns[0], stream, chosen, song->shown), 0);
        EXPECT_TRUE (patternsMatch (song->patterns[0], text));
    }
}

TEST (Mutation, CcLanesMoveOnlyByASmoothedNeighbourAverage)
{
    // A lane alternating 0.2 and 0.8: every neighbour average is the other value, so a changed step moves to within
    // 0.125 of it. At Variation 0 one step changes and the lane takes part in a quarter of the runs.
    int changed = 0;
    for (std::uint32_t seed = 1; seed <= 60; ++seed)
    {
        Song song = defaultSong();
        // With a note on each step, any step can be the one chosen.
        song.patterns[0].on.fill (true);
        song.shown.fill (true);
        // The lane length 16 is even, so the alternation also holds across the loop: step 15 has
        // 0.8 and its neighbour step 0 has 0.2.
        for (std::size_t j = 0; j < numSteps; ++j)
            song.patterns[0].cc2[j] = j % 2 == 0 ? 0.2f : 0.8f;
        const auto before = song.patterns[0].cc2;
        auto settings = makeGenerateSettings (song, styleTable[1], 0.0f, 0.5f, 0.5f);
        RandomStream stream (seed);
        StepArray<int> chosen{};
        ASSERT_EQ (mutateSong (settings, song.patterns[0], stream, chosen, song.shown), 1);
        const auto s = static_cast<std::size_t> (chosen[0]);
        if (song.patterns[0].cc2[s] == before[s])
            continue;
        ++changed;
        // Adding 15 and taking the remainder steps back by one without going below zero in an
        // unsigned index. For step 0 the neighbours are 15 and 1, both 0.8, so its 0.2 has to land
        // between 0.675 and 0.925.
        const float average = (before[(s + 15) % 16] + before[(s + 1) % 16]) * 0.5f;
        EXPECT_LE (std::abs (song.patterns[0].cc2[s] - average), 0.125f + 1e-6f) << "seed " << seed;
        EXPECT_EQ (song.patterns[0].cc2[s + 16], song.patterns[0].cc2[s]) << "repeated over the lane";
    }
    // A quarter of 60 runs is about 15, so more than 5 leaves a wide margin. The seeds are fixed,
    // so the result does not vary from run to run.
    EXPECT_GT (changed, 5);
}

TEST (Edition, TheFreeEditionGeneratesOnlyAcidAndArp)
{
    for (int style = 0; style < numStyles; ++style)
    {
        EXPECT_EQ (offeredStyleIndex (static_cast<float> (style), fullEdition), style);
        // Style 4 is kept and any other index falls back to 0, so a stored setting for a style
        // that is not offered still gives a valid one.
        EXPECT_EQ (offeredStyleIndex (static_cast<float> (style), freeEdition), style == 4 ? 4 : 0);
    }
    // Rounding would make this 5, which the free edition turns into 0, so the result 4 shows that
    // the fraction is dropped first.
    EXPECT_EQ (offeredStyleIndex (4.7f, freeEdition), 4) << "truncated";
    EXPECT_EQ (offeredStyleIndex (9.0f, fullEdition), 5) << "clamped";
    EXPECT_STREQ (styleTable[static_cast<std::size_t> (offeredStyleIndex (2.0f, freeEdition))].name, "Acid");

    // The same parameters go through both editions. The free one falls back to pattern 0 and a
    // chain count of 0, which means no chain, while the full one keeps pattern 5 and a chain of 8.
    PlayParameters chained;
    chained.pattern = 5;
    chained.chain = 1;
    chained.chainEnd = 8;
    EXPECT_EQ (makePlaySettings (chained, freeEdition).pattern, 0);
    EXPECT_EQ (makePlaySettings (chained, freeEdition).chainCount, 0);
    EXPECT_EQ (makePlaySettings (chained, fullEdition).pattern, 5);
    EXPECT_EQ (makePlaySettings (chained, fullEdition).chainCount, 8);
}
} // namespace
