// The web editor in the real browser: the host opens the editor fixture under a virtual display, the test page
// drives the natives and relays through the framework's own front end, and each run leaves a report of what the
// page measured. A second run reopens the editor from the state that the first one saved.
#include "HostProcess.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace kestrune::test
{
namespace
{
    // The limit holds for one attempt. runPage may make two, so a phase can take up to 240
    // seconds.
    constexpr int runTimeoutMilliseconds = 120000;

    juce::File editorFixtureBundle()
    {
        return juce::File (KESTRUNE_EDITOR_FIXTURE);
    }

    /** The report of one run: each line is "<what> <value>". */
    struct PageRun
    {
        // The outcome of the last attempt, when there were two.
        ProcessResult process;
        std::map<juce::String, juce::String> values;
        juce::StringArray lines;

        // A line that never came reads as "<no report>", so it differs from one reported with an
        // empty value. number() turns that text into 0, which is why the tests expect numbers
        // other than 0.
        [[nodiscard]] juce::String operator[] (const juce::String& what) const
        {
            const auto found = values.find (what);
            return found != values.end() ? found->second : juce::String ("<no report>");
        }
        [[nodiscard]] juce::var json (const juce::String& what) const { return juce::JSON::parse ((*this)[what]); }
        [[nodiscard]] double number (const juce::String& what) const { return (*this)[what].getDoubleValue(); }
    };

    juce::String describe (const PageRun& run)
    {
        return "report:\n" + run.lines.joinIntoString ("\n") + "\nhost output:\n" + run.process.output;
    }

    // The phase is part of the report's and the state's file names, so two runs can share one home
    // without overwriting each other's files.
    PageRun runPage (const ScratchFolder& home, const juce::String& phase, const juce::File& restoreFrom = {})
    {
        const auto report = home.file ("report-" + phase + ".txt");
        // env sets the variables for everything started below it: xvfb-run, the display, the host
        // and its children. With -a, xvfb-run looks for a free display number. The text after -s
        // goes to the X server and must stay one element, spaces included.
        juce::StringArray commandLine{findProgram ("env").getFullPathName(),
                                      "HOME=" + home.file ({}).getFullPathName(),
                                      "KESTRUNE_EDITOR_FIXTURE_PHASE=" + phase,
                                      "KESTRUNE_EDITOR_FIXTURE_REPORT=" + report.getFullPathName(),
                                      "KESTRUNE_EDITOR_FIXTURE_STATE=" + home.path ("state-" + phase + ".bin"),
                                      findProgram ("xvfb-run").getFullPathName(),
                                      "-a",
                                      "-s",
                                      "-screen 0 1280x1024x24",
                                      hostProgram().getFullPathName(),
                                      editorFixtureBundle().getFullPathName(),
                                      "--editor",
                                      "--stopped"};
        // A default-made File means a fresh start. Otherwise the saved state is handed over
        // through the host's preset option.
        if (restoreFrom != juce::File())
            commandLine.addArray ({"--preset", restoreFrom.getFullPathName()});

        // Two runs that start at once may pick the same free display number; the loser finds no display.
        constexpr int noDisplay = 3;
        PageRun run;
        run.process = runProcess (commandLine, runTimeoutMilliseconds);
        // Tried again once, and only while there is no report: a report shows that the page did
        // run, so a second run would hide a real failure.
        if (run.process.finished && run.process.exitCode == noDisplay && ! report.existsAsFile())
            run.process = runProcess (commandLine, runTimeoutMilliseconds);
        report.readLines (run.lines);
        run.lines.removeEmptyStrings();
        // Splits at the first space only, so a value may hold spaces itself. "dragged 360x600"
        // gives "dragged" and "360x600", while "done" has no space and gets an empty value. If a
        // name comes twice, the later line wins.
        for (const auto& line : run.lines)
            run.values[line.upToFirstOccurrenceOf (" ", false, false)] = line.fromFirstOccurrenceOf (" ", false, false);
        return run;
    }

    juce::String presetName()
    {
        // The name mixes characters of one, two and three bytes in UTF-8. fromUTF8 is needed
        // because the plain String constructor expects ASCII.
        return juce::String::fromUTF8 ("Åsa — Ünïcødé 雪");
    }

    bool listsName (const juce::var& names, const juce::String& name)
    {
        // getArray() is null for a var that is no array, so the type is checked first.
        return names.isArray() && names.getArray()->contains (name);
    }
} // namespace

// The two browser runs are made once, before the first test, and the tests only read what they
// left. The order matters: the second run starts from the state file that the first one wrote.
class RealWebView : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Leaves home null, which SetUp() takes as the sign to skip each test.
        if (! findProgram ("xvfb-run").existsAsFile())
            return;
        home = std::make_unique<ScratchFolder>();
        const auto homePath = home->file ({}).getFullPathName();
        first = runPage (*home, "first");
        // Taken before the second run starts: that run carries the same HOME, so its processes
        // could not be told from these.
        leftAfterFirst = reapProcessesWithHome (homePath);
        reopened = runPage (*home, "reopened", home->file ("state-first.bin"));
        leftAfterReopening = reapProcessesWithHome (homePath);
    }

    static void TearDownTestSuite() { home.reset(); }

    void SetUp() override
    {
        if (home == nullptr)
            GTEST_SKIP() << "xvfb-run is not installed";
    }

    // Static, because the test framework makes a new fixture object for each test.
    static inline std::unique_ptr<ScratchFolder> home;
    static inline PageRun first, reopened;
    static inline std::vector<int> leftAfterFirst, leftAfterReopening;
};

TEST_F (RealWebView, BothRunsFinishThePageAndLeaveNoProcessBehind)
{
    for (const auto* run : {&first, &reopened})
    {
        ASSERT_TRUE (run->process.finished) << describe (*run);
        EXPECT_EQ (run->process.exitCode, 0) << describe (*run);
        EXPECT_EQ (run->lines.indexOf ("done"), run->lines.size() - 1) << describe (*run);
        EXPECT_EQ ((*run)["error"], "<no report>") << describe (*run);
    }
    // Xvfb, the host, the browser's helper and its web processes all carry the run's HOME.
    EXPECT_TRUE (leftAfterFirst.empty()) << leftAfterFirst.size() << " processes outlived the first run";
    EXPECT_TRUE (leftAfterReopening.empty()) << leftAfterReopening.size() << " processes outlived the second run";
}

TEST_F (RealWebView, OpensAtTheProductSizeAndTakesTheReportedDesignSize)
{
    // This run restores no state, so neither size can come from an earlier editor.
    EXPECT_EQ (first["opened"], "320x480") << describe (first);
    EXPECT_EQ (first["reported"], "300x500") << describe (first);
}

TEST_F (RealWebView, RelaysFollowTheParametersBothWays)
{
    // gain spans -60..12 dB linearly: 0.25 of the way is -42 dB, 0.75 is -6 dB.
    EXPECT_NEAR (first.number ("gain.fromPage"), -42.0, 1e-4) << describe (first);
    EXPECT_NEAR (first.number ("gain.onPage"), -6.0, 1e-4) << describe (first);
    EXPECT_EQ (first["bypass.onPage"], "true") << describe (first);
    // Compared as JSON text, so the order and the spacing count too.
    EXPECT_EQ (first["mode.choices"], R"(["Soft","Hard","Wild"])") << describe (first);
    // Index 2 is "Wild", the last of the three choices.
    EXPECT_EQ (first.number ("mode.fromPage"), 2.0) << describe (first);
}

TEST_F (RealWebView, APresetWithANonAsciiNameIsSavedListedLoadedAndDeleted)
{
    const auto name = presetName();
    // The answer is an array: the success flag, a text that is empty here, and the name as stored.
    // The name must come back unchanged from the page.
    const auto saved = first.json ("preset.saved");
    EXPECT_EQ (saved[0], juce::var (true)) << describe (first);
    EXPECT_EQ (saved[1].toString(), "") << describe (first);
    EXPECT_EQ (saved[2].toString(), name) << describe (first);
    EXPECT_TRUE (listsName (first.json ("preset.listed"), name)) << describe (first);

    const auto loaded = first.json ("preset.loaded");
    EXPECT_EQ (loaded[0], juce::var (true)) << describe (first);
    EXPECT_EQ (loaded[1].toString(), name) << describe (first);
    EXPECT_NEAR (first.number ("preset.gainAfterLoad"), -42.0, 1e-4) << describe (first); // as saved, not 12

    EXPECT_EQ (first["preset.deleted"], "true") << describe (first);
    EXPECT_FALSE (listsName (first.json ("preset.listedAfterDelete"), name)) << describe (first);
}

TEST_F (RealWebView, AFailingNativeShowsItsErrorText)
{
    const auto failure = first.json ("failure");
    EXPECT_EQ (failure[0], juce::var (false)) << describe (first);
    EXPECT_EQ (failure[1].toString(), "That preset is no longer there.") << describe (first);

    const auto texts = first.json ("knobText");
    // The text is the choice's name, not its index.
    EXPECT_EQ (texts[0].toString(), "Wild") << describe (first);
    EXPECT_EQ (texts[1].toString(), "") << describe (first); // no such parameter
}

TEST_F (RealWebView, SizeAndThemeSurviveClosingAndReopeningTheEditor)
{
    // The corner drag keeps the design's 3:5 shape: 300 + 60 by 500 + 100.
    ASSERT_EQ (first["dragged"], "360x600") << describe (first);

    // 360x600 is 1.2 times the design size in both directions. The design size itself stays
    // 300x500, and the page's report of it must not undo the restored size as it replaced the
    // opening size in the first run.
    EXPECT_EQ (reopened["opened"], "360x600") << describe (reopened);
    EXPECT_EQ (reopened["theme"], R"(["dusk"])") << describe (reopened);
    EXPECT_EQ (reopened["designSize"], "[300,500]") << describe (reopened);
    EXPECT_EQ (reopened["reported"], "360x600") << describe (reopened);
}

TEST_F (RealWebView, TheTickTellsThePageAboutThePresetSelection)
{
    // Matched as a whole line, so its place among the other lines does not matter.
    EXPECT_TRUE (first.lines.contains ("presetSelection seen")) << describe (first);
}
} // namespace kestrune::test
