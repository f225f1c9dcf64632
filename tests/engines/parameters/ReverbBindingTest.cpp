#include "shared/engines/parameters/ReverbBinding.h"

#include "shared/engines/reverb/ReverbModule.h"
#include "tests/engines/parameters/BoundLayout.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Measures.h"
#include "tests/support/Signals.h"

namespace
{
using namespace qel::fx;
using kestrune::test::BoundLayout;

constexpr double fs = 48000.0;

// The tail estimate reads back what the engines were given: Studio 1.2·decay + 0.1 (+ pre-delay), Simple the same
// on its amount's decay (0.8 s to 5 s), Shimmer 1.6·(1.5·decay + 0.25) with the decay held to 4..10 s, the Spring
// amp 1.3·min(25, 2.6·decay) + 0.15.
TEST (ReverbBinding, EnginesReceiveTheirControls)
{
    struct Setting
    {
        const char* id;
        float value;
        bool forced;
    };
    struct Case
    {
        const char* what;
        float engine;
        std::vector<Setting> settings;
        double tailSeconds;
    };
    const Case cases[] = {
        {"defaults", 2, {}, 3.7},
        {"studio pre-delay", 2, {{"studio.decay", 2, false}, {"studio.predelay", 50, false}}, 2.55},
        {"shimmer 10 s", 1, {{"space.decay", 10, false}}, 24.4},
        {"shimmer below its range", 1, {{"space.decay", 2, true}}, 10.0},
        {"spring amp", 0, {{"spring.decay", 5, false}, {"spring.amp", 1, false}}, 17.05},
        {"simple at 0", 3, {{"simple.amount", 0, false}}, 1.06},
        {"simple at 100", 3, {{"simple.amount", 100, false}}, 6.1},
    };

    for (const bool shared : {false, true})
        for (const auto& c : cases)
        {
            BoundLayout layout (reverbFamily, BoundLayout::namingFor (reverbFamily, shared));
            const ReverbBinding binding (layout.state, layout.naming, BandMixes::snapped);
            ReverbModule module;
            module.prepare (fs, 512);

            // Every engine takes its controls in every block, so the one switched in already has them.
            for (const auto& s : c.settings)
                s.forced ? layout.force (s.id, s.value) : layout.set (s.id, s.value);
            binding.applyTo (module, true);
            layout.set ("engine", c.engine);
            binding.applyTo (module, true);

            EXPECT_NEAR (module.tailSeconds(), c.tailSeconds, 1e-3) << c.what << ", shared " << shared;
        }
}

// The Studio pre-delay holds back the first reflection: 60 ms is 2880 samples at 48 kHz.
TEST (ReverbBinding, StudioPreDelayDelaysTheFirstArrival)
{
    const auto firstArrival = [] (float preDelayMs)
    {
        BoundLayout layout (reverbFamily, {});
        layout.set ("mix", 100.0f);
        layout.set ("studio.predelay", preDelayMs);
        const ReverbBinding binding (layout.state, layout.naming, BandMixes::snapped);
        ReverbModule module;
        binding.applyTo (module, true);
        module.prepare (fs, 512);
        const auto out = kestrune::test::render (
            module, [&] { binding.applyTo (module, true); }, kestrune::test::impulse (int (0.3 * fs), 0, 1.0f));
        return kestrune::test::firstAbove (kestrune::test::channelOf (out), 1e-4f);
    };

    const int without = firstArrival (0.0f), with = firstArrival (60.0f);
    ASSERT_GE (without, 0);
    EXPECT_NEAR (with - without, 2880, 2);
}

TEST (ReverbBinding, PushAllocatesNothing)
{
    BoundLayout layout (reverbFamily, reverbFamily.sharedLayoutNaming());
    const ReverbBinding binding (layout.state, layout.naming, BandMixes::raw);
    ReverbModule module;
    module.prepare (fs, 256);
    layout.set ("engine", 0.0f);
    layout.set ("spring.amp", 1.0f);
    EXPECT_NO_ALLOCATION (binding.applyTo (module, true));
}
} // namespace
