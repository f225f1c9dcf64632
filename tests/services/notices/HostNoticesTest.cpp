/*
 * Checks the host notice functions against a JSON record file in a temporary folder of each test's
 * own. The fixture's settings() passes callbacks that read its live, scaled and nowMs members, so
 * a test changes the host, the window or the clock by assigning a member before the next call.
 * status() asks which notice applies now, hostNoticeShown and hostNoticeDismiss record what the
 * user did with it, and the tests then look at the file or ask again. readNotices and writeNotices
 * are also called directly to set up records and to check malformed ones.
 */
#include "shared/services/notices/HostNotices.h"

#include <gtest/gtest.h>

namespace qel::plugin
{
namespace
{
    constexpr juce::int64 fixedNowMs = 1714651200000; // 2024-05-02T12:00:00Z
    constexpr juce::int64 secondMs = 1000;
} // namespace

class HostNoticesTest : public ::testing::Test
{
protected:
    // The random part of the name keeps fixtures apart, so no record left by another test can hide
    // a notice here. This only names the folder; writeFile creates it when a test needs content
    // before the first call.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("notices-test-" + juce::Uuid().toString());
    juce::Component editor;
    bool live = true;
    bool scaled = true;
    juce::int64 nowMs = fixedNowMs;

    ~HostNoticesTest() override { folder.deleteRecursively(); }

    // The callbacks capture this and read the members when they are called, not when the settings
    // are built. The returned settings must therefore not outlive the fixture.
    NoticeSettings settings()
    {
        return {folder.getChildFile ("Notices.json"), [this] { return live; },
                [this] (juce::Component&) { return scaled; }, [this] { return juce::Time (nowMs); }};
    }

    juce::String status() { return hostNoticeStatus (&editor, settings())["notice"].toString(); }
    juce::File file() const { return folder.getChildFile ("Notices.json"); }
    // An ASSERT in a helper returns from the helper only, so after a failed write the test goes on
    // and its later expectations fail too.
    void writeFile (const juce::String& text)
    {
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (file().replaceWithText (text));
    }
    static juce::Array<juce::var> args (const char* identifier) { return {juce::var (identifier)}; }
};

// No record file exists during these cases, so the host, the scaling and the editor alone decide.
// Each of the last three rows switches off one condition, which shows that all three are needed.
TEST_F (HostNoticesTest, TheNoticeAppliesOnlyInLiveWithAStretchedWindow)
{
    struct Case
    {
        bool live;
        bool scaled;
        bool withEditor;
        const char* expected;
    };
    constexpr Case cases[] = {
        {true, true, true, "liveAutoScale"},
        {false, true, true, ""},
        {true, false, true, ""}, // aware window, or a monitor at 96 DPI
        {true, true, false, ""}, // the editor is gone
    };
    for (const auto& c : cases)
    {
        live = c.live;
        scaled = c.scaled;
        EXPECT_EQ (hostNoticeStatus (c.withEditor ? &editor : nullptr, settings())["notice"].toString(), c.expected)
            << c.live << c.scaled << c.withEditor;
    }
}

TEST_F (HostNoticesTest, AShownNoticeComesBackAfterADay)
{
    const auto shownAt = [this] (juce::int64 ms)
    {
        NoticesRecord record;
        // The dynamic object is used without a check, so a default NoticesRecord has to hold an
        // object in shown already, not a void value.
        record.shown.getDynamicObject()->setProperty ("liveAutoScale", juce::Time (ms).toISO8601 (true));
        ASSERT_TRUE (writeNotices (file(), record).wasOk());
    };
    struct Case
    {
        juce::int64 shownMsBeforeNow;
        const char* expected;
    };
    // The day is 86400 s and its end is inclusive: one second less keeps the notice hidden,
    // exactly 86400 s brings it back. The negative case stores a time 5 s after now, which must
    // not hide the notice until the clock catches up.
    constexpr Case cases[] = {
        {86399 * secondMs, ""},
        {86400 * secondMs, "liveAutoScale"},
        {-5 * secondMs, "liveAutoScale"}, // shown "later than now": the clock was set back
    };
    for (const auto& c : cases)
    {
        shownAt (fixedNowMs - c.shownMsBeforeNow);
        EXPECT_EQ (status(), c.expected) << c.shownMsBeforeNow;
    }

    writeFile (R"({"shown": {"liveAutoScale": "yesterday-ish"}})"); // unreadable time: due
    EXPECT_EQ (status(), "liveAutoScale");
}

TEST_F (HostNoticesTest, ShowingRecordsTheTimeAndHidesTheNoticeForADay)
{
    EXPECT_EQ (status(), "liveAutoScale");
    EXPECT_TRUE (static_cast<bool> (hostNoticeShown (args ("liveAutoScale"), &editor, settings())));
    EXPECT_EQ (status(), "");
    // Parsing the stored text back must give the injected time to the millisecond, which proves
    // that the settings' clock was used and not the system's.
    const auto stored = juce::JSON::parse (file().loadFileAsString());
    EXPECT_EQ (juce::Time::fromISO8601 (stored["shown"]["liveAutoScale"].toString()).toMilliseconds(), fixedNowMs);
    nowMs += 86400 * secondMs;
    EXPECT_EQ (status(), "liveAutoScale");
}

// Each of these calls answers true although it records nothing: an unknown name, a name in the
// wrong case, no argument, no editor, and a host that is not Live. The answer cannot tell them
// from a recorded call, so the absence of the file at the end is the real check.
TEST_F (HostNoticesTest, OnlyTheNoticeThatAppliesNowIsRecorded)
{
    EXPECT_TRUE (static_cast<bool> (hostNoticeShown (args ("otherNotice"), &editor, settings())));
    EXPECT_TRUE (static_cast<bool> (hostNoticeDismiss (args ("liveautoscale"), &editor, settings())));
    EXPECT_TRUE (static_cast<bool> (hostNoticeShown ({}, &editor, settings())));
    EXPECT_TRUE (static_cast<bool> (hostNoticeShown (args ("liveAutoScale"), nullptr, settings())));
    live = false;
    EXPECT_TRUE (static_cast<bool> (hostNoticeDismiss (args ("liveAutoScale"), &editor, settings())));
    EXPECT_FALSE (file().exists());
}

TEST_F (HostNoticesTest, DismissingEndsTheNoticeAndIsRecordedOnce)
{
    EXPECT_TRUE (static_cast<bool> (hostNoticeDismiss (args ("liveAutoScale"), &editor, settings())));
    EXPECT_EQ (status(), "");
    // Replaces the record with text written by hand, so that a needless rewrite would show in the
    // content or the modification time. Both are compared because a quick rewrite can fall within
    // the resolution of the file time.
    writeFile (R"({"dismissed": ["liveAutoScale"], "shown": {}})");
    const auto before = file().getLastModificationTime();
    const auto text = file().loadFileAsString();
    EXPECT_TRUE (static_cast<bool> (hostNoticeDismiss (args ("liveAutoScale"), &editor, settings())));
    EXPECT_EQ (file().loadFileAsString(), text); // already recorded: nothing written
    EXPECT_EQ (file().getLastModificationTime(), before);
    EXPECT_EQ (status(), ""); // dismissed by another plug-in of the family counts here too
}

TEST_F (HostNoticesTest, ReadingSkipsDuplicatesAndValuesOfTheWrongType)
{
    writeFile (R"({"shown": {"a": "2024-05-01T10:00:00.000+02:00", "b": 5}, "extra": true,
                  "dismissed": ["liveAutoScale", 3, "liveAutoScale", "other"]})");
    // Bad entries are dropped one by one and the rest is kept: the number under b, the 3 and the
    // second liveAutoScale go, while "other" and the time under a survive. The time keeps its
    // +02:00 offset as text and is not converted.
    const auto record = readNotices (file());
    EXPECT_EQ (record.dismissed.joinIntoString ("|"), "liveAutoScale|other");
    EXPECT_EQ (juce::JSON::toString (record.shown, true), R"({"a": "2024-05-01T10:00:00.000+02:00"})");

    // In turn: an empty file, an array at the top level, JSON that breaks off, and a dismissed
    // entry that is a text where a list belongs. The last one must not count as a dismissal of the
    // notice it names.
    for (const char* unreadable : {"", "[\"liveAutoScale\"]", "{\"dismissed\": ", "{\"dismissed\": \"liveAutoScale\"}"})
    {
        writeFile (unreadable);
        const auto empty = readNotices (file());
        EXPECT_TRUE (empty.dismissed.isEmpty()) << unreadable;
        EXPECT_EQ (empty.shown.getDynamicObject()->getProperties().size(), 0) << unreadable;
    }
    EXPECT_EQ (status(), "liveAutoScale"); // a malformed file reads as empty
    hostNoticeShown (args ("liveAutoScale"), &editor, settings());
    EXPECT_TRUE (juce::JSON::parse (file().loadFileAsString())["dismissed"].isArray()); // replaced by a sound file
}

TEST_F (HostNoticesTest, WritingWithoutAFolderFails)
{
    // A default juce::File has no path, so the failure has to come back in the result.
    EXPECT_TRUE (writeNotices (juce::File(), {}).failed());
}
} // namespace qel::plugin
