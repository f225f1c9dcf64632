#pragma once

#include "shared/engines/parameters/BandSplitBinding.h"

namespace qel::fx
{
/** The controls every multi-engine module shares, bound once: "engine", "on", "mix", "tone", "level" below the
    naming, and the engines' band controls. */
class ModuleBinding
{
public:
    ModuleBinding (const juce::AudioProcessorValueTreeState& state, const ParameterFamily& family,
                   const ParameterNaming& naming, BandMixes mixes);

    /** Selects the engine (crossfading when it changes), hands the module that engine's band controls, and writes
        on (sounding and "on"), mix, tone and level gain. */
    void applyTo (MultiEngineModule& module, bool sounding) const noexcept;

    [[nodiscard]] const BandSplitRecords& bandSplits() const noexcept { return bands; }

private:
    RawValue engine, on, mix, tone, level;
    BandSplitRecords bands;
    BandMixes bandMixes;
};
} // namespace qel::fx
