#include "FactoryPresets.h"

#include <FactoryPresetData.h>
#include <array>

namespace qel::talvik
{
namespace
{
    // Sorted by byte value, as the preset list shows them.
    constexpr std::array presetFileNames{"Init.xml"};
} // namespace

plugin::FactoryPresetTable talvikFactoryPresets()
{
    return plugin::factoryPresetTable (presetFileNames,
                                       {FactoryPresetData::namedResourceList, FactoryPresetData::originalFilenames,
                                        FactoryPresetData::namedResourceListSize, FactoryPresetData::getNamedResource});
}
} // namespace qel::talvik
