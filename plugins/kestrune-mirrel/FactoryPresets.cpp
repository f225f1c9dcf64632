#include "FactoryPresets.h"

#include <algorithm>
#include <string_view>
#include <vector>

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
    const plugin::EmbeddedPresetData embedded{
        FactoryPresetData::namedResourceList, FactoryPresetData::originalFilenames,
        FactoryPresetData::namedResourceListSize, FactoryPresetData::getNamedResource};
    // The presets step in file-name order, except that the harmonic set ends with "Vorlish", then "Shimmering".
    auto table = plugin::presetsByFileName (embedded);
    std::vector<const char*> fileNames = table.fileNames;
    const auto at = [&fileNames] (std::string_view name)
    { return std::find (fileNames.begin(), fileNames.end(), name); };
    if (const auto vorlish = at ("Harmonic - Vorlish.xml"), shimmering = at ("Harmonic - Shimmering.xml");
        vorlish != fileNames.end() && shimmering != fileNames.end() && shimmering < vorlish)
        std::rotate (shimmering, vorlish, vorlish + 1);
    return plugin::factoryPresetTable (fileNames, embedded);
#else
    return {};
#endif
}
} // namespace qel::mirrel
