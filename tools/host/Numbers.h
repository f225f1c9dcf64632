#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace kestrune::host
{
/** The text as a finite number, in the C locale whatever the user's is; a leading plus sign is allowed ("+6"). */
std::optional<double> parseNumber (const juce::String& text);

/** The number at the start of the text ("-6" of "-6 dB"). */
std::optional<double> parseLeadingNumber (const juce::String& text);

/** The text as a whole number. */
std::optional<int> parseWholeNumber (const juce::String& text);
} // namespace kestrune::host
