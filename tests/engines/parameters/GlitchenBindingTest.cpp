#include "shared/engines/parameters/GlitchenBinding.h"

#include "shared/engines/glitchen/GlitchenModule.h"
#include "tests/engines/parameters/BoundLayout.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

#include <cmath>

namespace
{
using namespace qel::fx;
using kestrune::test::BoundLayout;

constexpr double fs = 48000.0;

struct GlitchenUnit
{
    explicit GlitchenUnit (bool shared)
        : layout (glitchenFamily, BoundLayout::namingFor (glitchenFamily, shared))
    {
        layout.set ("mix", 100.0f);
    }

    /** Pushes, prepares, then renders x; returns the left channel after settle seconds. */
    std::vector<float> run (const std::vector<float>& x, double settleSeconds)
    {
        const GlitchenBinding binding (layout.state, layout.naming, BandMixes::snapped);
        binding.applyTo (module, true);
        module.prepare (fs, 512);
        const auto out = kestrune::test::render (
            module, [&] { binding.applyTo (module, true); }, x);
        return kestrune::test::channelOf (out, 0, static_cast<int> (settleSeconds * fs));
    }

    BoundLayout layout;
    GlitchenModule module;
};

// A constant input through the ring modulator at full mix comes out as the carrier itself.
TEST (GlitchenBinding, RingFreqSetsTheCarrier)
{
    const auto carrierHz = [] (float percent) { return 2.0 * std::pow (1500.0, std::pow (percent / 100.0, 0.6)); };

    for (const bool shared : {false, true})
        for (const float percent : {25.0f, 50.0f, 100.0f}) // about 48 Hz, 249 Hz, 3000 Hz
        {
            GlitchenUnit unit (shared);
            unit.layout.set ("engine", 0.0f);
            unit.layout.set ("ring.freq", percent);
            const auto out = unit.run (std::vector<float> (int (1.5 * fs), 0.5f), 0.5);

            const double expected = carrierHz (percent);
            EXPECT_NEAR (kestrune::test::dominantFrequency (out, fs), expected, expected * 0.01)
                << "shared " << shared << ", " << percent << " %";
        }
}

// A full-scale sine sits 16.03 dB above the -20 dB threshold (its detector level is -3.01 - 0.96 dB), beyond the
// knee: ratio index 9 holds it at the threshold (-16.03 dB), 4 : 1 takes 12.02 dB off, 1 : 1 nothing.
TEST (GlitchenBinding, CompRatioIndexNineLimits)
{
    struct Case
    {
        float ratioIndex;
        double outputRmsDb;
    };
    const Case cases[] = {{9.0f, -3.01 - 16.03}, {4.0f, -3.01 - 12.02}, {0.0f, -3.01}};

    for (const bool shared : {false, true})
        for (const auto& c : cases)
        {
            GlitchenUnit unit (shared);
            unit.layout.set ("engine", 4.0f);
            unit.layout.set ("cmp.sensitivity", 20.0f);
            unit.layout.set ("cmp.ratio", c.ratioIndex);
            const auto out = unit.run (kestrune::test::sine (1000.0, fs, int (fs), 1.0f), 0.75);

            EXPECT_NEAR (kestrune::test::toDb (kestrune::test::rms (out)), c.outputRmsDb, 0.3)
                << "shared " << shared << ", ratio index " << c.ratioIndex;
        }
}

TEST (GlitchenBinding, PushAllocatesNothing)
{
    BoundLayout layout (glitchenFamily, glitchenFamily.sharedLayoutNaming());
    const GlitchenBinding binding (layout.state, layout.naming, BandMixes::raw);
    GlitchenModule module;
    module.prepare (fs, 256);
    layout.set ("engine", 3.0f);
    EXPECT_NO_ALLOCATION (binding.applyTo (module, true));
}
} // namespace
