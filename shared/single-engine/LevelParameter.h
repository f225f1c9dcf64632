#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qel::plugin
{
/** The output level as a single effect shows it: one decimal, "+" above 0.05, and a magnitude below 0.05 read as
    0, so that 3.5 reads "+3.5 dB", 0 reads "0.0 dB" and -6 reads "-6.0 dB". */
juce::String decibelText (float value, int maximumLength = 0);

/** Appends "level": -12..12 dB in steps of 0.1, default 0, shown with decibelText and read by the framework's number
    parsing. */
void addLevelParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout);
} // namespace qel::plugin
