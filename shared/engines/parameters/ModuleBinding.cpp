#include "shared/engines/parameters/ModuleBinding.h"

#include "shared/engines/module/MultiEngineModule.h"

namespace qel::fx
{
ModuleBinding::ModuleBinding (const juce::AudioProcessorValueTreeState& state, const ParameterFamily& family,
                              const ParameterNaming& naming, BandMixes mixes)
    : engine (bindRawValue (state, naming.identifierPrefix + "engine"))
    , on (bindRawValue (state, naming.identifierPrefix + "on"))
    , mix (bindRawValue (state, naming.identifierPrefix + "mix"))
    , tone (bindRawValue (state, naming.identifierPrefix + "tone"))
    , level (bindRawValue (state, naming.identifierPrefix + "level"))
    , bands (state, family, naming)
    , bandMixes (mixes)
{
}

void ModuleBinding::applyTo (MultiEngineModule& module, bool sounding) const noexcept
{
    // The band controls are read for the engine index of this same block, so that they always belong to the engine
    // that has just become current; setEngine ignores an index outside the list, the records clamp it.
    const int selected = raw::choiceIndex (engine);
    if (selected >= 0 && selected < module.numEngines() && selected != module.getCurrentEngine())
        module.setEngine (selected);
    bands.applyTo (module, raw::choiceIndex (engine, bands.size() - 1), bandMixes);

    module.on = sounding && raw::isOn (on);
    module.mix = raw::unitPercent (mix);
    module.tone = raw::bipolarPercent (tone);
    module.level = raw::levelGain (raw::read (level));
}
} // namespace qel::fx
