#include "shared/engines/dsp/SlowSineRuns.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>

namespace
{
using namespace qel::fx;

// Several groups at once must give, bit for bit, what each group gives alone: the network's sound rests on it. Runs
// of one sample (the last-sample branch), within a segment, across segments and of the network's longest run;
// phases starting near the wrap, and steps backwards (phases falling below 0, where the wrap takes nothing away).
TEST (SlowSineRuns, GiveEachGroupWhatItGivesAlone)
{
    constexpr std::size_t groups = 3;
    const std::array<std::array<float, 4>, groups> starts{{
        {0.0f, 0.25f, 0.5f, 0.999f},
        {0.9999f, 0.1f, 0.3f, 0.75f},
        {0.6f, 0.99f, 0.0625f, 0.875f},
    }};
    const std::array<std::array<float, 4>, groups> steps{{
        {0.31f / 48000.0f, 0.67f / 48000.0f, 1.09f / 48000.0f, 0.29f / 44100.0f},
        {40.0f / 48000.0f, 0.43f / 96000.0f, 0.97f / 48000.0f, 400.0f / 48000.0f},
        {0.57f / 48000.0f, -0.77f / 22050.0f, -400.0f / 48000.0f, 0.61f / 48000.0f},
    }};

    for (const int n : {1, 2, slowSineSpan - 1, slowSineSpan, slowSineSpan + 1, 3 * slowSineSpan + 5, 64})
    {
        std::array<FloatLanes, groups> phase, step;
        for (std::size_t g = 0; g < groups; ++g)
        {
            phase[g] = FloatLanes::load (starts[g].data());
            step[g] = FloatLanes::load (steps[g].data());
        }
        std::array<std::array<FloatLanes, groups>, 64> together;
        lanesSlowSineRuns (phase, step, together.data(), n);

        for (std::size_t g = 0; g < groups; ++g)
        {
            FloatLanes alonePhase = FloatLanes::load (starts[g].data());
            std::array<FloatLanes, 64> alone;
            lanesSlowSineRun (alonePhase, step[g], alone.data(), n);

            const auto bits = [] (FloatLanes x) { return std::bit_cast<std::array<std::uint32_t, 4>> (x); };
            EXPECT_EQ (bits (phase[g]), bits (alonePhase)) << "group " << g << " after " << n;
            for (int i = 0; i < n; ++i)
                EXPECT_EQ (bits (together[static_cast<std::size_t> (i)][g]), bits (alone[static_cast<std::size_t> (i)]))
                    << "group " << g << ", sample " << i << " of " << n;
        }
    }
}
} // namespace
