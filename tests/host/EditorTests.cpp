/*
 * Starts the host program as a child process with the fixture plug-in and --editor, and judges it
 * from outside by exit code, printed text and the picture it saves. The first test takes the
 * display away; the other two run under xvfb-run, and are skipped where that is not installed. A
 * run that does not finish in its time ends the test before its results are read.
 */
#include "HostProcess.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <set>

namespace kestrune::test
{
namespace
{
    constexpr int noDisplay = 3;
} // namespace

TEST (HostEditor, WithoutADisplayItFailsAtOnceWithAMessage)
{
    const auto env = findProgram ("env");
    ASSERT_TRUE (env.existsAsFile());

    // env -u removes DISPLAY for the child alone, so the test gives the same result on a desktop
    // and on a build machine.
    const auto run = runProcess ({env.getFullPathName(), "-u", "DISPLAY", hostProgram().getFullPathName(),
                                  fixtureBundle().getFullPathName(), "--editor"},
                                 30000);
    ASSERT_TRUE (run.finished);
    EXPECT_EQ (run.exitCode, noDisplay);
    EXPECT_TRUE (run.output.contains ("--editor needs a display")) << run.output;
}

TEST (HostEditor, UnderXvfbItWritesAPictureOfTheEditorAndQuits)
{
    const auto xvfbRun = findProgram ("xvfb-run");
    if (! xvfbRun.existsAsFile())
        GTEST_SKIP() << "xvfb-run is not installed";

    ScratchFolder scratch;
    // With -a xvfb-run picks a free server number, so runs side by side do not collide. It passes
    // the host's exit code on.
    const auto run = runProcess ({xvfbRun.getFullPathName(), "-a", hostProgram().getFullPathName(),
                                  fixtureBundle().getFullPathName(), "--editor", "--screenshot",
                                  scratch.path ("editor.png"), "--after", "1.5"},
                                 60000);
    ASSERT_TRUE (run.finished) << run.output;
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto picture = juce::ImageFileFormat::loadFrom (scratch.file ("editor.png"));
    // A missing or unreadable file gives a null image, which must stop the test before its pixels
    // are read.
    ASSERT_TRUE (picture.isValid());
    EXPECT_GT (picture.getWidth(), 100);
    EXPECT_GT (picture.getHeight(), 30);

    // The generic editor draws names, a slider and a switch on its background: a blank or black grab has one colour.
    std::set<juce::uint32> colours;
    // Every second pixel in both directions, a quarter of the picture, is enough to count colours.
    for (int y = 0; y < picture.getHeight(); y += 2)
        for (int x = 0; x < picture.getWidth(); x += 2)
            colours.insert (picture.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 8u);
}
TEST (HostEditor, ReopeningTheEditorCountsWhatIsLeftBehind)
{
    const auto xvfbRun = findProgram ("xvfb-run");
    if (! xvfbRun.existsAsFile())
        GTEST_SKIP() << "xvfb-run is not installed";

    const auto run = runProcess ({xvfbRun.getFullPathName(), "-a", hostProgram().getFullPathName(),
                                  fixtureBundle().getFullPathName(), "--editor", "--reopen", "6"},
                                 120000);
    ASSERT_TRUE (run.finished) << run.output;
    EXPECT_EQ (run.exitCode, 0) << run.output;
    // The generic editor holds no descriptor or process of its own once closed.
    const auto report = run.output.fromFirstOccurrenceOf ("reopened 6 times: descriptors ", false, false);
    // The text is empty when the host did not print the phrase with exactly this count of
    // reopenings.
    ASSERT_TRUE (report.isNotEmpty()) << run.output;
    // getIntValue stops at the first character that is not a digit, so "14 -> 15" gives 14 here
    // and 15 below.
    const auto before = report.getIntValue();
    const auto after = report.fromFirstOccurrenceOf ("-> ", false, false).getIntValue();
    // Standard input, output and error are three descriptors already. The check also keeps two
    // unreadable numbers, 0 and 0, from passing as equal.
    EXPECT_GT (before, 2);
    EXPECT_EQ (after, before) << run.output;
    EXPECT_TRUE (run.output.contains ("child processes 0 -> 0")) << run.output;
}
} // namespace kestrune::test
