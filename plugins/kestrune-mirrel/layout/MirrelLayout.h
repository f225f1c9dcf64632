#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace qel::mirrel
{
/** Every parameter of the granular effect, in the order that hosts list them. */
[[nodiscard]] juce::AudioProcessorValueTreeState::ParameterLayout createMirrelParameterLayout();

/** "eq.pos": where the one active EQ sits, "Pre" (on the input) or "Post" (on the wet sum). */
void addEqPositionParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout);

/** A switch with the framework's default attributes. */
[[nodiscard]] std::unique_ptr<juce::AudioParameterBool> makeBoolParameter (const juce::ParameterID& id,
                                                                           const juce::String& name, bool defaultValue);
} // namespace qel::mirrel
