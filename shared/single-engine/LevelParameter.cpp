/*
 * Defines the output level parameter and the text it is shown with.
 */
#include "shared/single-engine/LevelParameter.h"

#include "shared/engines/parameters/ParameterRows.h"

#include <cmath>

namespace qel::plugin
{
juce::String decibelText (float value, int maximumLength)
{
    // A value such as -0.04 rounds to zero at one decimal; replacing it beforehand keeps a sign
    // off the zero.
    constexpr float shownAsZeroBelowDb = 0.05f;
    return fx::dbText (std::abs (value) < shownAsZeroBelowDb ? 0.0f : value, maximumLength);
}

void addLevelParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    fx::addParameter (layout, fx::withText (fx::levelRow ("level", "Level"), {decibelText, nullptr}), {});
}
} // namespace qel::plugin
