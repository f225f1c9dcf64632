/*
 * Connects the reverb module to the shared single-engine processor, which receives the parameter
 * layout, the factory presets and the engine list, while pullParameters applies the current
 * parameter values to the module.
 */
#include "KestruneReverbProcessor.h"

#include "FactoryPresetData.h"
#include "KestruneReverbWebEditor.h"
#include "shared/services/presets/FactoryPresetTable.h"

namespace
{
qel::plugin::FactoryPresetTable reverbPresets()
{
    return qel::plugin::presetsByFileName ({FactoryPresetData::namedResourceList, FactoryPresetData::originalFilenames,
                                            FactoryPresetData::namedResourceListSize,
                                            FactoryPresetData::getNamedResource});
}
} // namespace

// The base is constructed before the members, so its constructor may bind module but must not use
// it yet.
KestruneReverbProcessor::KestruneReverbProcessor()
    : SingleEngineProcessor ({"Kestrune Reverb", "kestrune-reverb"}, createParameterLayout(), reverbPresets(),
                             engineList(), module, qel::plugin::LatencyReport::whenChanged)
    , binding (parameterState(), {}, qel::fx::BandMixes::snapped)
{
    // Called in the body, when the binding and the module both exist.
    loadInitPreset();
}

KestruneReverbProcessor::~KestruneReverbProcessor() = default;

void KestruneReverbProcessor::pullParameters() noexcept
{
    binding.applyTo (module, true);
}

juce::AudioProcessorEditor* KestruneReverbProcessor::createEditor()
{
    return new KestruneReverbWebEditor (*this);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KestruneReverbProcessor();
}
