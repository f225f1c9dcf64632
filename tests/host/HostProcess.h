#pragma once

#include "tests/support/ChildProcesses.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <vector>

namespace kestrune::test
{
/** Runs kestrune-host with these arguments. */
ProcessResult runHost (const juce::StringArray& arguments, int timeoutMilliseconds = 60000);

juce::File hostProgram();
juce::File fixtureBundle();

/** A WAV file as channels of samples. */
struct WavContent
{
    std::vector<std::vector<float>> channels;
    double sampleRate = 0;
};

void writeWav (const juce::File& file, const WavContent& content);
WavContent readWavFile (const juce::File& file);
} // namespace kestrune::test
