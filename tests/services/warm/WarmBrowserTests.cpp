#include "shared/services/editor/KeyForwarding.h"
#include "shared/services/editor/WarmBrowser.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

namespace
{
using qel::plugin::platform::WarmBrowserEnvironment;
using qel::plugin::webface::WarmWebView2;

// The start function is static and has no object to keep its counts in, so they are static too and
// carry over from one test to the next until SetUp clears them.
struct StandInStarts
{
    static inline int started = 0, released = 0, refusalsLeft = 0;
    static inline std::string folder;

    struct Environment : WarmBrowserEnvironment
    {
        // The only sign that the singleton has let go of its environment.
        ~Environment() override { ++released; }
    };

    static std::unique_ptr<WarmBrowserEnvironment> start (const std::string& userDataFolder)
    {
        folder = userDataFolder;
        // A refusal returns before the count is raised, so started counts successful starts only.
        if (refusalsLeft > 0)
        {
            --refusalsLeft;
            return nullptr;
        }
        ++started;
        return std::make_unique<Environment>();
    }
};

class WarmBrowser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The deletion has to come before the reset: destroying an environment left from earlier
        // raises released, which would otherwise begin the test at 1.
        WarmWebView2::deleteInstance();
        StandInStarts::started = StandInStarts::released = StandInStarts::refusalsLeft = 0;
    }
    void TearDown() override { WarmWebView2::deleteInstance(); }

    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("warm");
};

TEST_F (WarmBrowser, StartsOnceForManyEditorsAndReleasesAtShutdown)
{
    for (int editor = 0; editor < 3; ++editor)
        WarmWebView2::getInstance()->keepWarm (folder, StandInStarts::start);

    EXPECT_EQ (StandInStarts::started, 1);
    EXPECT_EQ (StandInStarts::released, 0);
    EXPECT_EQ (StandInStarts::folder, folder.getFullPathName().toStdString());

    WarmWebView2::deleteInstance(); // what the module's shutdown does to every object deleted at shutdown
    EXPECT_EQ (StandInStarts::released, 1);
    EXPECT_EQ (WarmWebView2::getInstanceWithoutCreating(), nullptr);

    // The module loaded again starts its own.
    WarmWebView2::getInstance()->keepWarm (folder, StandInStarts::start);
    EXPECT_EQ (StandInStarts::started, 2);
}

TEST_F (WarmBrowser, ARefusedStartIsTriedAgainByTheNextEditor)
{
    StandInStarts::refusalsLeft = 1;
    auto* warm = WarmWebView2::getInstance();

    // The refused start leaves nothing behind, the second call starts the environment, and the
    // third finds it running, hence a single start in the end.
    warm->keepWarm (folder, StandInStarts::start);
    EXPECT_FALSE (warm->isWarm());
    warm->keepWarm (folder, StandInStarts::start);
    warm->keepWarm (folder, StandInStarts::start);
    EXPECT_TRUE (warm->isWarm());
    EXPECT_EQ (StandInStarts::started, 1);
}

TEST_F (WarmBrowser, EditorOptionsCarryTheSharedFolderTheScriptAndTheListener)
{
    // Has to exist before passKeysToHost is called, since the expected data folder lies beneath
    // this home.
    kestrune::test::TestHome home;
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component editor;

    const auto options = qel::plugin::webface::passKeysToHost ({}, editor);

    const auto expectedFolder = home.folder().getChildFile (".local/share/Kestrune/WebView2");
    EXPECT_EQ (options.getWinWebView2BackendOptions().getUserDataFolder(), expectedFolder);
    EXPECT_TRUE (options.getWinWebView2BackendOptions().getIsStatusBarDisabled());
    ASSERT_EQ (options.getUserScripts().size(), 1);
    EXPECT_EQ (options.getUserScripts()[0], juce::String (qel::plugin::webface::keyForwardingScript()));
    ASSERT_EQ (options.getEventListeners().size(), 1u);
    EXPECT_EQ (options.getEventListeners().front().first, juce::Identifier ("hostKey"));
    // Nothing here calls keepWarm directly: passKeysToHost has done it while building the options.
    EXPECT_TRUE (WarmWebView2::getInstance()->isWarm());

    // A second editor adds its own script and listener but no second environment.
    const auto again = qel::plugin::webface::passKeysToHost ({}, editor);
    EXPECT_EQ (again.getUserScripts().size(), 1);
}
} // namespace
