#pragma once

#include <juce_core/juce_core.h>

namespace qel::fx::modulation
{
/** The semitone range of the pitch controls, -24..24. The first third of each half of the travel sweeps 0..2
    semitones in hundredths; the rest steps through the whole semitones 2..12 and ends on two octaves. */
[[nodiscard]] juce::NormalisableRange<float> pitchRange();

/** The nearest legal shift: 0..2 in hundredths, the whole numbers 2..12, and 24, each with either sign. */
[[nodiscard]] float pitchSnap (float semitones) noexcept;

/** "0 st", "+1.50 st", "-7 st", "+1 oct", "-2 oct". */
[[nodiscard]] juce::String pitchText (float semitones);
} // namespace qel::fx::modulation
