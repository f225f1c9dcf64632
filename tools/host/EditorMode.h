#pragma once

#include "HostError.h"
#include "Options.h"
#include "Parameters.h"
#include "SignalSources.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace kestrune::host
{
/** A further plug-in shown beside the first, with what it plays. */
struct Companion
{
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<SignalSource> source;
};

/** Shows the plug-in's editor (or, when it has none, its parameters) in a window while the source plays through
    it, until the window closes, a signal asks it to, the screenshot is written or the paint time is measured;
    applies the automation on the way and, at the end, saves the state. The companions' editors open beside it,
    each playing its own source. With `--reopen` it runs the reopening trial instead. Runs the message loop; call
    on the message thread. */
ExitCode runEditor (juce::AudioPluginInstance& plugin, SignalSource& source, const HostOptions& options,
                    const Parameters& parameters, std::vector<Companion>& companions);
} // namespace kestrune::host
