#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace qel::pasquin
{
/** The sequencer's 19 parameters, in the order the host lists them. */
[[nodiscard]] juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** The MIDI setup: kept by the settings file, left alone by presets and never part of a preset's snapshot. */
inline constexpr std::array<const char*, 4> setupParameterIds{"channel", "cc1", "cc2", "keys"};

[[nodiscard]] bool isSetupParameter (const juce::String& parameterId);

/** Auto-mutate intervals in quarter notes by the "autoRate" choice: half a bar to 8 bars. */
inline constexpr std::array<double, 5> autoRateTable{2, 4, 8, 16, 32};
} // namespace qel::pasquin
