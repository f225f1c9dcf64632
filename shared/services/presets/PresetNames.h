#pragma once

#include <juce_core/juce_core.h>

namespace qel::plugin
{
/** A preset name as shown and used as a file name: every slash, backslash, colon, asterisk, question mark,
    double quote, less-than, greater-than and vertical bar removed, then white space trimmed at both ends. */
[[nodiscard]] juce::String cleanPresetName (const juce::String& name);

/** True when Windows takes the name for a device rather than a file (CON, PRN, AUX, NUL, COM1-9, LPT1-9, in any
    case, also with an extension or trailing spaces). Such names are refused on every system, so that a preset
    folder copied between machines holds the same presets. */
[[nodiscard]] bool isReservedDeviceName (const juce::String& name);

/** The file of the preset named `name` in `folder`: the cleaned name with ".xml". An empty File when the folder is
    unknown, nothing is left of the name, or the name is a device name. The path is joined as text, never resolved,
    so no name reaches outside the folder (a leading "~" would otherwise name the home folder). */
[[nodiscard]] juce::File presetFileIn (const juce::File& folder, const juce::String& name);
} // namespace qel::plugin
