/*
 * Orders dotted version texts and tests whether a text has the form of a version. The two
 * functions are independent: compareVersions takes any text, and isVersionString looks at
 * characters and length only, so a lone "." passes and compares equal to 0.
 */
#include "Versions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace qel::plugin
{
namespace
{
    // The C library's conversion, saturated to the 32-bit range; text without leading digits reads as 0.
    int versionPart (const juce::StringArray& parts, int index)
    {
        if (index >= parts.size())
            return 0;
        const auto value = std::strtoll (parts[index].toRawUTF8(), nullptr, 10);
        // A part such as 99999999999 becomes 2147483647 here; a plain cast could wrap and make it
        // look older.
        return static_cast<int> (juce::jlimit<long long> (INT_MIN, INT_MAX, value));
    }

    juce::StringArray versionParts (const juce::String& version)
    {
        const auto trimmed = version.trim();
        juce::StringArray parts;
        if (trimmed.isNotEmpty())
            parts.addTokens (trimmed, ".", {});
        return parts;
    }
} // namespace

int compareVersions (const juce::String& a, const juce::String& b)
{
    const auto partsA = versionParts (a);
    const auto partsB = versionParts (b);
    const int count = juce::jmax (partsA.size(), partsB.size());

    // Running to the longer count lets 1.2 against 1.2.1 reach the third part, where 0 meets 1 and
    // the result is -1.
    for (int i = 0; i < count; ++i)
    {
        const int partA = versionPart (partsA, i);
        const int partB = versionPart (partsB, i);
        if (partA != partB)
            return partA < partB ? -1 : 1;
    }
    return 0;
}

bool isVersionString (const juce::String& text)
{
    constexpr int maxVersionCharacters = 20;
    const int length = text.length();
    return length >= 1 && length <= maxVersionCharacters && text.containsOnly ("0123456789.");
}
} // namespace qel::plugin
