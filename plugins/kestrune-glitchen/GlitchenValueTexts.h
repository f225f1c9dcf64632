#pragma once

#include <juce_core/juce_core.h>

/** The texts of Glitchen's knobs that show what they do to the sound rather than a percentage. Each takes the knob's
    0..100 value. The two rate texts state the rates reached at 48 kHz; the engines work at the host's rate. */
namespace glitchen_texts
{
juce::String bitsText (float value, int maximumLength = 0);          // "16 bit" at 0 to "4 bit" at 100
juce::String crasherRateText (float value, int maximumLength = 0);   // "Off" at 0 (no hold), "3.0 kHz" at 100
juce::String crasherFilterText (float value, int maximumLength = 0); // "400 Hz" at 0, "Off" from 19 kHz
juce::String driveBitText (float value, int maximumLength = 0);      // "Off" at 0, "1.5 kHz" at 100
juce::String ringFrequencyText (float value, int maximumLength = 0); // "2 Hz" at 0, "3.0 kHz" at 100
juce::String ringHighCutText (float value, int maximumLength = 0);   // "300 Hz" at 0, "Off" from 19 kHz
} // namespace glitchen_texts
