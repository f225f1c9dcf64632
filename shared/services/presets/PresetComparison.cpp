// The store's comparison of the live parameters with the stored presets: the snapshot of the selected preset,
// read again whenever the selection changes, and the cache of every preset for recognising a match.
#include "PresetStore.h"

#include <algorithm>
#include <cmath>

namespace qel::plugin
{
namespace
{
    constexpr float tolerance = 0.0005f; // normalised units; compared in float, so exactly 0.0005 still matches

    // True for an empty list, so a caller looking for a match has to rule that out itself.
    bool matchesLive (const PresetSnapshot::Values& values)
    {
        for (const auto& [parameter, stored] : values)
            if (std::abs (parameter->getValue() - stored) > tolerance)
                return false;
        return true;
    }
} // namespace

// Gives no value when the preset cannot be read, but an empty list when it holds no usable
// parameter. The stamp is written only when a stamp function is set, so the caller must initialise
// it.
std::optional<PresetSnapshot::Values> PresetStore::readPresetValues (PresetKind kind, const juce::String& name,
                                                                     std::int64_t* stamp) const
{
    const auto root = readPreset (kind, name);
    if (root == nullptr)
        return std::nullopt;
    if (stamp != nullptr && presetStamp)
        *stamp = presetStamp (*root);

    PresetSnapshot::Values values;
    for (const auto* child : root->getChildIterator())
    {
        const auto id = child->getStringAttribute ("id");
        if (id.isEmpty())
            continue;
        auto* parameter = treeState.getParameter (id);
        // Entries that cannot be tied to a live parameter are skipped. Parameters that the preset
        // does not mention are not compared at all.
        if (parameter == nullptr || parameter->getParameterID() != id || ! child->hasAttribute ("value"))
            continue;
        if (isSetupParameter && isSetupParameter (id))
            continue;
        const double value = child->getDoubleAttribute ("value");
        if (! std::isfinite (value))
            continue;
        // Clamped while still a double: a stored 1e300 has no float form.
        const auto& range = parameter->getNormalisableRange();
        // Stored values are plain, while getValue is normalised. In a linear range of 0 to 10, a
        // stored 12 is held at 10 and kept as 1.0.
        const auto plain = static_cast<float> (juce::jlimit<double> (range.start, range.end, value));
        values.emplace_back (parameter, parameter->convertTo0to1 (plain));
    }
    return values;
}

void PresetStore::takeSnapshot (PresetKind kind, const juce::String& name)
{
    // Cleared first, so a failed read leaves an invalid snapshot rather than the previous preset's
    // values.
    snapshot = {};
    std::int64_t stamp = 0;
    if (auto values = readPresetValues (kind, name, &stamp))
        snapshot = {true, kind, name, std::move (*values), stamp};
}

juce::String PresetStore::modifiedReason()
{
    PresetKind kind;
    juce::String name;
    {
        // The lock covers only the copy; reading the preset happens after it is released.
        const juce::SpinLock::ScopedLockType hold (selectionLock);
        kind = selectedKind;
        name = selectedName;
    }
    if (name.isEmpty())
        return {};

    // Reads and clears the flag in one step. It forces a new read even when kind and name are the
    // same, which alone would not show that the stored contents changed.
    const bool changed = selectionChanged.exchange (false);
    if (changed || ! snapshot.valid || snapshot.kind != kind || snapshot.name != name)
        takeSnapshot (kind, name);
    // An unreadable preset counts as unmodified here; adoptMatchingPreset tells the two apart by
    // testing the snapshot. The next call tries the read again.
    if (! snapshot.valid)
        return {};

    // A live 0.5004 against a stored 0.5 passes, while 0.501 returns that parameter's ID.
    for (const auto& [parameter, stored] : snapshot.values)
        if (std::abs (parameter->getValue() - stored) > tolerance)
            return parameter->getParameterID();

    // Reached only when all compared parameters match, so this reports a difference that the
    // stamps alone show.
    if (stampsCompared() && currentStamp() != snapshot.stamp)
        return "(state)";
    return {};
}

void PresetStore::rebuildMatchCache()
{
    matchCache.clear();
    for (const auto& [kind, name] : stepOrder())
    {
        std::int64_t stamp = 0;
        if (auto values = readPresetValues (kind, name, &stamp))
            matchCache.push_back ({false, kind, name, std::move (*values), stamp});
    }
    // Set even when no preset could be read, so that an empty cache is not rebuilt on every call.
    matchCacheValid = true;
}

bool PresetStore::adoptMatchingPreset()
{
    // modifiedReason must run before snapshot.valid is read, because it refreshes the snapshot. An
    // unmodified selection is kept even if another preset holds the same values.
    if (currentPresetName().isNotEmpty() && modifiedReason().isEmpty() && snapshot.valid)
        return false;

    if (! matchCacheValid)
        rebuildMatchCache();

    const bool withStamps = stampsCompared();
    const std::int64_t liveStamp = withStamps ? currentStamp() : 0;
    // The cache follows the step order, so of several equal presets the first one is adopted.
    const auto match = std::find_if (matchCache.begin(), matchCache.end(),
                                     [&] (const PresetSnapshot& entry) {
                                         return ! entry.values.empty() && matchesLive (entry.values) &&
                                                (! withStamps || entry.stamp == liveStamp);
                                     });
    if (match == matchCache.end())
        return false;

    {
        const juce::SpinLock::ScopedLockType hold (selectionLock);
        // The selected preset can itself be the match, for instance when its snapshot could not be
        // read but the cache still holds it.
        if (selectedKind == match->kind && selectedName == match->name)
            return false;
        selectedKind = match->kind;
        selectedName = match->name;
    }
    // Set once the new selection is in place, so that the next modifiedReason takes a snapshot of
    // it.
    selectionChanged.store (true);
    return true;
}
} // namespace qel::plugin
