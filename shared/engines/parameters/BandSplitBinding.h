#pragma once

#include "shared/engines/parameters/ModuleFamilies.h"
#include "shared/engines/parameters/RawValues.h"

#include <map>
#include <vector>

namespace qel::fx
{
class MultiEngineModule;

/** How band mixes reach the module: as the parameters hold them, or snapped to 0 at 0.0001 and below and to 1 at
    0.9999 and above. */
enum class BandMixes
{
    raw,
    snapped
};

/** One engine's band controls as the module takes them. */
struct BandSplitSettings
{
    float low = 1.0f, mid = 1.0f, high = 1.0f; // wet amounts 0..1
    float splitLowHz = 250.0f, splitHighHz = 2500.0f;
};

/** The five band controls of every engine of a module, in engine order, bound once; and the crossover pins that
    keep a randomised preset's splits where the user expects them. */
class BandSplitRecords
{
public:
    /** Binds the engines of family below naming: naming.identifierPrefix + engine part + "band.lo", ... */
    BandSplitRecords (const juce::AudioProcessorValueTreeState& state, const ParameterFamily& family,
                      const ParameterNaming& naming);

    /** The controls of the record at engineIndex clamped into the list. */
    [[nodiscard]] BandSplitSettings settings (int engineIndex, BandMixes mixes) const noexcept;

    /** MultiEngineModule::setBandMix with settings (engineIndex, mixes). */
    void applyTo (MultiEngineModule& module, int engineIndex, BandMixes mixes) const noexcept;

    /** Sets every engine's "split.lo" entry to 250 and "split.hi" entry to 2500, inserting or overwriting. */
    void pinCrossovers (std::map<juce::String, float>& pinned) const;

    [[nodiscard]] int size() const noexcept { return static_cast<int> (records.size()); }

private:
    struct Record
    {
        RawValue low, mid, high, splitLow, splitHigh;
    };

    std::vector<Record> records;
    std::vector<juce::String> prefixes; // "gln.ring.", "ring.", ...
};
} // namespace qel::fx
