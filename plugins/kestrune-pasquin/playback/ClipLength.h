#pragma once

#include "PlaySettings.h"
#include "plugins/kestrune-pasquin/song/Song.h"

namespace qel::pasquin
{
/** The length in bars of one pass of what plays: the chained patterns' bars added up, or the shortest of 1, 2, 4, 8
    and 16 bars over which every lane of the pattern comes round whole (16 when none does; 4 in random order). */
[[nodiscard]] int clipBars (const Song& song, const PlaySettings& settings) noexcept;
} // namespace qel::pasquin
