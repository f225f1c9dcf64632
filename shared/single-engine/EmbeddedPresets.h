#pragma once

#include "shared/services/presets/FactoryPresetTable.h"

namespace qel::plugin
{
/** The table of a single effect's embedded presets, in the byte order of their file names ("Arp Steps.xml" before
    "Init.xml"), which is the order in which the presets are listed. */
[[nodiscard]] FactoryPresetTable presetsByFileName (const EmbeddedPresetData& embedded);
} // namespace qel::plugin
