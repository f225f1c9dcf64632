#include "ProcessorRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace pasquin_test
{
// Every factory preset loads, plays its own song with four patterns of notes, and counts as unmodified right after
// loading; none leaves run, chaining or direction other than at their defaults.
TEST (PasquinPresets, EveryPresetLoadsAsItIsStoredAndPlaysItsOwnLine)
{
    ProcessorRig rig;
    auto& p = rig.processor();
    auto& store = p.presetStore();
    ASSERT_EQ (store.factoryPresetNames().size(), 182);

    std::set<juce::String> firstPatterns;
    for (const auto& name : store.factoryPresetNames())
    {
        rig.set ("chain", 1.0f);
        rig.set ("direction", 2.0f);
        rig.set ("run", 0.0f);
        ASSERT_TRUE (store.load (qel::plugin::PresetKind::factory, name)) << name;
        EXPECT_EQ (store.modifiedReason(), "") << name;
        EXPECT_EQ (rig.value ("chain"), 0.0f) << name;
        EXPECT_EQ (rig.value ("direction"), 0.0f) << name;
        EXPECT_EQ (rig.value ("run"), 1.0f) << name;

        const auto& song = p.songDocument().song;
        for (int pattern = 0; name != "Init" && pattern < 4; ++pattern)
        {
            const auto& on = song.patterns[static_cast<std::size_t> (pattern)].on;
            EXPECT_GT (std::count (on.begin(), on.end(), true), 0) << name << " pattern " << pattern + 1;
        }
        EXPECT_TRUE (firstPatterns.insert (toSingleLineJson (patternToVar (song.patterns[0]))).second) << name;
    }
}
} // namespace pasquin_test
