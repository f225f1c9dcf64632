/*
 * Checks the pitch waves and the pitch range's snapping, texts and slider travel against tables of
 * expected values. The wave tests call pitchWave with an index and a phase counted in cycles,
 * first at chosen points, then in a sweep for bounds and bad arguments. The range tests rest on
 * one set of legal shifts: pitchSnap is checked directly, and the texts and the travel must agree
 * with it.
 */
#include "shared/engines/modulation/PitchRange.h"
#include "shared/engines/modulation/PitchWaves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace qel::fx::modulation;

TEST (PitchWaves, TableValuesAtChosenPhases)
{
    // Phases such as 4.5 / 16 lie mid-step, clear of rounding at the edges, while 0.49 and 0.5 pin
    // the jump of wave 4 to its upper side. Wave 21 at 7.5 / 8 is halfway from 0.4 back to its
    // phase 0 value: 0.4 + 0.5 * (0.15 - 0.4) = 0.275.
    struct Case
    {
        int k;
        double phase, value;
    } cases[] = {
        {0, 0.25, 0.5},
        {0, 0.5, 1.0},
        {1, 0.25, 0.5},
        {1, 0.75, 0.5},
        {2, 0.3, 0.3},
        {3, 0.3, 0.7},
        {4, 0.49, 0.0},
        {4, 0.5, 1.0},
        {5, 0.2, 1.0},
        {5, 0.3, 0.0},
        {6, 0.125, 0.15625},
        {6, 0.7, 1.0},
        {7, 0.375, 0.15625},
        {8, 0.1, 0.5},
        {8, 0.6, 0.5},
        {9, 0.1, 0.0},
        {9, 0.3, 1.0 / 3},
        {9, 0.2125, 1.0 / 6},
        {9, 0.9625, 0.5},
        {10, 0.75, 1.0},
        {11, 0.5, 0.125},
        {12, 3.5 / 8, 12 / 12.},
        {12, 7.5 / 8, 8 / 12.},
        {13, 4.5 / 16, 10 / 12.},
        {13, 15.5 / 16, 7 / 12.},
        {14, 6.5 / 8, 1.0},
        {15, 4.5 / 6, 7 / 12.},
        {16, 1.5 / 6, 3 / 12.},
        {17, 5.5 / 8, 1.0},
        {18, 4.5 / 8, 7 / 12.},
        {19, 1.5 / 8, 10 / 12.},
        {20, 3.5 / 16, 1.0},
        {20, 4.5 / 16, 0.0},
        {21, 0.0, 0.15},
        {21, 1.5 / 8, 0.6 + 0.5 * (0.35 - 0.6)},
        {21, 7.5 / 8, 0.4 + 0.5 * (0.15 - 0.4)},
        {22, 0.5, 0.5},
        {22, 1.0 / 24, 1.0 / 24 * 1.25},
        {23, 0.3, 0.2},
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (pitchWave (c.k, c.phase), c.value, 1e-9) << pitchWaveNames[size_t (c.k)] << " at " << c.phase;
        EXPECT_NEAR (pitchWave (c.k, c.phase + 3), c.value, 1e-9) << pitchWaveNames[size_t (c.k)] << " phase + 3";
    }
}

TEST (PitchWaves, EveryWaveStaysWithinZeroToOneAndUnknownWavesAreZero)
{
    // Starting at -1 covers negative phases too, which must wrap into the same range.
    for (int k = 0; k < pitchWaveCount; ++k)
        for (double p = -1.0; p < 2.0; p += 0.001)
        {
            const double v = pitchWave (k, p);
            // A NaN fails here as well, because both comparisons are false for it.
            ASSERT_TRUE (v >= 0.0 && v <= 1.0) << pitchWaveNames[size_t (k)] << " at " << p;
        }
    for (int k : {-1, 24, 100})
        EXPECT_EQ (pitchWave (k, 0.3), 0.0);
    EXPECT_EQ (pitchWave (0, std::numeric_limits<double>::quiet_NaN()), 0.0);

    EXPECT_STREQ (pitchWaveNames[9], "Glide Steps");
    EXPECT_STREQ (pitchWaveCategory (9), "Glide");
    EXPECT_STREQ (pitchWaveNames[23], "Saw Burst");
    EXPECT_STREQ (pitchWaveCategory (23), "Experimental");
    EXPECT_STREQ (pitchWaveCategory (12), "Random");
}

TEST (PitchRange, SnapKeepsHundredthsBelowTwoThenWholeSemitonesToTwelveThenTwoOctaves)
{
    // The midpoint between 12 and 24 decides the octave: 17.9 falls to 12 and 18 rises to 24.
    // Values beyond the range, such as 30, end at 24.
    struct Case
    {
        float in, out;
    } cases[] = {{0.004f, 0}, {1.234f, 1.23f}, {1.996f, 2}, {2.4f, 2}, {2.6f, 3},   {12.4f, 12},    {12.6f, 12},
                 {17.9f, 12}, {18, 24},        {20, 24},    {30, 24},  {-7.3f, -7}, {-0.5f, -0.5f}, {-20, -24}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (pitchSnap (c.in), c.out) << c.in;
    EXPECT_EQ (pitchSnap (std::numeric_limits<float>::quiet_NaN()), 0.0f);
}

TEST (PitchRange, TextsNameSemitonesAndOctaves)
{
    // The text describes the snapped value, so 15 reads as 12 (+1 oct) and 20 as 24 (+2 oct).
    struct Case
    {
        float semitones;
        const char* text;
    } cases[] = {{0.004f, "0 st"}, {0, "0 st"},     {1.5f, "+1.50 st"}, {-0.25f, "-0.25 st"}, {2, "+2 st"},
                 {-7, "-7 st"},    {12, "+1 oct"},  {15, "+1 oct"},     {20, "+2 oct"},       {24, "+2 oct"},
                 {-24, "-2 oct"},  {-12, "-1 oct"}, {11, "+11 st"}};
    for (const auto& c : cases)
        EXPECT_EQ (pitchText (c.semitones), juce::String (c.text)) << c.semitones;
}

TEST (PitchRange, NormalisedTravelMapsOntoTheLegalValuesBothWays)
{
    const auto range = pitchRange();
    EXPECT_EQ (range.start, -24.0f);
    EXPECT_EQ (range.end, 24.0f);

    // Each half of the travel spends its first third on 0 to 2 semitones, then 2 / 33 = 0.0606 on
    // each of the eleven steps 3 to 12 and 24. So 12 lies at 0.5 + 0.5 * (1 / 3 + 10 * 0.0606) =
    // 0.9697.
    struct Case
    {
        float normalised, semitones;
    } cases[] = {{0.5f, 0},
                 {0.9697f, 12},
                 {1.0f, 24},
                 {0.0f, -24},
                 {0.5f + 0.5f / 6, 1},
                 {0.5f + 0.5f / 3, 2},
                 {0.5f - 0.5f * (1 / 3.f + 0.0606f), -3},
                 {0.97f + 0.03f * 0.6f, 24},
                 {1.5f, 24},
                 {-0.5f, -24}};
    for (const auto& c : cases)
        EXPECT_NEAR (range.convertFrom0to1 (c.normalised), c.semitones, 1e-5) << c.normalised;

    // Every legal value survives the way to the travel and back.
    std::vector<float> legal;
    // Dividing an integer avoids the drift of adding 0.01 repeatedly.
    for (int h = 0; h <= 200; ++h)
        legal.push_back (float (h) / 100);
    for (int s = 3; s <= 12; ++s)
        legal.push_back (float (s));
    legal.push_back (24);
    for (float s : legal)
        for (float sign : {1.0f, -1.0f})
        {
            const float n = range.convertTo0to1 (sign * s);
            EXPECT_TRUE (n >= 0.0f && n <= 1.0f) << sign * s;
            // The tolerance is far below the smallest spacing of 0.01, so landing on a
            // neighbouring value fails.
            EXPECT_NEAR (range.convertFrom0to1 (n), sign * s, 1e-4) << sign * s;
        }
    EXPECT_FLOAT_EQ (range.snapToLegalValue (7.4f), 7.0f);
}
} // namespace
