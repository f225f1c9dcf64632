#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace qel::plugin
{
/** The version stamped on every saved state and preset file. No reader interprets it yet. */
inline constexpr int stateVersion = 1;

/** The copy of the parameter tree that is saved: the framework's copy (taken under the tree state's own lock),
    then stateVersion = 1 set on it. Also the content of a preset file. */
[[nodiscard]] juce::ValueTree copyStateWithVersion (juce::AudioProcessorValueTreeState& state);

/** Repairs a tree before it is installed: every parameter value that is not finite becomes that parameter's
    default. Finite values stay as stored; the framework clamps them into range when the tree is installed. */
juce::ValueTree restoreParameterValues (juce::ValueTree tree, juce::AudioProcessorValueTreeState& state);

/** Reads one integer attribute as the C library's decimal conversion does, removes it, and returns the value
    when it lies in 50..16384, else 0. */
int takeIntAttribute (juce::XmlElement& element, const juce::String& name);

/** The name itself when it is a valid theme name (1 to 24 characters of a-z and '-'), else the empty string. */
[[nodiscard]] juce::String cleanThemeName (const juce::String& name);

/** The root element of a state chunk as the host hands it back (the framework's binary XML form), or null when
    the chunk is refused: missing, empty, larger than 32 MiB, nested too deeply, shorter than its header, of the
    wrong magic, with a length that is not positive, or with text that is not well-formed UTF-8. The text ends at
    the declared length, the chunk's end or the first zero byte, whichever comes first. */
[[nodiscard]] std::unique_ptr<juce::XmlElement> readStateChunk (const void* data, int sizeInBytes);
} // namespace qel::plugin
