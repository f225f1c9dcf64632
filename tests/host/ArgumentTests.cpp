/*
 * Runs the host program once for each row of a table of faulty command lines and checks that it
 * ends by itself, with the expected exit code and a message that tells the mistake. The rows share
 * one scratch folder and one output path, and the broken inputs they name are made before the
 * table. A mistake in the options or their values expects one code, a file that cannot be found,
 * read, loaded or written the other.
 */
#include "HostProcess.h"

#include <gtest/gtest.h>

namespace kestrune::test
{
namespace
{
    constexpr int failure = 1;
    constexpr int badArguments = 2;
} // namespace

TEST (HostArguments, AMistakeEndsTheRunWithItsExitCodeAndSaysWhatIsWrong)
{
    ScratchFolder scratch;
    const auto fixture = fixtureBundle().getFullPathName();
    const auto out = scratch.path ("out.wav");

    // A bundle whose module is no library at all.
    const auto broken = scratch.file ("Broken.vst3");
    // The folder and file names follow the VST3 layout for 64-bit Linux, so only the module's
    // content is wrong.
    broken.getChildFile ("Contents/x86_64-linux").createDirectory();
    broken.getChildFile ("Contents/x86_64-linux/Broken.so").replaceWithText ("not a library");
    // The text breaks off inside a tag. The last row also uses this file as if it were a folder,
    // and nothing can be created below a plain file.
    scratch.file ("broken.xml").replaceWithText ("<PARAMETERS><PARAM id=");

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        const char* message;
    };
    // Rows about a single option carry --list-parameters or a render as well, because a bundle
    // alone is already refused with "nothing to do".
    const Case cases[] = {
        {{}, badArguments, "no plug-in bundle given"},
        {{fixture}, badArguments, "nothing to do"},
        {{fixture, "--frobnicate"}, badArguments, "unknown option '--frobnicate'"},
        {{fixture, "--render"}, badArguments, "--render needs a value"},
        {{fixture, "--render", out}, badArguments, "needs --seconds"},
        {{fixture, "--render", out, "--seconds", "0"}, badArguments, "--seconds must be above 0"},
        {{fixture, "--render", out, "--seconds", "1", "--block", "2.5"}, badArguments, "whole number"},
        {{fixture, "--render", out, "--seconds", "1", "--tempo", "fast"}, badArguments, "--tempo takes a number"},
        {{fixture, "--render", out, "--seconds", "1", "--rate", "100"}, badArguments, "--rate takes a number"},
        {{fixture, "--set", "gain", "--list-parameters"}, badArguments, "--set takes ID=VALUE"},
        {{fixture, "--set-normalised", "gain=1.5", "--list-parameters"}, badArguments, "from 0 to 1"},
        {{fixture, "--set", "loudness=3", "--list-parameters"}, badArguments, "no parameter 'loudness'"},
        {{fixture, "--set", "gain=loud", "--list-parameters"}, badArguments, "give a number"},
        {{fixture, "--set", "beats=maybe", "--list-parameters"}, badArguments, "none of the values of beats"},
        {{fixture, "--screenshot", scratch.path ("a.png"), "--list-parameters"},
         badArguments,
         "--screenshot needs --editor"},
        {{fixture, "--editor", "--render", out, "--seconds", "1"}, badArguments, "cannot be combined"},
        {{fixture, fixture, "--list-parameters"}, badArguments, "only with --editor"},
        {{fixture, "--editor", "--reopen", "1"}, badArguments, "--reopen takes a number from 2"},
        {{fixture, "--editor", "--reopen", "2", "--paint-time"}, badArguments, "--reopen runs alone"},
        {{scratch.path ("Missing.vst3"), "--list-parameters"}, failure, "no plug-in bundle at"},
        {{broken.getFullPathName(), "--list-parameters"}, failure, "could not load a plug-in"},
        {{fixture, "--render", scratch.path ("missing.wav"), out}, failure, "no WAV file at"},
        {{fixture, "--preset", scratch.path ("missing.xml"), "--list-parameters"}, failure, "no preset file"},
        {{fixture, "--preset", scratch.path ("broken.xml"), "--list-parameters"}, failure, "not well-formed XML"},
        {{fixture, "--render", scratch.path ("broken.xml/out.wav"), "--seconds", "1"}, failure, "cannot write"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto run = runHost (c.arguments);
        // Ends the test here, since a run that was cut off has no exit code worth comparing.
        ASSERT_TRUE (run.finished);
        EXPECT_EQ (run.exitCode, c.exitCode);
        EXPECT_TRUE (run.output.contains (c.message)) << run.output;
    }
    // Many rows name this output, and a refused run must not leave even an empty file there.
    EXPECT_FALSE (scratch.file ("out.wav").exists());
}
} // namespace kestrune::test
