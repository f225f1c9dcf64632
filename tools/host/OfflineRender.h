#pragma once

#include "Options.h"
#include "SignalSources.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrune::host
{
/** Renders length samples of the source through the plug-in as fast as it goes, writing the output WAV and the
    MIDI file that the options name. Throws a HostError when a file cannot be written. */
void renderOffline (juce::AudioPluginInstance& plugin, SignalSource& source, const HostOptions& options,
                    double sampleRate, juce::int64 length);
} // namespace kestrune::host
