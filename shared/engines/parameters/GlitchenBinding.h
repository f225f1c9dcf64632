#pragma once

#include "shared/engines/parameters/ModuleBinding.h"

namespace qel::fx
{
class GlitchenModule;

/** The Glitchen family's parameters, bound once under a naming ("gln.ring.freq" where the module shares a layout,
    "ring.freq" in its own), and their push into a GlitchenModule before every block. */
class GlitchenBinding
{
public:
    GlitchenBinding (const juce::AudioProcessorValueTreeState& state, const ParameterNaming& naming, BandMixes mixes);

    /** The whole push of the unit: the module's common controls, then every engine's settings, selected or not. */
    void applyTo (GlitchenModule& module, bool sounding) const noexcept;

    [[nodiscard]] const BandSplitRecords& bandSplits() const noexcept { return common.bandSplits(); }

private:
    struct RingModValues
    {
        RawValue frequency, tweak, lowPass, rectify, mode;
    };

    struct CrasherValues
    {
        RawValue bits, rate, lowPass, jitter;
    };

    struct RustValues
    {
        RawValue grind, mode;
    };

    struct DriveValues
    {
        RawValue drive, mids, bit, tone;
    };

    struct CompressorValues
    {
        RawValue sensitivity, ratio, attack, release, makeup, sideChainFilter, autoMakeup;
    };

    ModuleBinding common;
    RingModValues ringMod;
    CrasherValues crasher;
    RustValues rust;
    DriveValues drive;
    CompressorValues compressor;
};
} // namespace qel::fx
