/*
 * Ties the Glitchen module to the shared single-engine processor: the constructor hands the base
 * its layout, presets, engine list and module, and pullParameters carries the parameter values
 * into that module through the binding.
 */
#include "KestruneGlitchenProcessor.h"

#include "FactoryPresetData.h"
#include "KestruneGlitchenWebEditor.h"
#include "shared/services/presets/FactoryPresetTable.h"

namespace
{
qel::plugin::FactoryPresetTable glitchenPresets()
{
    return qel::plugin::presetsByFileName ({FactoryPresetData::namedResourceList, FactoryPresetData::originalFilenames,
                                            FactoryPresetData::namedResourceListSize,
                                            FactoryPresetData::getNamedResource});
}
} // namespace

// The base is constructed before the members, so the module it is given does not exist yet: the
// base's constructor may keep the reference but must not use the module.
KestruneGlitchenProcessor::KestruneGlitchenProcessor()
    : SingleEngineProcessor ({"Kestrune Glitchen", "kestrune-glitchen"}, createParameterLayout(), glitchenPresets(),
                             engineList(), module, qel::plugin::LatencyReport::never)
    , binding (parameterState(), {}, qel::fx::BandMixes::snapped)
{
    loadInitPreset();
}

KestruneGlitchenProcessor::~KestruneGlitchenProcessor() = default;

void KestruneGlitchenProcessor::pullParameters() noexcept
{
    binding.applyTo (module, true);
}

juce::AudioProcessorEditor* KestruneGlitchenProcessor::createEditor()
{
    return new KestruneGlitchenWebEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KestruneGlitchenProcessor();
}
