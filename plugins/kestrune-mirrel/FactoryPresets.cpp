#include "FactoryPresets.h"

// A build without preset files embeds none.
#if __has_include(<FactoryPresetData.h>)
#include <FactoryPresetData.h>
#define KESTRUNE_MIRREL_HAS_PRESETS 1
#else
#define KESTRUNE_MIRREL_HAS_PRESETS 0
#endif

namespace qel::mirrel
{
plugin::FactoryPresetTable mirrelFactoryPresets()
{
#if KESTRUNE_MIRREL_HAS_PRESETS
    return plugin::presetsByFileName ({FactoryPresetData::namedResourceList, FactoryPresetData::originalFilenames,
                                       FactoryPresetData::namedResourceListSize, FactoryPresetData::getNamedResource});
#else
    return {};
#endif
}
} // namespace qel::mirrel
