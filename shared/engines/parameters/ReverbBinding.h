#pragma once

#include "shared/engines/parameters/ModuleBinding.h"

namespace qel::fx
{
class ReverbModule;

/** The reverb family's parameters, bound once under a naming ("rev.space.decay" where the module shares a layout,
    "space.decay" in its own), and their push into a ReverbModule before every block. */
class ReverbBinding
{
public:
    ReverbBinding (const juce::AudioProcessorValueTreeState& state, const ParameterNaming& naming, BandMixes mixes);

    /** The whole push of the unit: the module's common controls, then the controls of all four engines in the
        order Shimmer, Studio, Simple, Spring, so that an engine that is switched in starts with current settings. */
    void applyTo (ReverbModule& module, bool sounding) const noexcept;

    [[nodiscard]] const BandSplitRecords& bandSplits() const noexcept { return common.bandSplits(); }

private:
    struct ShimmerValues
    {
        RawValue decay, octave, lowCut, highCut, damping;
    };

    struct StudioValues
    {
        RawValue decay, preDelay, damping, lowCut, highCut, size;
    };

    struct SpringValues
    {
        RawValue decay, tension, lowCut, highCut, amp;
    };

    ModuleBinding common;
    ShimmerValues shimmer;
    StudioValues studio;
    RawValue simpleAmount;
    SpringValues spring;
};
} // namespace qel::fx
