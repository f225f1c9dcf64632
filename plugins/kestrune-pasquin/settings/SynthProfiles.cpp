#include "SynthProfiles.h"

#include "plugins/kestrune-pasquin/song/SongJson.h"

#include <cmath>

namespace qel::pasquin
{
namespace
{
    juce::String cleanText (const juce::var& value, int maxLength)
    {
        // Trimmed again after the cut, or a name cut before a blank would read back as another, shorter name.
        return value.toString().trim().substring (0, maxLength).trimEnd();
    }

    /** [number, label] when both are usable, else a void value. */
    juce::var sanitiseTarget (const juce::var& target)
    {
        const auto* pair = target.getArray();
        if (pair == nullptr || pair->size() < 2)
            return {};
        // Range-checked as a float: a huge number does not fit an int.
        const float rounded = std::nearbyint (readNumber (pair->getReference (0), -1.0f));
        const auto label = cleanText (pair->getReference (1), maxTargetLabelLength);
        if (! (rounded >= 0.0f && rounded <= static_cast<float> (highestTargetController)) || label.isEmpty())
            return {};
        const int number = static_cast<int> (rounded);
        return juce::Array<juce::var>{number, label};
    }
} // namespace

juce::var sanitiseSynthProfile (const juce::var& value)
{
    const auto name = cleanText (value.getProperty ("name", {}), maxProfileNameLength);
    if (! value.isObject() || name.isEmpty())
        return {};

    juce::Array<juce::var> targets;
    if (const auto* list = value.getProperty ("targets", {}).getArray())
        for (const auto& target : *list)
            if (const auto kept = sanitiseTarget (target); ! kept.isVoid() && targets.size() < maxTargets)
                targets.add (kept);

    auto* profile = new juce::DynamicObject();
    profile->setProperty ("name", name);
    profile->setProperty ("targets", targets);
    return juce::var (profile);
}

juce::var synthProfilesToVar (const juce::var& value)
{
    juce::Array<juce::var> profiles;
    juce::StringArray names;
    if (const auto* list = value.getArray())
        for (const auto& element : *list)
        {
            const auto profile = sanitiseSynthProfile (element);
            if (! profile.isObject() || profiles.size() >= maxCustomProfiles)
                continue;
            const auto name = profile.getProperty ("name", {}).toString();
            if (names.contains (name)) // exact comparison: the first of a name wins
                continue;
            names.add (name);
            profiles.add (profile);
        }
    return profiles;
}

juce::String toMultiLineJson (const juce::var& value)
{
    const auto text = juce::JSON::toString (
        value, juce::JSON::FormatOptions{}.withSpacing (juce::JSON::Spacing::multiLine).withMaxDecimalPlaces (15));
    return text.replace ("\r\n", "\n").replace ("\n", "\r\n");
}
} // namespace qel::pasquin
