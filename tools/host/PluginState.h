#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrune::host
{
/** The plug-in's own state chunk, as its getStateInformation writes it. JUCE's VST3 host keeps that chunk inside
    a state of its own (the component's and the controller's chunks in base64); these unwrap and wrap it. */
juce::MemoryBlock readPluginChunk (juce::AudioPluginInstance& plugin);
void writePluginChunk (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& chunk);

/** Loads a preset file: an XML file whose root element the plug-in's state understands (a JUCE plug-in reads it
    in the binary form of copyXmlToBinary, which this makes), a raw state chunk, or a whole state as JUCE's
    VST3 host keeps it (VST3PluginState).
    Throws a HostError when the file is missing, empty or broken XML. Call on the message thread. */
void loadPreset (juce::AudioPluginInstance& plugin, const juce::File& file);
} // namespace kestrune::host
