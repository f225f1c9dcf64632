/*
 * Renders noise through every engine of the three modules twice, once with plain identifiers and
 * once with the shared layout's prefixed ones, and requires identical samples. Each render builds
 * a new layout, binding and module, so no state carries over between the two. The settings are
 * pushed through the binding before the module is prepared, and the same push is handed to the
 * render helper.
 */
#include "shared/engines/glitchen/GlitchenModule.h"
#include "shared/engines/modulation/ModulationModule.h"
#include "shared/engines/parameters/GlitchenBinding.h"
#include "shared/engines/parameters/ModulationBinding.h"
#include "shared/engines/parameters/ReverbBinding.h"
#include "shared/engines/reverb/ReverbModule.h"
#include "tests/engines/parameters/BoundLayout.h"
#include "tests/support/Signals.h"

namespace
{
using namespace qel::fx;
using kestrune::test::BoundLayout;

constexpr double fs = 48000.0;

/** Moves every parameter of the layout (but the switches that select or mute) off its default, the same way in
    every naming, so that a binding that reads one of them wrongly shows in the output. */
void setAwayFromDefaults (BoundLayout& layout)
{
    for (auto* p : layout.getParameters())
    {
        auto& parameter = dynamic_cast<juce::RangedAudioParameter&> (*p);
        const auto id = parameter.getParameterID().substring (layout.naming.identifierPrefix.length());
        // The prefix is already cut off, so both layouts skip the same parameters. At 0.37 a
        // two-way switch lands on its lower state, which would turn "on" off.
        if (id != "on" && id != "engine" && ! id.contains ("band."))
            parameter.setValueNotifyingHost (0.37f);
    }
}

template <typename Binding, typename Module, typename Push>
std::vector<float> renderEngine (const ParameterFamily& family, bool shared, int engine, Push push)
{
    BoundLayout layout (family, BoundLayout::namingFor (family, shared));
    setAwayFromDefaults (layout);
    layout.set ("engine", float (engine));
    const Binding binding (layout.state, layout.naming, BandMixes::raw);
    Module module;
    push (binding, module);
    module.prepare (fs, 512);
    // The exact comparison relies on the noise being the same samples on every call.
    const auto out = kestrune::test::render (
        module, [&] { push (binding, module); }, kestrune::test::noise (8192));
    auto left = kestrune::test::channelOf (out, 0), right = kestrune::test::channelOf (out, 1);
    // Right is appended to left, so one vector comparison covers both channels.
    left.insert (left.end(), right.begin(), right.end());
    return left;
}

// One family bound under its own naming and under the shared layout's prefix gives every engine the same settings.
TEST (FamilyBindings, PrefixedAndPlainLayoutsSoundTheSame)
{
    // The lambdas give renderEngine one call shape, although the modulation binding takes a
    // further argument.
    const auto glitchen = [] (const GlitchenBinding& b, GlitchenModule& m) { b.applyTo (m, true); };
    const auto modulation = [] (const ModulationBinding& b, ModulationModule& m) { b.applyTo (m, true, 100.0); };
    const auto reverb = [] (const ReverbBinding& b, ReverbModule& m) { b.applyTo (m, true); };

    // The extra parentheses keep the commas between template arguments from splitting the macro's
    // arguments.
    for (int e = 0; e < GlitchenModule::engineCount; ++e)
        EXPECT_EQ ((renderEngine<GlitchenBinding, GlitchenModule> (glitchenFamily, false, e, glitchen)),
                   (renderEngine<GlitchenBinding, GlitchenModule> (glitchenFamily, true, e, glitchen)))
            << "Glitchen engine " << e;
    for (int e = 0; e < ModulationModule::engineCount; ++e)
        EXPECT_EQ ((renderEngine<ModulationBinding, ModulationModule> (modulationFamily, false, e, modulation)),
                   (renderEngine<ModulationBinding, ModulationModule> (modulationFamily, true, e, modulation)))
            << "modulation engine " << e;
    // Written out as a number, this bound has to match the reverb's engine choice, 0 to 3.
    for (int e = 0; e < 4; ++e)
        EXPECT_EQ ((renderEngine<ReverbBinding, ReverbModule> (reverbFamily, false, e, reverb)),
                   (renderEngine<ReverbBinding, ReverbModule> (reverbFamily, true, e, reverb)))
            << "reverb engine " << e;
}
} // namespace
