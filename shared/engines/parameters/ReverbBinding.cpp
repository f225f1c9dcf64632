/*
 * Looks up the reverb's raw parameter values once at construction, then reads them afresh on each
 * push into the module. The stored pointers lead into the state's own atomics, so the state must
 * outlive the binding.
 */
#include "shared/engines/parameters/ReverbBinding.h"

#include "shared/engines/reverb/ReverbModule.h"

namespace qel::fx
{
ReverbBinding::ReverbBinding (const juce::AudioProcessorValueTreeState& state, const ParameterNaming& naming,
                              BandMixes mixes)
    : common (state, reverbFamily, naming, mixes)
{
    // Takes identifiers without the prefix; one that the layout lacks yields a value that reads as
    // 0.
    const auto bind = [&state, &naming] (const char* id) { return bindRawValue (state, naming.identifierPrefix + id); };

    // The initialisers follow the member order of each struct. All members share one type, so a
    // swapped pair would still compile.
    shimmer = {bind ("space.decay"), bind ("space.octave"), bind ("space.locut"), bind ("space.hicut"),
               bind ("space.damping")};
    studio = {bind ("studio.decay"), bind ("studio.predelay"), bind ("studio.damping"),
              bind ("studio.locut"), bind ("studio.hicut"),    bind ("studio.size")};
    simpleAmount = bind ("simple.amount");
    spring = {bind ("spring.decay"), bind ("spring.tension"), bind ("spring.locut"), bind ("spring.hicut"),
              bind ("spring.amp")};
}

void ReverbBinding::applyTo (ReverbModule& module, bool sounding) const noexcept
{
    using raw::read;

    // Only the common controls receive the sounding flag; the engine settings below are pushed
    // whatever it says.
    common.applyTo (module, sounding);

    // The module's setters hold the conversions; the engines ignore values that did not change.
    module.setShimmerControls (read (shimmer.decay), raw::choiceIndex (shimmer.octave), read (shimmer.lowCut),
                               read (shimmer.highCut), read (shimmer.damping));
    // Values go over in the parameters' own units, without scaling or clamping here.
    module.setStudioControls (read (studio.decay), read (studio.preDelay), read (studio.damping), read (studio.lowCut),
                              read (studio.highCut), read (studio.size));
    module.setSimpleAmount (read (simpleAmount));
    module.setSpringControls (read (spring.decay), read (spring.tension), read (spring.lowCut), read (spring.highCut),
                              raw::isOn (spring.amp));
}
} // namespace qel::fx
