/*
 * Binds the parameters of the five engines when constructed, then copies their current values into
 * the module on each applyTo. The shared controls go first through ModuleBinding, which also
 * selects the engine; the engine setters follow regardless of that selection. Values are read
 * afresh on every push and nothing is cached here.
 */
#include "shared/engines/parameters/GlitchenBinding.h"

#include "shared/engines/glitchen/CompressorParameters.h"
#include "shared/engines/glitchen/GlitchenModule.h"

namespace qel::fx
{
GlitchenBinding::GlitchenBinding (const juce::AudioProcessorValueTreeState& state, const ParameterNaming& naming,
                                  BandMixes mixes)
    : common (state, glitchenFamily, naming, mixes)
{
    const auto bind = [&state, &naming] (const char* id) { return bindRawValue (state, naming.identifierPrefix + id); };

    // These groups are filled by position, so the order of identifiers must match the order of the
    // members in the header's structs. A swap would still compile, as all members are RawValue.
    ringMod = {bind ("ring.freq"), bind ("ring.tweak"), bind ("ring.lp"), bind ("ring.rect"), bind ("ring.mode")};
    crasher = {bind ("crush.bits"), bind ("crush.rate"), bind ("crush.lp"), bind ("crush.jitter")};
    rust = {bind ("rust.grind"), bind ("rust.mode")};
    drive = {bind ("amp.drive"), bind ("amp.mids"), bind ("amp.bit"), bind ("amp.tone")};

    // Takes the module's prefix, not the engine's, just as addCompressorFamily does when it
    // declares these parameters, so both sides arrive at the same identifiers.
    const auto ids = CompressorParameterIds::withPrefix (naming.identifierPrefix);
    compressor = {bindRawValue (state, ids.sensitivity), bindRawValue (state, ids.ratio),
                  bindRawValue (state, ids.attack),      bindRawValue (state, ids.release),
                  bindRawValue (state, ids.makeup),      bindRawValue (state, ids.sideChainFilter),
                  bindRawValue (state, ids.autoMakeup)};
}

void GlitchenBinding::applyTo (GlitchenModule& module, bool sounding) const noexcept
{
    using raw::read;
    constexpr float percent = 0.01f;

    common.applyTo (module, sounding);

    // Every engine hears its settings each block, so that one switched in starts where its knobs stand. The
    // engines hold the curves from knob to setting.
    module.setCrasherParameters (read (crasher.bits) * percent, read (crasher.rate) * percent,
                                 read (crasher.lowPass) * percent, read (crasher.jitter) * percent);
    // The ring modulator takes its knobs unscaled, while the crasher and the drive take them times
    // 0.01: a knob at 35 arrives here as 35 and there as 0.35.
    module.setRingModParameters (read (ringMod.frequency), read (ringMod.tweak), read (ringMod.lowPass),
                                 read (ringMod.rectify), static_cast<float> (raw::choiceIndex (ringMod.mode)));
    module.setRustParameters (raw::unitPercent (rust.grind), static_cast<float> (raw::choiceIndex (rust.mode)));
    // The tone row spans -100..100, so this factor gives -1..1 for it and 0..1 for the other
    // three.
    module.setDriveParameters (read (drive.drive) * percent, read (drive.mids) * percent, read (drive.bit) * percent,
                               read (drive.tone) * percent);
    module.setCompressorParameters (read (compressor.sensitivity), read (compressor.ratio), read (compressor.attack),
                                    read (compressor.release), read (compressor.makeup),
                                    read (compressor.sideChainFilter), read (compressor.autoMakeup));
}
} // namespace qel::fx
