/*
 * Calls ServiceFeed the way a page would and checks the status objects it returns, the links it
 * opens and what is saved in updates.json. The fixture supplies a folder, a clock and a list of
 * opened addresses, and its two helpers wire these into an UpdateChecker and a feed on top of it.
 * Tests set versions and times directly in the checker's state; those that need a real check use a
 * LoopbackServer and run the message loop until the check is over.
 */
#include "shared/services/updates/ServiceFeed.h"

#include "LoopbackServer.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

namespace qel::plugin::webface
{
using updatestest::LoopbackServer;
using updatestest::pumpUntil;

namespace
{
    constexpr juce::int64 fixedNowMs = 1714651200000; // 2024-05-02T12:00:00Z
    constexpr juce::int64 dayMs = 86400 * 1000;
    // The .test ending is reserved for testing, so this address belongs to no real site.
    const char* site = "https://site.test";
} // namespace

// A random folder name keeps tests apart, even when several run at once. The juce member is
// declared first, so it is set up before the other members and torn down after them.
class ServiceFeedTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("feed-test-" + juce::Uuid().toString());
    // The checker's clock reads this member on each call, so changing it moves the time for
    // checkers already made.
    juce::int64 nowMs = fixedNowMs;
    juce::StringArray opened;

    // Locals of the test body are gone by now, so no checker or feed held there can still write to
    // the folder.
    ~ServiceFeedTest() override { folder.deleteRecursively(); }

    // The clock captures the fixture, so a checker must not be used after the fixture is gone.
    std::shared_ptr<UpdateChecker> checker (const juce::String& address = site, bool automatic = false)
    {
        auto made = std::make_shared<UpdateChecker> (
            UpdateChecker::Settings{folder, address, [this] { return juce::Time (nowMs); }});
        made->state().automatic = automatic; // so that constructing a feed asks the network for nothing
        return made;
    }

    // The feed shares ownership of the checker, and a test that wants to look at the state later
    // keeps its own pointer. Opened addresses are recorded with their query part, which the
    // changelog link needs.
    std::unique_ptr<ServiceFeed> feed (std::shared_ptr<UpdateChecker> c, const char* product = "talvik")
    {
        return std::make_unique<ServiceFeed> (product, std::move (c),
                                              [this] (const juce::URL& url) { opened.add (url.toString (true)); });
    }

    juce::File file() const { return folder.getChildFile ("updates.json"); }
};

// Comparing the whole text also pins the names and order of the fields. The product's own version,
// 0.13.0, is what makes 0.14.0 count as newer in the other tests.
TEST_F (ServiceFeedTest, StatusBeforeAnyCheck)
{
    auto f = feed (checker());
    const auto s = f->status (true, {});
    EXPECT_EQ (juce::JSON::toString (s, true),
               R"({"product": "talvik", "ok": true, "message": "", "version": "0.13.0", "updates": {"enabled": true, )"
               R"("automatic": false, "checking": false, "reached": true, "checked": "", "latest": "", )"
               R"("available": false, "announce": false}})");
}

TEST_F (ServiceFeedTest, AnnouncingANewerVersionOnceTurnsAnnounceOffButKeepsItAvailable)
{
    auto c = checker();
    // Stands in for a finished check: the latest versions are kept in one object with the product
    // as key.
    c->state().latest.getDynamicObject()->setProperty ("talvik", "0.14.0");
    auto f = feed (c);
    auto updates = [] (const juce::var& s) { return s["updates"]; };

    auto before = updates (f->status (true, {}));
    EXPECT_TRUE (static_cast<bool> (before["available"]));
    EXPECT_TRUE (static_cast<bool> (before["announce"]));
    EXPECT_EQ (before["latest"].toString(), "0.14.0");

    const auto after = updates (f->markAnnounced ("0.14.0"));
    EXPECT_FALSE (static_cast<bool> (after["announce"]));
    EXPECT_TRUE (static_cast<bool> (after["available"]));
    // The announcement is written to the file within the call, without a separate save.
    EXPECT_EQ (juce::JSON::parse (file().loadFileAsString())["announced"].toString(), "0.14.0");

    // Older, equal or invalid versions change nothing and write nothing.
    ASSERT_TRUE (file().deleteFile());
    // One version is older and one equal; 0.15.0 would be newer but its leading blank makes it
    // invalid, and the last value is void. The file has just been deleted, so any write would
    // bring it back and fail the final check.
    for (const juce::var& ignored : {juce::var ("0.12.0"), juce::var ("0.14.0"), juce::var (" 0.15.0"), juce::var()})
    {
        const auto answer = f->markAnnounced (ignored);
        EXPECT_EQ (juce::JSON::toString (answer), juce::JSON::toString (f->status (true, {})));
        EXPECT_EQ (c->state().announced, "0.14.0");
    }
    EXPECT_FALSE (file().exists());
}

TEST_F (ServiceFeedTest, AnnouncedVersionTakenOverFromAnotherPluginHidesTheAnnouncement)
{
    auto c = checker();
    c->state().latest.getDynamicObject()->setProperty ("talvik", "0.14.0");
    // A second checker on the same folder plays the other plugin. It saves after the first checker
    // was made, so the first can learn of the announcement only by reading the file again when the
    // feed is built.
    auto elsewhere = checker();
    elsewhere->state().announced = "0.14.0";
    ASSERT_TRUE (elsewhere->save().wasOk());

    auto f = feed (c); // re-reads announced on construction
    EXPECT_FALSE (static_cast<bool> (f->status (true, {})["updates"]["announce"]));
}

TEST_F (ServiceFeedTest, CheckingFromThePageWhileACheckRunsMakesNoSecondRequest)
{
    // The delay of 300 ms keeps the first check running while the second call is made.
    LoopbackServer server (LoopbackServer::Mode::answer, 200, R"({"talvik": {"version": "0.14.0"}})", 0, 300);
    auto c = checker (server.address());
    auto f = feed (c);
    EXPECT_TRUE (static_cast<bool> (f->updateCheck()["updates"]["checking"]));
    EXPECT_TRUE (static_cast<bool> (f->updateCheck()["updates"]["checking"]));
    ASSERT_TRUE (pumpUntil ([&] { return ! c->state().checking; }));
    EXPECT_EQ (server.requestCount(), 1);
    const auto updates = f->status (true, {})["updates"];
    EXPECT_EQ (updates["latest"].toString(), "0.14.0");
    // The time comes from the fixture's clock and not from the system, so it can be compared
    // exactly.
    EXPECT_EQ (juce::Time::fromISO8601 (updates["checked"].toString()).toMilliseconds(), fixedNowMs);
}

TEST_F (ServiceFeedTest, SwitchingAutomaticChecksOnChecksWhenTheLastCheckIsOld)
{
    LoopbackServer server (LoopbackServer::Mode::answer, 200, "{}");
    auto c = checker (server.address());
    // Two days before the fixed time is old enough for a check to be due.
    c->state().lastCheck = juce::Time (fixedNowMs - 2 * dayMs);
    auto f = feed (c);
    // Switching off saves the choice but starts no check, although one is due.
    EXPECT_FALSE (static_cast<bool> (f->setAutomatic (false)["updates"]["checking"]));
    EXPECT_FALSE (static_cast<bool> (juce::JSON::parse (file().loadFileAsString())["automatic"]));

    const auto answer = f->setAutomatic (true);
    EXPECT_TRUE (static_cast<bool> (answer["updates"]["automatic"]));
    EXPECT_TRUE (static_cast<bool> (answer["updates"]["checking"]));
    // Lets the check finish before the server and the checker go out of scope.
    ASSERT_TRUE (pumpUntil ([&] { return ! c->state().checking; }));
}

// Keys must match exactly, so "Download" opens nothing. The site link has a page of its own for
// talvik and pasquin-free, whereas reverb leads to the front page.
TEST_F (ServiceFeedTest, OpensTheSiteLinksAndIgnoresUnknownKeys)
{
    struct Case
    {
        const char* product;
        const char* key;
        const char* address; // empty: nothing opened
    };
    constexpr Case cases[] = {
        {"talvik", "download", "https://site.test/download"},
        {"talvik", "contact", "https://site.test/contact"},
        {"talvik", "privacy", "https://site.test/privacy"},
        {"talvik", "site", "https://site.test/talvik"},
        {"pasquin-free", "site", "https://site.test/pasquin-free"},
        {"reverb", "site", "https://site.test/"},
        {"glitchen", "changelog", "https://site.test/changelog?product=glitchen"},
        {"talvik", "Download", ""},
        {"talvik", "", ""},
    };
    for (const auto& c : cases)
    {
        // The list belongs to the fixture and would otherwise still hold the address from the row
        // before.
        opened.clear();
        auto f = feed (checker(), c.product);
        // The answer is true for unknown keys as well, so only the list tells whether something
        // was opened.
        EXPECT_TRUE (static_cast<bool> (f->openLink (juce::String (c.key))));
        EXPECT_EQ (opened.joinIntoString ("|"), c.address) << c.product << " " << c.key;
    }
}

TEST_F (ServiceFeedTest, TheModuleSharesOneCheckerWhileItIsHeld)
{
    kestrune::test::TestHome home;
    auto first = UpdateChecker::shared();
    auto second = UpdateChecker::shared();
    EXPECT_EQ (first.get(), second.get());
    // Set in memory and not saved here, so the mark is lost with the instance. Finding it empty
    // after both pointers are released shows that shared() made a new checker.
    first->state().announced = "7.0";
    first.reset();
    second.reset();
    EXPECT_TRUE (UpdateChecker::shared()->state().announced.isEmpty()); // a fresh instance, loaded anew
}
} // namespace qel::plugin::webface
