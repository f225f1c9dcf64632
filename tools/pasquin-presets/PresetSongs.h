#pragma once

#include "PresetTable.h"
#include "plugins/kestrune-pasquin/song/Song.h"

#include <juce_core/juce_core.h>

namespace kestrune::presets
{
/** The scale as a song holds it, with its name. */
void applyScale (qel::pasquin::Song& song, Scale scale);
[[nodiscard]] juce::String scaleName (Scale scale);

/** A preset's song: four patterns drafted by the sequencer's own dice and mutation from a fixed seed, in the
    preset's scale and lane lengths. */
[[nodiscard]] qel::pasquin::Song presetSong (const PresetChoice& choice, std::uint32_t seed);

/** The song object as a preset carries it: only the first patternCount patterns. */
[[nodiscard]] juce::String presetSongText (const qel::pasquin::Song& song, const juce::String& scale, int patternCount);
} // namespace kestrune::presets
