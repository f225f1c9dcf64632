#pragma once

#include "Song.h"

#include <juce_core/juce_core.h>

namespace qel::pasquin
{
/** The song object: the one JSON form in which a song travels to the page, into the state and presets and onto
    the undo stack. Reading repairs what it can (numbers clamped, texts cut, invalid entries replaced by defaults)
    and refuses only a value that is not an object. */

inline constexpr int maxScaleNameLength = 40;

/** A number, or a boolean as 0 or 1, as a float; the fallback for anything else and for non-finite values. */
[[nodiscard]] float readNumber (const juce::var& value, float fallback) noexcept;

[[nodiscard]] juce::var patternToVar (const Pattern& pattern);
[[nodiscard]] Pattern patternFromVar (const juce::var& value);

[[nodiscard]] juce::var songToVar (const Song& song, const juce::String& scaleName);

/** False, changing nothing, when the value is not an object; otherwise replaces both and answers true. */
bool songFromVar (const juce::var& value, Song& song, juce::String& scaleName);

/** Single-line text: one blank after every colon and comma, at most 15 decimals. */
[[nodiscard]] juce::String toSingleLineJson (const juce::var& value);

[[nodiscard]] juce::String songToJson (const Song& song, const juce::String& scaleName);
bool songFromJson (const juce::String& text, Song& song, juce::String& scaleName);

/** A hash of what a preset's song sounds like: the patterns without their locks, the weights and which CC lanes
    are shown. The root, the name, the view settings and the locks do not enter it. */
[[nodiscard]] juce::int64 songFingerprint (const Song& song);

/** The fingerprint of the song in a preset's "pasquinSong" attribute, or of the default song. */
[[nodiscard]] juce::int64 presetSongFingerprint (const juce::XmlElement& preset);
} // namespace qel::pasquin
