#include "KestrunePasquinProcessor.h"

#if __has_include(<FactoryPresetData.h>)
#include <FactoryPresetData.h>
#define KESTRUNE_PASQUIN_HAS_PRESETS 1
#else
#define KESTRUNE_PASQUIN_HAS_PRESETS 0
#endif

namespace
{
/** The embedded presets in the byte order of their file names, as the preset list shows them. */
qel::plugin::FactoryPresetTable pasquinFactoryPresets()
{
#if KESTRUNE_PASQUIN_HAS_PRESETS
    return qel::plugin::presetsByFileName ({FactoryPresetData::namedResourceList, FactoryPresetData::originalFilenames,
                                            FactoryPresetData::namedResourceListSize,
                                            FactoryPresetData::getNamedResource});
#else
    return {};
#endif
}
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new qel::pasquin::KestrunePasquinProcessor (pasquinFactoryPresets());
}
