/*
 * Passes the preset files embedded in the binary, with their original file names, to the shared
 * table builder.
 */
#include "FactoryPresets.h"

#include <FactoryPresetData.h>

namespace qel::talvik
{
plugin::FactoryPresetTable talvikFactoryPresets()
{
    return plugin::presetsByFileName ({FactoryPresetData::namedResourceList, FactoryPresetData::originalFilenames,
                                       FactoryPresetData::namedResourceListSize, FactoryPresetData::getNamedResource});
}
} // namespace qel::talvik
