#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace qel::mirrel
{
/** A tree from before "offset" existed: "offset" derived from the grain rate "density" (so the rate keeps its
    division as the offset), "plow" and "phigh" halved. The tree itself when it has "offset", else a changed deep
    copy. Values that are not finite are not migrated. */
[[nodiscard]] juce::ValueTree migrateLegacyState (const juce::ValueTree& tree);

/** The old "width" becomes "stereo" (at most 100) when "stereo" is 0 or less; "width" is removed either way. The
    tree itself when it has no "width", else a changed deep copy. */
[[nodiscard]] juce::ValueTree migrateWidthToStereo (const juce::ValueTree& tree);

/** Removes, from the tree it is given, the children of parameters that no longer exist and the root properties of
    the older free and synced positions. */
juce::ValueTree removeObsoleteState (const juce::ValueTree& tree);

/** All three, in order: what every applied state and preset passes before it is installed. */
[[nodiscard]] juce::ValueTree bringStateUpToDate (const juce::ValueTree& tree);

/** The same on a saved state's root element, before anything else of the restore looks at its children: the
    restore fills parameters that a state does not name with their current values, after which an old state
    would no longer look old. Leaves a current state untouched. */
void bringStateUpToDate (juce::XmlElement& root);
} // namespace qel::mirrel
