/*
 * Sorts a copy of the embedded file name pointers and builds the preset table in that order.
 */
#include "shared/single-engine/EmbeddedPresets.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qel::plugin
{
FactoryPresetTable presetsByFileName (const EmbeddedPresetData& embedded)
{
    std::vector<const char*> fileNames (embedded.originalFileNames, embedded.originalFileNames + embedded.count);
    // Without strcmp the sort would order the pointers by address and not the texts.
    std::sort (fileNames.begin(), fileNames.end(),
               [] (const char* a, const char* b) { return std::strcmp (a, b) < 0; });
    return factoryPresetTable (fileNames, embedded);
}
} // namespace qel::plugin
