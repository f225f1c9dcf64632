/*
 * Builds parameter names and adds groups of rows to a layout. Everything that belongs to a single
 * engine goes through engineNaming, which the bindings also use for the band controls, so declared
 * and looked-up identifiers stay the same.
 */
#include "shared/engines/parameters/ModuleFamilies.h"

#include "shared/engines/glitchen/CompressorParameters.h"
#include "shared/engines/modulation/PitchWaves.h"

namespace qel::fx
{
ParameterNaming ParameterFamily::engineNaming (const ParameterNaming& module, const EngineName& engine)
{
    // "gln." and "ring." join to "gln.ring.", and the name becomes "Glitchen Ring Mod ". The final
    // true puts that name before every row, not only the marked ones.
    return {module.identifierPrefix + engine.part, module.namePrefix + engine.name + " ", true};
}

juce::StringArray pitchWaveChoices()
{
    juce::StringArray choices;
    // The stored choice is the wave's index, so the loop order must remain the table order.
    for (int wave = 0; wave < modulation::pitchWaveCount; ++wave)
        choices.add (juce::String (modulation::pitchWaveCategory (wave)) + " - " +
                     modulation::pitchWaveNames[size_t (wave)]);
    return choices;
}

void addCompressorFamily (ParameterLayout& layout, const ParameterNaming& moduleNaming)
{
    // Relies on Comp being the last entry of glitchenEngines.
    const auto compressor = ParameterFamily::engineNaming (moduleNaming, glitchenEngines.back());
    addCompressorParameters (layout, CompressorParameterIds::withPrefix (moduleNaming.identifierPrefix),
                             compressor.namePrefix);
}

void addBandMixParameters (ParameterLayout& layout, const juce::String& identifierPrefix,
                           const juce::String& bandSplitName)
{
    addParameters (layout, bandSplitRows, {identifierPrefix, bandSplitName + " ", true});
}

void addBandMixParameters (ParameterLayout& layout, const ParameterFamily& family, const ParameterNaming& moduleNaming)
{
    for (const auto& engine : family.engines)
        addParameters (layout, bandSplitRows, ParameterFamily::engineNaming (moduleNaming, engine));
}

void addParameters (ParameterLayout& layout, const ParameterFamily& family, const ParameterNaming& naming,
                    std::initializer_list<std::string_view> ids)
{
    for (const auto id : ids)
    {
        const auto* row = findRow (family.rows, id);
        // An unknown identifier stops a debug build here; a release build skips it and adds the
        // rest.
        jassert (row != nullptr); // not a row of this family
        if (row != nullptr)
            addParameter (layout, *row, naming);
    }
}
} // namespace qel::fx
