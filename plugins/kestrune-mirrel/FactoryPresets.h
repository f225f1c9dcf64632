#pragma once

#include "shared/services/presets/FactoryPresetTable.h"

namespace qel::mirrel
{
/** The factory presets embedded in the module, in the order of their file names. */
[[nodiscard]] plugin::FactoryPresetTable mirrelFactoryPresets();
} // namespace qel::mirrel
