#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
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

/** Runs kestrune-host with these arguments. */
ProcessResult runHost (const juce::StringArray& arguments, int timeoutMilliseconds = 60000);

juce::File hostProgram();
juce::File fixtureBundle();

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

/** A WAV file as channels of samples. */
struct WavContent
{
    std::vector<std::vector<float>> channels;
    double sampleRate = 0;
};

void writeWav (const juce::File& file, const WavContent& content);
WavContent readWavFile (const juce::File& file);
} // namespace kestrune::test
