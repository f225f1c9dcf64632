#pragma once

#include "shared/engines/parameters/ModuleBinding.h"

namespace qel::fx
{
class ModulationModule;
struct PlayHeadSyncState;

/** The modulation family's parameters, bound once under a naming ("mod.trem.rate" where the module shares a
    layout, "trem.rate" in its own), and their push into a ModulationModule before every block. */
class ModulationBinding
{
public:
    ModulationBinding (const juce::AudioProcessorValueTreeState& state, const ParameterNaming& naming, BandMixes mixes);

    /** The whole push of the unit: the module's common controls, then every engine's settings, selected or not.
        tempoBpm is this block's host tempo, which the synced periods and the Pitch wave follow; it is taken within
        20..300 BPM, and as 120 BPM when it is not finite. */
    void applyTo (ModulationModule& module, bool sounding, double tempoBpm) const noexcept;

    /** ModulationModule::syncToPlayHead with this family's filter time and sync, tremolo rate and sync and pitch
        rate, at the module's sample rate; once per block, after applyTo and before the module processes. */
    void syncToPlayHead (ModulationModule& module, PlayHeadSyncState& state, juce::AudioPlayHead* playHead,
                         double tempoBpm, int numSamples) const noexcept;

    [[nodiscard]] const BandSplitRecords& bandSplits() const noexcept { return common.bandSplits(); }

private:
    struct TapeValues
    {
        RawValue saturation, flutter, wear, noise, stereo;
    };

    struct TremoloValues
    {
        RawValue amount, rate, sync, shape, tube, attack;
    };

    struct ChorusValues
    {
        RawValue rate, depth, phase;
    };

    struct PhaserValues
    {
        RawValue rate, depth;
    };

    struct FilterValues
    {
        RawValue frequency, q, range, time, sync, wave, stereo;
    };

    struct PitchValues
    {
        RawValue high, low, link, wave, rate;
    };

    void applyToTape (ModulationModule& module) const noexcept;
    void applyToTremolo (ModulationModule& module, double tempoBpm) const noexcept;
    void applyToChorusAndPhaser (ModulationModule& module) const noexcept;
    void applyToFilter (ModulationModule& module, double tempoBpm) const noexcept;
    void applyToPitch (ModulationModule& module, double tempoBpm) const noexcept;

    ModuleBinding common;
    TapeValues tape;
    TremoloValues tremolo;
    ChorusValues chorus;
    PhaserValues phaser;
    FilterValues filter;
    PitchValues pitch;
};
} // namespace qel::fx
