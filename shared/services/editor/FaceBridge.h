#pragma once

#include "shared/services/state/FaceState.h"

namespace qel::plugin::webface
{
/** "rememberFaceTheme": stores the first argument, as a theme name, in the record; a name that is not a valid theme
    stores the empty theme. Answers true, and changes nothing when called without arguments. */
juce::var rememberFaceTheme (FaceState& face, const juce::Array<juce::var>& args);
} // namespace qel::plugin::webface
