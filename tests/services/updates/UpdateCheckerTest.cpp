/*
 * Runs an update checker against a loopback HTTP server, with a temporary folder of its own for
 * each test and a clock the fixture pins, so that times and the stored JSON can be compared
 * exactly. A test sets fields through state(), starts check() or checkIfDue(), pumps until the
 * checking flag drops, and then compares the state in memory, the file and the server's request
 * count. The load and save tests never start a check: they write and read the file directly,
 * including with two checkers that share it.
 */
#include "shared/services/updates/UpdateChecker.h"

#include "LoopbackServer.h"
#include "shared/services/state/SafeParsing.h"
#include "tests/support/Instrumented.h"

#include <gtest/gtest.h>

namespace qel::plugin
{
using updatestest::LoopbackServer;
using updatestest::pumpUntil;

namespace
{
    // The product is 86,400,000, which fits a 32-bit int, so nothing overflows before it is
    // widened to int64.
    constexpr juce::int64 dayMs = 86400 * 1000;
    // 2024-05-02T12:00:00Z
    constexpr juce::int64 fixedNowMs = 1714651200000;

    // Two entries survive: " 0.14.0 " once trimmed, and "1.2". The beta suffix, the leading v and
    // the 21-character number are texts that isVersionString refuses, "unknown" is dropped despite
    // its well-formed version, and "note" is not an object.
    const char* validList = R"({ "talvik": { "version": " 0.14.0 " }, "reverb": { "version": "1.2" },
                                 "glitchen": { "version": "1.2.3-beta" }, "mirrel": { "version": "v1.2" },
                                 "pasquin": { "version": "123456789012345678901" },
                                 "unknown": { "version": "9.9" }, "note": "ignored" })";
} // namespace

class UpdateCheckerTest : public ::testing::Test
{
protected:
    // Declared first, so JUCE's message handling is up before the other members and goes down
    // after them.
    juce::ScopedJuceInitialiser_GUI juce;
    // The random UUID keeps tests that run side by side out of each other's file. Nothing here
    // creates the folder: save() copes with that, but a test that writes the file itself must
    // create it first.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("updates-test-" + juce::Uuid().toString());
    // The clock handed to each checker reads this member on every call, so a change to it is seen
    // at once by checkers that already exist.
    juce::int64 nowMs = fixedNowMs;

    // Runs after the test body has ended, when the checkers local to it are already gone and can
    // no longer write into the folder.
    ~UpdateCheckerTest() override { folder.deleteRecursively(); }

    // The default address is for tests that never start a check. The clock captures this, so a
    // checker must not outlive the fixture.
    UpdateChecker::Settings settings (const juce::String& site = "http://127.0.0.1:9")
    {
        return {folder, site, [this] { return juce::Time (nowMs); }};
    }

    juce::File file() const { return folder.getChildFile ("updates.json"); }
    // Reads the file afresh on each call. A missing or malformed file gives a void var instead of
    // an error.
    juce::var stored() const { return juce::JSON::parse (file().loadFileAsString()); }

    // ASSERT_TRUE needs a function returning void and ends only this helper: after a timeout the
    // failure is recorded, but the test body carries on.
    static void waitForAnswer (UpdateChecker& checker)
    {
        // The longest answer streams the parser's limit of 32 MiB.
        ASSERT_TRUE (
            pumpUntil ([&] { return ! checker.state().checking; }, 15000 * kestrune::test::instrumentedSlowdown));
    }
};

TEST_F (UpdateCheckerTest, ValidAnswerReplacesLatestWithTheValidTableEntries)
{
    LoopbackServer server (LoopbackServer::Mode::answer, 200, validList);
    UpdateChecker checker (settings (server.address()));
    // A stale entry and a lowered flag are planted first, so the test can tell a replaced table
    // from a merged one, and a flag raised by the answer from one that was true by default.
    checker.state().latest.getDynamicObject()->setProperty ("modulation", "0.1");
    checker.state().reached = false;

    checker.check();
    // The flag is already up when check() returns, which is what lets waitForAnswer wait for it to
    // drop.
    EXPECT_TRUE (checker.state().checking);
    waitForAnswer (checker);

    const auto& s = checker.state();
    EXPECT_TRUE (s.reached);
    EXPECT_EQ (s.lastCheck.toMilliseconds(), fixedNowMs);
    // In memory the table is flat, name to text, while the file wraps each text in an object with
    // a "version". The comparison also fixes the order of the entries, that of the answer.
    EXPECT_EQ (juce::JSON::toString (s.latest, true), R"({"talvik": "0.14.0", "reverb": "1.2"})");

    const auto json = stored();
    EXPECT_EQ (json["latest"]["talvik"]["version"].toString(), "0.14.0");
    EXPECT_FALSE (json["latest"].hasProperty ("modulation"));
    EXPECT_TRUE (static_cast<bool> (json["reached"]));
    EXPECT_EQ (juce::Time::fromISO8601 (json["lastCheck"].toString()).toMilliseconds(), fixedNowMs);
    EXPECT_EQ (server.requestCount(), 1);
}

TEST_F (UpdateCheckerTest, AnythingButAValidAnswerKeepsLatestAndMovesTheLastCheck)
{
    struct Case
    {
        LoopbackServer::Mode mode;
        int status;
        const char* body;
        // Used by the streaming row alone; the rows with a fixed body pass 0.
        size_t bytes;
    };
    // In order: a good body under a bad status, text that is not JSON, JSON that is not an object,
    // and a stream one byte longer than the parser accepts.
    const Case cases[] = {
        {LoopbackServer::Mode::answer, 404, validList, 0},
        {LoopbackServer::Mode::answer, 200, "<html>not json</html>", 0},
        {LoopbackServer::Mode::answer, 200, "[1, 2]", 0},
        {LoopbackServer::Mode::streamBytes, 200, "", maxParsedBytes + 1},
    };
    for (const auto& c : cases)
    {
        LoopbackServer server (c.mode, c.status, c.body, c.bytes);
        UpdateChecker checker (settings (server.address()));
        // Differs from the 0.14.0 in validList, so a body wrongly taken from the 404 answer would
        // show.
        checker.state().latest.getDynamicObject()->setProperty ("talvik", "0.13.0");
        checker.check();
        waitForAnswer (checker);

        EXPECT_FALSE (checker.state().reached) << c.status << c.body;
        EXPECT_EQ (checker.state().latest["talvik"].toString(), "0.13.0");
        // A failed check counts as made, so checkIfDue() does not ask again until more than a day
        // has passed.
        EXPECT_EQ (checker.state().lastCheck.toMilliseconds(), fixedNowMs);
        EXPECT_FALSE (static_cast<bool> (stored()["reached"]));
        // Each row must be judged on the file its own check wrote, not on the one before.
        file().deleteFile();
    }
}

// A check is due only when automatic is on and strictly more than 86,400,000 ms have passed since
// the last one; check() ignores both conditions.
TEST_F (UpdateCheckerTest, ChecksAtMostOnceADayUnlessAsked)
{
    LoopbackServer server (LoopbackServer::Mode::answer, 200, validList);
    UpdateChecker checker (settings (server.address()));

    checker.state().lastCheck = juce::Time (fixedNowMs - dayMs); // exactly a day: not due
    checker.checkIfDue();
    EXPECT_FALSE (checker.state().checking);

    checker.state().lastCheck = juce::Time (fixedNowMs + dayMs); // in the future: never due
    checker.checkIfDue();
    EXPECT_FALSE (checker.state().checking);

    checker.state().automatic = false;
    // The epoch is long overdue, so only the automatic flag can be holding the check back here.
    checker.state().lastCheck = juce::Time();
    checker.checkIfDue();
    EXPECT_FALSE (checker.state().checking);

    checker.state().automatic = true;
    // One millisecond past the day is the smallest age that is due.
    checker.state().lastCheck = juce::Time (fixedNowMs - dayMs - 1);
    checker.checkIfDue();
    EXPECT_TRUE (checker.state().checking);
    waitForAnswer (checker);
    EXPECT_EQ (server.requestCount(), 1);

    checker.checkIfDue(); // the check just made counts
    EXPECT_FALSE (checker.state().checking);
    checker.check(); // asked by hand
    waitForAnswer (checker);
    EXPECT_EQ (server.requestCount(), 2);
}

TEST_F (UpdateCheckerTest, ASecondCheckWhileOneRunsPostsNothingAndSendsNothing)
{
    LoopbackServer server (LoopbackServer::Mode::answer, 200, validList, 0, 300);
    UpdateChecker checker (settings (server.address()));
    // Counts the broadcasts that reach a listener. They arrive through the message loop, so the
    // test pumps before it reads the count.
    struct Counter : juce::ChangeListener
    {
        int changes = 0;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    } counter;
    checker.broadcaster().addChangeListener (&counter);

    checker.check();
    updatestest::pumpFor (50);
    // One change announces the start and a second one the answer. The refused call in between must
    // leave the count at 1.
    EXPECT_EQ (counter.changes, 1);
    checker.check();
    updatestest::pumpFor (50);
    EXPECT_EQ (counter.changes, 1);
    waitForAnswer (checker);
    updatestest::pumpFor (50);
    EXPECT_EQ (counter.changes, 2);
    EXPECT_EQ (server.requestCount(), 1);
    // The counter is declared after the checker and so is destroyed first; it has to be
    // unregistered before that, or the broadcaster would keep a dangling pointer.
    checker.broadcaster().removeChangeListener (&counter);
}

TEST_F (UpdateCheckerTest, DestroyingTheCheckerWhileTheServerHangsIsPromptAndStoresNothing)
{
    LoopbackServer server (LoopbackServer::Mode::hang);
    auto checker = std::make_unique<UpdateChecker> (settings (server.address()));
    checker->check();
    // Waits until the request has reached the server, so that the destructor really has a running
    // request to break off.
    ASSERT_TRUE (pumpUntil ([&] { return server.requestCount() > 0; }));

    const auto start = juce::Time::getMillisecondCounter();
    checker.reset();
    // The unsigned subtraction stays right even if the millisecond counter wraps between the two
    // readings.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 2000u);
    // Gives a late callback the chance to run, and to write the file if it wrongly would.
    updatestest::pumpFor (100);
    EXPECT_FALSE (file().exists()); // the next instance finds the check still due
}

TEST_F (UpdateCheckerTest, LoadsTheFileAndKeepsDefaultsForWhatItLacks)
{
    ASSERT_TRUE (folder.createDirectory());
    // 10:00 at +02:00 is 08:00 UTC, which shows that the offset is applied. "x" is no version and
    // "unknown" no accepted name, so only talvik remains; "automatic" is absent and keeps its
    // default of true.
    file().replaceWithText (R"({ "reached": false, "lastCheck": "2024-05-01T10:00:00.000+02:00",
                                 "latest": { "talvik": { "version": "0.14.0" }, "reverb": { "version": "x" },
                                             "unknown": { "version": "1.0" } },
                                 "announced": "0.13.5", "extra": 1 })");
    UpdateChecker checker (settings());
    checker.load();
    const auto& s = checker.state();
    EXPECT_TRUE (s.automatic);
    EXPECT_FALSE (s.reached);
    EXPECT_EQ (s.lastCheck, juce::Time::fromISO8601 ("2024-05-01T08:00:00.000Z"));
    EXPECT_EQ (juce::JSON::toString (s.latest, true), R"({"talvik": "0.14.0"})");
    EXPECT_EQ (s.announced, "0.13.5");

    // The texts cover nothing at all, JSON that is not an object, an object cut short, and a whole
    // object whose fields are each invalid. The last shows that a bad field falls back to its own
    // default.
    for (const char* unreadable :
         {"", "[true]", "{ \"automatic\": ", "{\"announced\": \"v2\", \"lastCheck\": \"soon\"}"})
    {
        file().replaceWithText (unreadable);
        UpdateChecker fresh (settings());
        fresh.load();
        EXPECT_TRUE (fresh.state().automatic) << unreadable;
        EXPECT_TRUE (fresh.state().reached) << unreadable;
        EXPECT_EQ (fresh.state().lastCheck.toMilliseconds(), 0) << unreadable;
        EXPECT_TRUE (fresh.state().announced.isEmpty()) << unreadable;
    }
}

TEST_F (UpdateCheckerTest, SavedFileReadsBackAsTheSameState)
{
    UpdateChecker checker (settings());
    auto& s = checker.state();
    s.automatic = false;
    s.reached = false;
    // The odd 123 ms show that the stored time keeps its milliseconds.
    s.lastCheck = juce::Time (fixedNowMs + 123);
    s.latest.getDynamicObject()->setProperty ("reverb", "1.2");
    s.announced = "0.14.0";
    ASSERT_TRUE (checker.save().wasOk());

    UpdateChecker other (settings());
    other.load();
    EXPECT_FALSE (other.state().automatic);
    EXPECT_FALSE (other.state().reached);
    EXPECT_EQ (other.state().lastCheck.toMilliseconds(), fixedNowMs + 123);
    EXPECT_EQ (other.state().latest["reverb"].toString(), "1.2");
    EXPECT_EQ (other.state().announced, "0.14.0");

    UpdateChecker never (settings());
    ASSERT_TRUE (never.save().wasOk());
    EXPECT_EQ (stored()["lastCheck"].toString(), "");
}

TEST_F (UpdateCheckerTest, TwoCheckersSharingTheFileKeepTheHigherAnnouncedVersion)
{
    UpdateChecker first (settings());
    UpdateChecker second (settings());
    first.state().announced = "0.14.0";
    ASSERT_TRUE (first.save().wasOk());

    second.state().announced = "0.15.0";
    ASSERT_TRUE (second.save().wasOk());

    // save() reads the file before writing and takes the higher announced version into its own
    // state too, so an instance with older knowledge cannot undo what another has announced.
    ASSERT_TRUE (first.save().wasOk()); // takes over 0.15.0 rather than writing 0.14.0 back
    EXPECT_EQ (first.state().announced, "0.15.0");
    EXPECT_EQ (stored()["announced"].toString(), "0.15.0");

    // The comparison is by number: 9 is below 15, although as text "0.9.0" would sort above
    // "0.15.0".
    second.state().announced = "0.9.0"; // lower than the file's: the file wins
    ASSERT_TRUE (second.save().wasOk());
    EXPECT_EQ (stored()["announced"].toString(), "0.15.0");
}

TEST_F (UpdateCheckerTest, SavingWithoutAMakersFolderFails)
{
    // With no folder there is no state file either: stateFile() gives an empty File rather than a
    // path made from the bare file name.
    UpdateChecker checker ({juce::File(), "http://127.0.0.1:9", [this] { return juce::Time (nowMs); }});
    EXPECT_TRUE (checker.save().failed());
    EXPECT_EQ (checker.stateFile(), juce::File());
}
} // namespace qel::plugin
