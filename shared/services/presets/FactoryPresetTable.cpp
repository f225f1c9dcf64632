/*
 * Pairs preset file names with the embedded resources made from them. The caller either supplies
 * the order or has the embedded names sorted, and both ways end in the same matching loop. The
 * table holds the string pointers without copying the text.
 */
#include "FactoryPresetTable.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qel::plugin
{
FactoryPresetTable factoryPresetTable (std::span<const char* const> fileNamesInOrder,
                                       const EmbeddedPresetData& embedded)
{
    FactoryPresetTable table;
    table.count = static_cast<int> (fileNamesInOrder.size());
    table.getNamedResource = embedded.getNamedResource;

    for (const char* fileName : fileNamesInOrder)
    {
        // A name without a match is still added below, which keeps both lists parallel. Of several
        // matches the last one counts.
        const char* resource = "";
        for (int i = 0; i < embedded.count; ++i)
            if (std::strcmp (embedded.originalFileNames[i], fileName) == 0)
                resource = embedded.resourceNames[i];
        jassert (*resource != 0); // the product lists a preset that its presets folder does not hold
        table.fileNames.push_back (fileName);
        table.resourceNames.push_back (resource);
    }
    return table;
}

FactoryPresetTable presetsByFileName (const EmbeddedPresetData& embedded)
{
    std::vector<const char*> fileNames (embedded.originalFileNames, embedded.originalFileNames + embedded.count);
    std::sort (fileNames.begin(), fileNames.end(),
               [] (const char* a, const char* b) { return std::strcmp (a, b) < 0; });
    return factoryPresetTable (fileNames, embedded);
}
} // namespace qel::plugin
