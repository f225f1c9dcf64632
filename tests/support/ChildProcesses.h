#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace kestrune::test
{
/** What a run of a program left: its exit code and everything it printed. */
struct ProcessResult
{
    int exitCode = -1;
    juce::String output;
    bool finished = false;
};

/** Runs a command line to its end (or the time-out). */
ProcessResult runProcess (const juce::StringArray& commandLine, int timeoutMilliseconds = 60000);

/** A program found on PATH; the default File when there is none. */
juce::File findProgram (const juce::String& name);

/** A folder of its own for each test, removed at the end. */
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();

    ScratchFolder (const ScratchFolder&) = delete;
    ScratchFolder& operator= (const ScratchFolder&) = delete;

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
    juce::String path (const juce::String& name) const { return file (name).getFullPathName(); }

private:
    juce::File folder;
};

/** The processes whose environment holds this HOME: everything a run under its own HOME started, down to a
    browser's helpers. */
std::vector<int> processesWithHome (const juce::String& home);

/** Waits for the processes of a run to end; ends those still there after the grace time, and answers them. */
std::vector<int> reapProcessesWithHome (const juce::String& home);
} // namespace kestrune::test
