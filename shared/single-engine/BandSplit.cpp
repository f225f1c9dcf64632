/*
 * Adds band controls to a parameter layout for each engine of a product, and binds them so that
 * the processor can read them by engine index. Both steps must get the same engine list, because
 * Bindings looks up what addParameters has put into the layout.
 */
#include "shared/single-engine/BandSplit.h"

namespace qel::plugin::band_split
{
namespace
{
    std::vector<fx::EngineName> namesOf (const EngineList& engines)
    {
        std::vector<fx::EngineName> names;
        for (const auto& engine : engines)
            names.push_back ({engine.prefix, engine.name});
        return names;
    }

    /** A family of the engines alone: the band controls need nothing else of it. */
    fx::ParameterFamily bandFamily (const std::vector<fx::EngineName>& names)
    {
        return {"", "", true, names, {}};
    }
} // namespace

void addParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const EngineList& engines)
{
    for (const auto& engine : engines)
        fx::addBandMixParameters (layout, engine.prefix, engine.name);
}

// The class declares names before records, so the list is complete when bandFamily reads it;
// members are initialised in order of declaration.
Bindings::Bindings (const juce::AudioProcessorValueTreeState& state, const EngineList& engines)
    : names (namesOf (engines))
    , records (state, bandFamily (names), fx::ParameterNaming{})
{
}

fx::BandSplitSettings Bindings::settings (int engineIndex) const noexcept
{
    return records.settings (engineIndex, fx::BandMixes::snapped);
}

void Bindings::pinCrossovers (std::map<juce::String, float>& pinnedValues) const
{
    records.pinCrossovers (pinnedValues);
}
} // namespace qel::plugin::band_split
