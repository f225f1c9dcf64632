#include "shared/engines/parameters/TempoDivisions.h"

#include "shared/engines/parameters/ParameterRanges.h"
#include "shared/engines/parameters/SyncedTimeRange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace qel::fx;

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

float beatsOf (const char* text)
{
    for (const auto& division : tempoDivisions)
        if (std::string_view (division.text) == text)
            return division.beats;
    ADD_FAILURE() << "no division " << text;
    return 0;
}

TEST (TempoDivisions, TripletsAreTwoThirdsAndDottedValuesHalfAgainTheirStraightValue)
{
    for (const char* straight : {"1/16", "1/8", "1/4", "1/2"})
    {
        const std::string name (straight);
        EXPECT_FLOAT_EQ (beatsOf ((name + "T").c_str()), beatsOf (straight) * 2 / 3) << name;
        EXPECT_FLOAT_EQ (beatsOf ((name + ".").c_str()), beatsOf (straight) * 1.5f) << name;
    }
    EXPECT_FLOAT_EQ (beatsOf ("1/32"), 0.125f);
    EXPECT_FLOAT_EQ (beatsOf ("1/4"), 1.0f);
    EXPECT_FLOAT_EQ (beatsOf ("1/1"), 4.0f);
    EXPECT_FLOAT_EQ (beatsOf ("1/1."), 6.0f);
    // Ordered by note value, triplet before straight before dotted: so "1/16." comes before the shorter "1/8T".
    EXPECT_STREQ (tempoDivisions[3].text, "1/16.");
    EXPECT_STREQ (tempoDivisions[4].text, "1/8T");
}

TEST (TempoDivisions, RateAndTimeControlsSelectRowsFromOppositeEnds)
{
    struct Row
    {
        float position;
        float beats;      // divisionBeats: rows fall as the position rises
        const char* time; // a time control's row rises with the position
    };
    const Row rows[] = {
        {1.0f, 0.125f, "1/1."}, {0.0f, 6.0f, "1/32"},  {0.5f, 2.0f / 3.0f, "1/4T"},  {5.0f / 14, 1.5f, "1/8"},
        {2.0f, 0.125f, "1/1."}, {-1.0f, 6.0f, "1/32"}, {notANumber, 0.125f, "1/32"},
    };
    for (const auto& row : rows)
    {
        EXPECT_FLOAT_EQ (divisionBeats (row.position), row.beats) << row.position;
        EXPECT_STREQ (tempoDivisions[size_t (divisionRowRising (row.position))].text, row.time) << row.position;
    }
    // Halves between two rows go to the even one.
    EXPECT_EQ (nearestRow (0.5f, 14), 0);
    EXPECT_EQ (nearestRow (1.5f, 14), 2);
    EXPECT_EQ (nearestRow (2.5f, 14), 2);
}

TEST (PeriodFromNormalised, SpansTheRangeWithTheCentreAtTheMiddleAndTheMinimumAtTheTop)
{
    struct Row
    {
        PeriodRange range;
        float position;
        float ms;
    };
    const Row rows[] = {
        {tremoloRateRange, 0.0f, 2000.0f},  {tremoloRateRange, 1.0f, 10.0f}, {tremoloRateRange, 0.5f, 300.0f},
        {filterTimeRange, 0.0f, 3000.0f},   {filterTimeRange, 1.0f, 30.0f},  {filterTimeRange, 0.5f, 450.0f},
        {tremoloRateRange, -3.0f, 2000.0f}, {tremoloRateRange, 7.0f, 10.0f}, {tremoloRateRange, notANumber, 10.0f},
    };
    for (const auto& row : rows)
        EXPECT_NEAR (periodFromNormalised (row.range, row.position), row.ms, row.ms * 1e-4) << row.position;

    // Faster as the position rises.
    EXPECT_GT (periodFromNormalised (tremoloRateRange, 0.3f), periodFromNormalised (tremoloRateRange, 0.4f));
}

TEST (PeriodText, ShowsTheDivisionWhenSyncedAndTheFreePeriodOtherwise)
{
    EXPECT_EQ (periodText (tremoloRateRange, 0.5f, true), "1/4T");
    EXPECT_EQ (periodText (tremoloRateRange, notANumber, true), "1/32");
    EXPECT_EQ (periodText (tremoloRateRange, 0.5f, false), "300 ms");
    EXPECT_EQ (periodText (tremoloRateRange, 0.0f, false), "2000 ms");
    EXPECT_EQ (periodText (tremoloRateRange, 1.0f, false), "10.0 ms"); // one decimal below 100 ms
}

TEST (DelayTime, SyncedPositionsAreDivisionsAtTheTempoAndFreeOnesTheSkewedRange)
{
    const float eighth = 5.0f / 14.0f;
    EXPECT_EQ (delayTimeRange().steppedIndex (eighth), 5);
    EXPECT_FLOAT_EQ (delaySeconds (eighth, true, 120.0), 0.25f); // an eighth is half a beat of 0.5 s
    // 62.5..3000 ms skewed about sqrt(62.5 x 3000): 62.5 + 2937.5 x (5/14)^(1/skew) = 198.12 ms.
    EXPECT_NEAR (delaySeconds (eighth, false, 120.0), 0.19812, 0.00005);
    EXPECT_NEAR (delaySeconds (0.5f, false, 120.0), std::sqrt (0.0625 * 3.0), 1e-5);
    EXPECT_FLOAT_EQ (delaySeconds (0.0f, false, 120.0), 0.0625f);
    EXPECT_FLOAT_EQ (delaySeconds (1.0f, false, 120.0), 3.0f);

    // A tempo below 1 BPM, or not finite, runs at 1 BPM: an eighth lasts 30 s.
    for (double bpm : {0.0, -20.0, 0.5, std::nan (""), std::numeric_limits<double>::infinity()})
        EXPECT_FLOAT_EQ (delaySeconds (eighth, true, bpm), 30.0f) << bpm;

    // A position that is not a number selects row 0 synced, and the same end of the free range.
    EXPECT_FLOAT_EQ (delaySeconds (notANumber, true, 120.0), 0.0625f);
    EXPECT_FLOAT_EQ (delaySeconds (notANumber, false, 120.0), 0.0625f);
}

TEST (DelayTime, TextsSwitchToSecondsOnTheUnroundedValue)
{
    const auto& delayTime = delayTimeRange();
    EXPECT_EQ (delayTime.text (5.0f / 14.0f, true), "1/8");
    EXPECT_EQ (delayTime.text (1.0f, false), "3.00 s");
    EXPECT_EQ (delayTime.text (0.5f, false), "433 ms");
    EXPECT_EQ (delayTime.text (delayTime.range.convertTo0to1 (999.7f), false), "1000 ms");
    EXPECT_EQ (delayTime.text (delayTime.range.convertTo0to1 (1500.0f), false), "1.50 s");
}

TEST (SyncedRate, RowsFallWithThePositionAndVeryShortPeriodsAreCapped)
{
    const SyncedTimeRange rate{juce::NormalisableRange<float> (0.1f, 200.0f), false, tempoDivisions};
    EXPECT_EQ (rate.steppedIndex (1.0f), 0);
    EXPECT_EQ (rate.steppedIndex (0.0f), 14);
    EXPECT_EQ (rate.steppedIndex (notANumber), 0);
    EXPECT_EQ (rate.text (1.0f, true), "1/32");

    // Row 8, a quarter, at 120 BPM lasts 0.5 s: twice per second.
    EXPECT_FLOAT_EQ (rate.valueFromNormalised (6.0f / 14, true, 120.0), 2.0f);
    // 1/32 at 10^9 BPM lasts 7.5 ns, below the 0.1 ms floor of the period.
    EXPECT_FLOAT_EQ (rate.valueFromNormalised (1.0f, true, 1e9), 10000.0f);

    // One decimal below 10 per second, the six-digit number form from there.
    EXPECT_EQ (rate.text (rate.range.convertTo0to1 (2.5f), false), "2.5 /s");
    EXPECT_EQ (rate.text (rate.range.convertTo0to1 (12.5f), false), "12.5 /s");
    EXPECT_EQ (rate.text (1.0f, false), "200 /s");
}

TEST (SettleDefault, ReturnsTheValueThatTheRangeReadsBack)
{
    const auto springDecay = centredRange (0.4f, 5.0f, 2.2f);
    const float settled = settleDefault (springDecay, 1.8f);
    // 1.8 itself does not survive the skewed round trip in floats (where it lands depends on the maths library:
    // 1.8000003 or 1.7999998); the settled value does, and stays next to 1.8.
    EXPECT_EQ (springDecay.convertFrom0to1 (springDecay.convertTo0to1 (settled)), settled);
    EXPECT_NEAR (settled, 1.8f, 5e-7f);

    // Values that already round-trip come back unchanged.
    EXPECT_EQ (settleDefault (springDecay, 0.4f), 0.4f);
    EXPECT_EQ (settleDefault (springDecay, 5.0f), 5.0f);
    EXPECT_EQ (settleDefault (percentRange(), 50.0f), 50.0f);
}
} // namespace
