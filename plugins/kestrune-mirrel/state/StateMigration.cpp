/*
 * Brings a saved parameter tree to the current layout in three steps: a missing offset is added
 * and the pitch values halved, width moves into stereo, and obsolete entries are dropped. The
 * first two steps change a copy, or hand back the tree they were given when they find nothing to
 * do, while the last edits its tree in place. The XML overload runs the same steps through a
 * temporary tree and skips them when the root shows no sign of an older layout.
 */
#include "plugins/kestrune-mirrel/state/StateMigration.h"

#include "plugins/kestrune-mirrel/layout/MirrelDivisions.h"
#include "plugins/kestrune-mirrel/layout/MirrelIds.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qel::mirrel
{
namespace
{
    const juce::Identifier idProperty ("id"), valueProperty ("value");

    constexpr float defaultRate = 7.0f / 18.0f; // "1/4T"
    constexpr float legacyPitchSpanScale = 0.5f;
    constexpr float widestStereo = 100.0f;

    constexpr std::array obsoleteParameters{"grainon", "pitchon", "randon", "ssync",
                                            "dsync",   "wsync",   "window", "time"};
    constexpr std::array obsoleteProperties{"sizeFree01",    "sizeSync01",   "densityFree01",
                                            "densitySync01", "windowFree01", "windowSync01"};

    juce::ValueTree parameterChild (const juce::ValueTree& tree, const char* id)
    {
        return tree.getChildWithProperty (idProperty, juce::String (id));
    }

    /** The child's stored value, `fallback` when it has none. */
    float storedValue (const juce::ValueTree& child, float fallback)
    {
        if (! child.isValid() || ! child.hasProperty (valueProperty))
            return fallback;
        // Values loaded from XML are text, which the conversion to double parses. Finiteness is
        // left to the callers to check.
        return static_cast<float> (static_cast<double> (child.getProperty (valueProperty)));
    }

    bool namesObsoleteState (const juce::XmlElement& root)
    {
        for (const char* property : obsoleteProperties)
            if (root.hasAttribute (property))
                return true;
        for (const auto* child : root.getChildIterator())
        {
            const auto id = child->getStringAttribute (idProperty);
            // "width" stands apart from the list because its value may move to stereo before it is
            // removed.
            if (id == "width" ||
                std::find (obsoleteParameters.begin(), obsoleteParameters.end(), id) != obsoleteParameters.end())
                return true;
        }
        return false;
    }
} // namespace

juce::ValueTree migrateLegacyState (const juce::ValueTree& tree)
{
    // The offset marks a tree as converted. Without this return, a second pass would halve the
    // pitch again, from 12 to 6 to 3.
    if (parameterChild (tree, ids::offset).isValid())
        return tree;

    // ValueTree handles share their data, so editing without a copy would change the caller's
    // tree.
    auto copy = tree.createCopy();
    const float rate = storedValue (parameterChild (copy, ids::density), defaultRate);
    juce::ValueTree offset ("PARAM");
    offset.setProperty (idProperty, ids::offset, nullptr);
    // The old grain rate keeps its division as the offset.
    offset.setProperty (valueProperty, offsetForRate (std::isfinite (rate) ? rate : defaultRate), nullptr);
    copy.appendChild (offset, nullptr);

    // A stored 24 becomes 12; a missing child or a non-finite value is left alone.
    for (const char* id : {ids::pitchLow, ids::pitchHigh})
        if (auto child = parameterChild (copy, id); child.isValid())
            if (const float v = storedValue (child, 0.0f); std::isfinite (v))
                child.setProperty (valueProperty, v * legacyPitchSpanScale, nullptr);
    return copy;
}

juce::ValueTree migrateWidthToStereo (const juce::ValueTree& tree)
{
    if (! parameterChild (tree, "width").isValid())
        return tree;

    auto copy = tree.createCopy();
    auto width = parameterChild (copy, "width");
    const float w = storedValue (width, 0.0f);
    // Width carries over only where stereo is at 0 or below: width 130 with stereo 0 gives 100,
    // while width 40 beside stereo 25 leaves 25.
    if (auto stereo = parameterChild (copy, ids::stereo); stereo.isValid() && std::isfinite (w) && w > 0.0f)
        if (const float s = storedValue (stereo, 0.0f); std::isfinite (s) && s <= 0.0f)
            stereo.setProperty (valueProperty, std::min (w, widestStereo), nullptr);
    // Removed even when nothing carried over, since namesObsoleteState reports a state that still
    // has it.
    copy.removeChild (width, nullptr);
    return copy;
}

juce::ValueTree removeObsoleteState (const juce::ValueTree& tree)
{
    auto shared = tree; // the same tree, not a copy
    // The lookup repeats after each removal, so duplicates of an id go too.
    for (const char* id : obsoleteParameters)
        for (auto child = parameterChild (shared, id); child.isValid(); child = parameterChild (shared, id))
            shared.removeChild (child, nullptr);
    for (const char* property : obsoleteProperties)
        shared.removeProperty (property, nullptr);
    return shared;
}

juce::ValueTree bringStateUpToDate (const juce::ValueTree& tree)
{
    // With an offset present and no width, both inner steps return the argument itself, so the
    // removal edits the caller's tree.
    return removeObsoleteState (migrateWidthToStereo (migrateLegacyState (tree)));
}

void bringStateUpToDate (juce::XmlElement& root)
{
    bool hasOffset = false;
    for (const auto* child : root.getChildIterator())
        hasOffset = hasOffset || child->getStringAttribute (idProperty) == ids::offset;
    // Both tests are needed, as a state with an offset can still hold obsolete entries.
    if (hasOffset && ! namesObsoleteState (root))
        return;

    // createXml gives null for an invalid tree, and the root then stays as it was.
    if (const auto updated = bringStateUpToDate (juce::ValueTree::fromXml (root)).createXml())
        root = *updated;
}
} // namespace qel::mirrel
