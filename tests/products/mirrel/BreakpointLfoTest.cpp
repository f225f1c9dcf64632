#include "plugins/kestrune-mirrel/lfo/BreakpointLfo.h"

#include "plugins/kestrune-mirrel/lfo/LfoRouting.h"
#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using qel::mirrel::BreakpointLfo;
using qel::mirrel::LfoPoint;
using qel::mirrel::LfoRoute;
using qel::mirrel::LfoRouteList;
using qel::mirrel::LfoTransport;
namespace LfoRouting = qel::mirrel::LfoRouting;

TEST (BreakpointLfo, GivesItsPointsAndTheCurvesAndHoldsBetweenThem)
{
    BreakpointLfo lfo;
    lfo.setPoints (BreakpointLfo::defaultShape());
    struct Case
    {
        float phase, expected;
    };
    // Curve -0.5 gives the exponent 3 with a fast start: at 0.125, 1 - 0.5^3. Curve 0.5 starts slowly: at 0.375
    // the segment from 1 to 0 has gone 0.5^3 of the way. The last segment wraps from -1 back to 0.
    for (auto c : {Case{0.0f, 0.0f},
                   {0.25f, 1.0f},
                   {0.5f, 0.0f},
                   {0.75f, -1.0f},
                   {0.125f, 0.875f},
                   {0.375f, 1.0f - 0.125f},
                   {0.875f, -1.0f + 0.125f},
                   {1.25f, 1.0f}})
        EXPECT_NEAR (lfo.valueAt (c.phase), c.expected, 1e-6f) << c.phase;

    // A hold keeps its value to the next point; on the last point it holds through the wrap.
    lfo.setPoints ({{0.6f, -0.5f, 0.0f, true}, {0.2f, 0.5f, 0.0f, true}});
    EXPECT_EQ (lfo.valueAt (0.4f), 0.5f);
    EXPECT_EQ (lfo.valueAt (0.9f), -0.5f);
    EXPECT_EQ (lfo.valueAt (0.1f), -0.5f);

    lfo.setPoints ({{0.3f, 0.7f, 0.0f, false}});
    EXPECT_EQ (lfo.valueAt (0.9f), 0.7f);
    lfo.setPoints ({});
    EXPECT_EQ (lfo.valueAt (0.5f), 0.0f);

    // Points are made finite and put in range.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    lfo.setPoints ({{nan, 3.0f, nan, false}, {1.5f, -2.0f, 0.0f, false}});
    const auto points = lfo.points();
    ASSERT_EQ (points.size(), 2u);
    EXPECT_EQ (points[0].x, 0.0f);
    EXPECT_EQ (points[0].y, 1.0f);
    EXPECT_EQ (points[0].curve, 0.0f);
    EXPECT_EQ (points[1].x, 1.0f);
    EXPECT_EQ (points[1].y, -1.0f);
}

TEST (BreakpointLfo, RunsFreeAtItsPeriodAndFollowsTheHostWhenSynced)
{
    BreakpointLfo lfo;
    lfo.sampleRate = 48000.0;
    lfo.period = 1.0f;
    lfo.setPoints (BreakpointLfo::defaultShape());
    EXPECT_NO_ALLOCATION (lfo.advance (12000, {}));
    EXPECT_NEAR (lfo.phase(), 0.25, 1e-9);
    EXPECT_NEAR (lfo.value(), 1.0f, 1e-5f);
    EXPECT_NEAR (lfo.outputPhase(), 0.25f, 1e-6f);

    // A quarter-note division at 120 BPM: period 0.5 s, one cycle per beat.
    lfo.period = 0.5f;
    LfoTransport t;
    t.synced = t.playing = true;
    t.cyclesPerBeat = 1.0;
    t.beatsPerSample = 120.0 / (48000.0 * 60.0);
    t.beat = 10.6;
    lfo.advance (64, t);
    // Starting playback snaps to the host: frac (10.6) and then one sub-block on.
    EXPECT_NEAR (lfo.phase(), 0.6 + 64 * t.beatsPerSample, 1e-9);

    // Playing on with the host slightly ahead: corrected by at most 0.006 cycle per sub-block.
    double expected = lfo.phase();
    t.beat += 64 * t.beatsPerSample + 0.1;
    lfo.advance (64, t);
    expected += 64 * t.beatsPerSample + 0.006;
    EXPECT_NEAR (lfo.phase(), expected, 1e-9);

    // A jump of a bar snaps again.
    t.beat = 2.3;
    lfo.advance (64, t);
    EXPECT_NEAR (lfo.phase(), 0.3 + 64 * t.beatsPerSample, 1e-9);

    // A non-finite increment stops the free run but not the sync.
    lfo.period = 0.0f;
    const double before = lfo.phase();
    lfo.advance (64, {});
    EXPECT_EQ (lfo.phase(), before);
}

TEST (BreakpointLfo, ItsTextRoundTripsAndUnusableTextGivesNoPoints)
{
    const juce::String expected =
        R"({"version": 1, "points": [{"x": 0.0, "y": 0.0, "curve": -0.5, "hold": false}, {"x": 0.25, "y": 1.0, "curve": 0.5, "hold": false}, {"x": 0.5, "y": 0.0, "curve": -0.5, "hold": false}, {"x": 0.75, "y": -1.0, "curve": 0.5, "hold": false}]})";
    EXPECT_EQ (BreakpointLfo::toJson (BreakpointLfo::defaultShape()), expected);

    const auto read =
        BreakpointLfo::fromJson (R"({"points": [{"x": 0.5, "y": -0.25, "curve": 1.5, "hold": true}, 7, {}]})");
    ASSERT_EQ (read.size(), 2u);
    EXPECT_EQ (read[0].x, 0.5f);
    EXPECT_EQ (read[0].y, -0.25f);
    EXPECT_EQ (read[0].curve, 1.5f);
    EXPECT_TRUE (read[0].hold);
    EXPECT_EQ (read[1].x, 0.0f);
    EXPECT_FALSE (read[1].hold);

    const juce::String deep = juce::String::repeatedString ("[", 70) + juce::String::repeatedString ("]", 70);
    for (const auto& text : {juce::String(), juce::String ("not json"), juce::String (R"({"points": 3})"),
                             juce::String (R"([{"x": 1}])"), juce::String (R"({"points": [1, 2]})"), deep})
        EXPECT_TRUE (BreakpointLfo::fromJson (text).empty()) << text;
}

TEST (LfoRouting, ReadsAmountsOldDepthsAndRefusesUnusableText)
{
    const auto routes = LfoRouting::fromJson (
        R"([{"paramId": "filter", "depth": 0.3}, {"paramId": "size", "amount": null, "depth": 0.3},)"
        R"( {"paramId": "reso", "amount": -3}, {"paramId": "", "amount": 0.5}, 4, {"paramId": "filter", "amount": 0.1}])");
    ASSERT_TRUE (routes.has_value());
    ASSERT_EQ (routes->size(), 4u);
    EXPECT_NEAR ((*routes)[0].amount, 0.6f, 1e-6f);
    EXPECT_EQ ((*routes)[1].amount, 0.0f);
    EXPECT_EQ ((*routes)[2].amount, -1.0f);
    EXPECT_EQ ((*routes)[3].paramId, "filter");

    const auto again = LfoRouting::fromJson (LfoRouting::toJson (*routes));
    ASSERT_TRUE (again.has_value());
    ASSERT_EQ (again->size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ ((*again)[i].paramId, (*routes)[i].paramId);
        EXPECT_EQ ((*again)[i].amount, (*routes)[i].amount);
    }
    EXPECT_EQ (LfoRouting::toJson ({}), "[]");

    // Unusable text is refused, so the caller keeps its routes; empty text clears them.
    for (const auto& text : {juce::String ("{\"paramId\": \"filter\"}"), juce::String ("[1, 2"), juce::String ("7")})
        EXPECT_FALSE (LfoRouting::fromJson (text).has_value()) << text;
    const auto cleared = LfoRouting::fromJson ("");
    ASSERT_TRUE (cleared.has_value());
    EXPECT_TRUE (cleared->empty());
}

TEST (LfoRouting, TheListKeepsEightRoutesAndTheFirstOfEachParameterCounts)
{
    std::vector<LfoRoute> nine;
    for (int i = 0; i < 9; ++i)
        nine.push_back ({"p" + juce::String (i), 0.1f * float (i + 1)});
    nine[3].paramId = "p1";
    LfoRouteList list;
    EXPECT_FALSE (list.hasRoutes());
    list.setRoutes (nine);
    EXPECT_TRUE (list.hasRoutes());
    EXPECT_EQ (list.routes().size(), 8u);
    EXPECT_FLOAT_EQ (list.amountFor ("p1"), 0.2f);
    EXPECT_FLOAT_EQ (list.amountFor ("p7"), 0.8f);
    EXPECT_EQ (list.amountFor ("p8"), 0.0f);
    const juce::String id ("p7");
    EXPECT_NO_ALLOCATION ((void)list.amountFor (id));
}

TEST (LfoRouting, TheSwingFitsInsideTheParameterRange)
{
    const juce::NormalisableRange<float> range (0.0f, 100.0f, 0.1f);
    struct Case
    {
        float value, amount, lfo, expected;
    };
    // Amount 1 at the minimum still spans the whole range (the window moves to the middle); amount 0.5 at 0.2
    // swings between 0 and 0.5; a negative amount inverts.
    for (auto c : {Case{0.0f, 1.0f, -1.0f, 0.0f},
                   {0.0f, 1.0f, 1.0f, 100.0f},
                   {0.0f, 1.0f, 0.0f, 50.0f},
                   {20.0f, 0.5f, -1.0f, 0.0f},
                   {20.0f, 0.5f, 1.0f, 50.0f},
                   {20.0f, -0.5f, 1.0f, 0.0f},
                   {90.0f, 0.5f, 1.0f, 100.0f},
                   {90.0f, 0.5f, -1.0f, 50.0f},
                   {40.0f, 0.0f, 1.0f, 40.0f},
                   {33.0f, 0.2f, 0.5f, 38.0f}})
        EXPECT_NEAR (qel::mirrel::routedValue (range, c.value, c.amount, c.lfo), c.expected, 1e-4f)
            << c.value << " " << c.amount << " " << c.lfo;
}
} // namespace
