#pragma once

#include <juce_core/juce_core.h>

namespace qel::plugin
{
/** -1 when a is older than b, 0 when they are equal, 1 when a is newer. Both are trimmed and split at every
    point (empty parts count); parts are compared in order as decimal integers, a missing or unreadable part
    reading as 0, so 1.2 equals 1.2.0 and 1.10 is newer than 1.9. */
[[nodiscard]] int compareVersions (const juce::String& a, const juce::String& b);

/** True for 1 to 20 characters, each a digit or a point. */
[[nodiscard]] bool isVersionString (const juce::String& text);
} // namespace qel::plugin
