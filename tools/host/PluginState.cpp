/*
 * Moves a plug-in's state in and out of the VST3 host's XML wrapper and sorts preset files by
 * form. Reading takes the component's base64 chunk out of that XML and writing builds the XML
 * anew; for other formats the chunk passes through as it is. loadPreset sends a whole host state
 * straight to the plug-in and hands everything else to writePluginChunk.
 */
#include "PluginState.h"

#include "HostError.h"

#include <algorithm>
#include <iterator>

namespace kestrune::host
{
namespace
{
    const juce::Identifier hostStateTag{"VST3PluginState"};
    const juce::Identifier componentTag{"IComponent"};

    bool isVst3 (const juce::AudioPluginInstance& plugin)
    {
        return plugin.getPluginDescription().pluginFormatName == "VST3";
    }

    /** An XML file starts with '<' after white space and perhaps a UTF-8 byte order mark; a binary chunk does not. */
    bool looksLikeXml (const juce::MemoryBlock& data)
    {
        constexpr unsigned char byteOrderMark[] = {0xef, 0xbb, 0xbf};
        const auto* bytes = static_cast<const unsigned char*> (data.getData());
        const auto size = data.getSize();
        size_t i = 0;
        if (size >= 3 && std::equal (std::begin (byteOrderMark), std::end (byteOrderMark), bytes))
            i = 3;
        // For the bytes EF BB BF 0A 3C, i goes from 3 to 4 and finds '<'. The bound on i makes
        // empty or blank data count as not XML.
        while (i < size && juce::CharacterFunctions::isWhitespace (static_cast<char> (bytes[i])))
            ++i;
        return i < size && bytes[i] == '<';
    }
} // namespace

juce::MemoryBlock readPluginChunk (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    if (! isVst3 (plugin))
        return state;

    // Stays empty when the state is not XML in JUCE's binary form or has no component element, so
    // callers can get an empty block back.
    juce::MemoryBlock chunk;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize())))
        if (auto* component = xml->getChildByName (componentTag))
            chunk.fromBase64Encoding (component->getAllSubText());
    return chunk;
}

void writePluginChunk (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& chunk)
{
    if (! isVst3 (plugin))
    {
        plugin.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
        return;
    }

    // Without a controller chunk the host hands the component's chunk to the controller as well.
    juce::XmlElement state (hostStateTag);
    // MemoryBlock's base64 is JUCE's own variant with the byte count in front; only
    // fromBase64Encoding reads it back, not a standard decoder.
    state.createNewChildElement (componentTag)->addTextElement (chunk.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (state, wrapped);
    plugin.setStateInformation (wrapped.getData(), static_cast<int> (wrapped.getSize()));
}

void loadPreset (juce::AudioPluginInstance& plugin, const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.existsAsFile() || ! file.loadFileAsData (data))
        throw failure ("no preset file at " + file.getFullPathName());
    if (data.isEmpty())
        throw failure ("the preset file " + file.getFullPathName() + " is empty");

    // Taken as a raw chunk unless one of the branches below recognises another form.
    juce::MemoryBlock chunk = data;
    if (looksLikeXml (data))
    {
        juce::XmlDocument document (data.toString());
        const auto xml = document.getDocumentElement();
        if (xml == nullptr)
            throw failure ("the preset file " + file.getFullPathName() +
                           " is not well-formed XML: " + document.getLastParseError());
        // A whole host state must not go through writePluginChunk: it would be wrapped a second
        // time, and the component would receive the host's XML as its own chunk.
        if (xml->hasTagName (hostStateTag) && isVst3 (plugin))
        {
            juce::MemoryBlock hostState;
            juce::AudioProcessor::copyXmlToBinary (*xml, hostState);
            plugin.setStateInformation (hostState.getData(), static_cast<int> (hostState.getSize()));
            return;
        }
        chunk.reset();
        juce::AudioProcessor::copyXmlToBinary (*xml, chunk);
    }
    else if (auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), static_cast<int> (data.getSize()));
             xml != nullptr && xml->hasTagName (hostStateTag) && isVst3 (plugin))
    {
        // These bytes are already in the binary form that setStateInformation gets elsewhere, so
        // they need no conversion.
        plugin.setStateInformation (data.getData(), static_cast<int> (data.getSize()));
        return;
    }

    writePluginChunk (plugin, chunk);
}
} // namespace kestrune::host
