#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace kestrune::host
{
/** Loads the first plug-in of a VST3 bundle (X.vst3, a folder holding Contents/<architecture>/X.so). Throws a
    HostError, saying why, when the bundle is missing or holds nothing that loads. Call on the message thread. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::File& bundle, double sampleRate, int blockSize);
} // namespace kestrune::host
