#pragma once

#include <juce_core/juce_core.h>

namespace qel::mirrel
{
// The value texts of the layout, for a value in the parameter's own units; the maximum length is ignored.

juce::String sizeText (float position, int maximumLength = 0);       // "120 ms", "1.00 s"
juce::String densityText (float position, int maximumLength = 0);    // the grain rate row: "1/4T"
juce::String offsetText (float position, int maximumLength = 0);     // the offset row: "0 ms", "1/4T"
juce::String delayTimeText (float position, int maximumLength = 0);  // the tempo row, synced or not: "1/8"
juce::String lfoRateRowText (float position, int maximumLength = 0); // the synced LFO row: "2"
juce::String decayText (float seconds, int maximumLength = 0);       // "3.00 s"
juce::String lowCutText (float hz, int maximumLength = 0);           // "70 Hz", "1.2 kHz"
juce::String levelText (float decibels, int maximumLength = 0);      // "0.0 dB", "-3.5 dB", "12.0 dB"
juce::String mixLevelText (float level, int maximumLength = 0);      // "-inf dB", "0.0 dB", "+6.0 dB"
juce::String filterText (float value, int maximumLength = 0);        // "Open", "> 20 kHz", "6.8 kHz", "20 Hz"

/** The free LFO period as the page shows it while "Mod Sync" is off: "1000 ms", "30.0 ms". */
[[nodiscard]] juce::String lfoRateText (float position);

/** The grain size as the page shows it, within 30..1000 ms. */
[[nodiscard]] juce::String grainSizeText (float position);
} // namespace qel::mirrel
