#pragma once

#include "HostError.h"
#include "Options.h"
#include "Parameters.h"
#include "SignalSources.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrune::host
{
/** Shows the plug-in's editor (or, when it has none, its parameters) in a window while the source plays through
    it, until the window closes, a signal asks it to, the screenshot is written or the paint time is measured;
    applies the automation on the way and, at the end, saves the state. Runs the message loop; call on the
    message thread. */
ExitCode runEditor (juce::AudioPluginInstance& plugin, SignalSource& source, const HostOptions& options,
                    const Parameters& parameters);
} // namespace kestrune::host
