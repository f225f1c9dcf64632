/*
 * Looks up five band parameters per engine once, at construction, and later turns them into a
 * single setBandMix call for a chosen engine. applyTo goes through settings, which picks the
 * record and optionally snaps its mixes. The stored prefixes serve pinCrossovers, which writes
 * fixed split frequencies under the same identifiers that the constructor bound.
 */
#include "shared/engines/parameters/BandSplitBinding.h"

#include "shared/engines/module/MultiEngineModule.h"

#include <algorithm>

namespace qel::fx
{
namespace
{
    constexpr float pinnedSplitLowHz = 250.0f, pinnedSplitHighHz = 2500.0f;

    /** 0 at 0.0001 and below (and for a value that is not a number), 1 at 0.9999 and above. */
    [[nodiscard]] float snappedBandMix (float amount) noexcept
    {
        constexpr float silentAtOrBelow = 0.0001f, fullAtOrAbove = 0.9999f;
        // The negated comparison also catches NaN, for which every ordered comparison is false.
        // 0.00005 becomes 0, 0.5 stays as it is and 0.99995 becomes 1.
        if (! (amount > silentAtOrBelow))
            return 0.0f;
        return amount >= fullAtOrAbove ? 1.0f : amount;
    }
} // namespace

BandSplitRecords::BandSplitRecords (const juce::AudioProcessorValueTreeState& state, const ParameterFamily& family,
                                    const ParameterNaming& naming)
{
    records.reserve (family.engines.size());
    prefixes.reserve (family.engines.size());

    for (const auto& engine : family.engines)
    {
        const auto prefix = ParameterFamily::engineNaming (naming, engine).identifierPrefix;
        records.push_back ({bindRawValue (state, prefix + "band.lo"), bindRawValue (state, prefix + "band.mid"),
                            bindRawValue (state, prefix + "band.hi"), bindRawValue (state, prefix + "split.lo"),
                            bindRawValue (state, prefix + "split.hi")});
        prefixes.push_back (prefix);
    }
}

BandSplitSettings BandSplitRecords::settings (int engineIndex, BandMixes mixes) const noexcept
{
    // This must precede the clamp: with no records its upper bound would be -1, below its lower
    // bound.
    if (records.empty())
        return {};

    // With five records, index 7 reads record 4 and index -1 reads record 0.
    const auto& record = records[static_cast<std::size_t> (std::clamp (engineIndex, 0, size() - 1))];
    BandSplitSettings values{raw::read (record.low), raw::read (record.mid), raw::read (record.high),
                             raw::read (record.splitLow), raw::read (record.splitHigh)};

    // Only the three mixes are snapped; the split frequencies pass through as read.
    if (mixes == BandMixes::snapped)
    {
        values.low = snappedBandMix (values.low);
        values.mid = snappedBandMix (values.mid);
        values.high = snappedBandMix (values.high);
    }
    return values;
}

void BandSplitRecords::applyTo (MultiEngineModule& module, int engineIndex, BandMixes mixes) const noexcept
{
    const auto values = settings (engineIndex, mixes);
    module.setBandMix (values.low, values.mid, values.high, values.splitLowHz, values.splitHighHz);
}

void BandSplitRecords::pinCrossovers (std::map<juce::String, float>& pinned) const
{
    for (const auto& prefix : prefixes)
    {
        pinned[prefix + "split.lo"] = pinnedSplitLowHz;
        pinned[prefix + "split.hi"] = pinnedSplitHighHz;
    }
}
} // namespace qel::fx
