#pragma once

#include "shared/engines/parameters/BandSplitBinding.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

namespace qel::plugin::band_split
{
/** One engine of a single-effect plug-in: the start of its parameters' identifiers ("tape.", ending in a full
    stop) and its display name ("Tape"). */
struct Engine
{
    const char* prefix;
    const char* name;
};

/** A product's engines in module order, which is also the order of its "engine" choice. */
using EngineList = std::vector<Engine>;

/** The engines of a family's module table, as a product's engine list. */
template <std::size_t count>
[[nodiscard]] EngineList enginesOf (const std::array<fx::EngineName, count>& engines)
{
    EngineList list;
    for (const auto& engine : engines)
        list.push_back ({engine.part, engine.name});
    return list;
}

/** Appends the five band controls of every engine, engine by engine in list order: "tape.band.lo" named
    "Tape Low Band Mix", then band.mid, band.hi, split.lo and split.hi. */
void addParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const EngineList& engines);

/** Where the processor finds each engine's five band controls, collected once from the same list that the layout
    was made from, so every record is bound. */
class Bindings
{
public:
    Bindings (const juce::AudioProcessorValueTreeState& state, const EngineList& engines);

    /** The band controls of the engine at engineIndex, clamped into the list; the mixes snapped to 0 and 1 near
        their ends. */
    [[nodiscard]] fx::BandSplitSettings settings (int engineIndex) const noexcept;

    /** Keeps every crossover at 250 Hz and 2500 Hz when a preset is randomised. */
    void pinCrossovers (std::map<juce::String, float>& pinnedValues) const;

    [[nodiscard]] int size() const noexcept { return records.size(); }

private:
    // Held here so that the records can be bound by the family shape that the shared bindings take.
    std::vector<fx::EngineName> names;
    fx::BandSplitRecords records;
};
} // namespace qel::plugin::band_split
