#pragma once

#include <juce_core/juce_core.h>

namespace qel::pasquin
{
/** A synthesiser profile names a synthesiser and the controllers worth sending to it:
        {"name": "Bass Station", "targets": [[74, "Cutoff"], [71, "Resonance"]]}
    Names are at most 40 characters and labels 24, both trimmed and not empty; controller numbers 0..119; at most
    32 targets per profile and 32 custom profiles, with unique names. */
inline constexpr int maxProfileNameLength = 40;
inline constexpr int maxTargetLabelLength = 24;
inline constexpr int maxTargets = 32;
inline constexpr int maxCustomProfiles = 32;
inline constexpr int highestTargetController = 119;

/** The profile cleaned, or a void value when it is no object or has no name. Targets that are not [number, label]
    pairs, or whose number or label is unusable, are dropped. */
[[nodiscard]] juce::var sanitiseSynthProfile (const juce::var& value);

/** The usable profiles of an array, first of each name kept, at most 32; an empty array for anything else. */
[[nodiscard]] juce::var synthProfilesToVar (const juce::var& value);

/** The multi-line form of the settings files: the framework's multi-line JSON with CR LF line ends. */
[[nodiscard]] juce::String toMultiLineJson (const juce::var& value);
} // namespace qel::pasquin
