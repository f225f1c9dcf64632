#pragma once

#include <juce_core/juce_core.h>

namespace qel::plugin::webface
{
/** The points per wave that the page draws. */
inline constexpr int pitchWavePoints = 96;

/** The answer of "getPitchWaves": "categories", the four category names, and "waves", one object per pitch wave in
    table order with its "name", "category", whether it is "stepped" and its "points", the wave sampled at the
    middles of 96 equal phase steps. Built afresh on every call. */
[[nodiscard]] juce::var getPitchWaves();
} // namespace qel::plugin::webface
