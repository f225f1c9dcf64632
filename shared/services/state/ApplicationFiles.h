#pragma once

#include <juce_core/juce_core.h>

namespace qel::plugin
{
/** The maker's folder "Kestrune" in the user's roaming application-data folder, which holds every product's
    folder and the files that the family shares. An empty File when the system gives no such folder; the folder
    is not created. */
[[nodiscard]] juce::File makerFolder();

/** Replaces the whole file: the text goes to a temporary file beside the target, which is flushed and checked
    before it replaces the target, so a reader finds either the old text or the new one, and a failed write
    leaves the old file as it was. Creates the target's folder when it is missing. Fails when the target is the
    empty File (no application folder) or when any step fails. */
juce::Result writeWholeFile (const juce::File& target, const juce::String& text);
} // namespace qel::plugin
