/*
 * Emits a run of payloads through one ChangedReadings and counts the callback's calls, showing
 * that readings are compared by content and separately for each event name.
 */
#include "shared/services/editor/ChangedReadings.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using qel::plugin::webface::ChangedReadings;

juce::var reading (double level, juce::Array<juce::var> points)
{
    // The returned var holds a counted reference to this object, which frees it; each call makes a
    // new object, so equal readings never share a pointer.
    auto* o = new juce::DynamicObject();
    o->setProperty ("level", level);
    o->setProperty ("points", std::move (points));
    return juce::var (o);
}

TEST (ChangedReadings, AReadingThatStandsStillGoesOutOnceAndAnyChangeInsideItGoesOut)
{
    struct Case
    {
        const char* what;
        juce::var next;
        bool sent;
    };
    // Order matters: each row is judged against the one before it, the first against the 0.5
    // reading emitted ahead of the loop.
    const std::vector<Case> cases{
        {"the same values in a new payload", reading (0.5, {1.0, 2.0}), false},
        {"a level that moved", reading (0.25, {1.0, 2.0}), true},
        {"the moved level again", reading (0.25, {1.0, 2.0}), false},
        {"a point inside the array", reading (0.25, {1.0, 2.5}), true},
        {"one point more", reading (0.25, {1.0, 2.5, 3.0}), true},
        {"a text in place of the object", "off", true},
        {"the text again", "off", false},
    };

    ChangedReadings readings;
    int sent = 0;
    const auto count = [&sent] (const juce::Identifier&, const juce::var&) { ++sent; };
    readings.emit (count, "meter", reading (0.5, {1.0, 2.0}));
    ASSERT_EQ (sent, 1) << "the first reading always goes out";

    for (const auto& c : cases)
    {
        const int before = sent;
        readings.emit (count, "meter", c.next);
        EXPECT_EQ (sent - before, c.sent ? 1 : 0) << c.what;
    }

    // Another event keeps its own last reading; forget() sends everything afresh.
    readings.emit (count, "tuner", "off");
    EXPECT_TRUE (readings.heard ("tuner"));
    const int before = sent;
    readings.forget();
    // The last row left "meter" at "off", so without forget() this repeat would be held back and
    // the difference would be 0.
    readings.emit (count, "meter", "off");
    EXPECT_EQ (sent - before, 1);
}
} // namespace
