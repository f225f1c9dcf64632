#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace qel::mirrel
{
/** The random preset's own values, in each parameter's units: one of the seven fastest grain rates with no offset,
    a bounded amount of feedback, filter, resonance, scatter, reverse, chance, bit crush, drive and reverb, and the
    scale switched off. Draws come from the preset store's generator in a fixed order, so equal seeds give equal
    presets. The store randomises the other float parameters itself. */
[[nodiscard]] std::map<juce::String, float> randomiseParameters (juce::Random& random);
} // namespace qel::mirrel
