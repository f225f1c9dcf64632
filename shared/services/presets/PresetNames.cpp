/*
 * Turns the name a user typed into a file path that stays directly inside the preset folder.
 * presetFileIn cleans the name first and only then tests for device names, because cleaning can
 * produce one: "CO:N" becomes "CON".
 */
#include "PresetNames.h"

namespace qel::plugin
{
juce::String cleanPresetName (const juce::String& name)
{
    // Trimming comes last because a removal can expose a space: "Pad /" becomes "Pad " and then
    // "Pad".
    return name.removeCharacters ("/\\:*?\"<>|").trim();
}

bool isReservedDeviceName (const juce::String& name)
{
    // Windows ignores everything from the first dot, and trailing spaces before it.
    const auto stem = name.upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return true;
    // The exact length keeps "COM10" and "COMA1" usable, and guarantees that index 3 below exists.
    if (stem.length() != 4 || ! (stem.startsWith ("COM") || stem.startsWith ("LPT")))
        return false;
    const auto digit = stem[3];
    return (digit >= '1' && digit <= '9') || digit == 0xb9 || digit == 0xb2 || digit == 0xb3; // also ¹ ² ³
}

juce::File presetFileIn (const juce::File& folder, const juce::String& name)
{
    const auto cleaned = cleanPresetName (name);
    if (folder == juce::File() || cleaned.isEmpty() || isReservedDeviceName (cleaned))
        return {};

    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + cleaned + ".xml");
    return file.getParentDirectory() == folder ? file : juce::File();
}
} // namespace qel::plugin
