#pragma once

#include "Options.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <ostream>

namespace kestrune::host
{
/** Finds a plug-in's parameters by the identifiers the plug-in gave them. A VST3 host sees only numbers, which a
    JUCE plug-in derives from its identifiers by a hash; the identifiers themselves are read back from the
    plug-in's state, where they name the saved values. */
class Parameters
{
public:
    explicit Parameters (juce::AudioPluginInstance& plugin);

    /** By identifier, then by host number, then by name (exactly, then ignoring case); nullptr when none. */
    juce::AudioProcessorParameter* find (const juce::String& identifier) const;

    /** The identifier the plug-in gave it, else its host number. */
    juce::String identifierOf (const juce::AudioProcessorParameter& parameter) const;

    /** Applies a setting and returns the parameter's text afterwards. Throws a HostError for an unknown
        parameter or a value it cannot take. */
    juce::String apply (const ParameterSetting& setting) const;

    /** Prints a header and one tab-separated line per parameter: id, name, default, value. */
    void list (std::ostream& out) const;

private:
    float normalisedFromPlain (juce::AudioProcessorParameter& parameter, const juce::String& value) const;

    juce::AudioPluginInstance& plugin;
    std::map<juce::String, juce::String> identifiersByHostNumber;
};

/** The text of a value with the parameter's unit, "-6.0 dB". */
juce::String describeValue (const juce::AudioProcessorParameter& parameter, float normalised);
} // namespace kestrune::host
