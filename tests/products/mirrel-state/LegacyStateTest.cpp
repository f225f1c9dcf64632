/*
 * Checks how states from older versions are rewritten on loading, first through a processor, then
 * by calling the two migration functions on hand-made trees. The presence of "offset" decides: a
 * tree without it gets one worked out from its old grain rate and has its pitch spans halved,
 * while a tree with it keeps both as they are. A separate step turns "width" into "stereo".
 * Parameters and properties that no longer exist must not survive in the processor's tree.
 */
#include "tests/products/mirrel-state/StateFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace mirrel_state_test;
using qel::mirrel::migrateLegacyState;
using qel::mirrel::migrateWidthToStereo;

/** A state as a version before "offset" and "stereo" wrote it: grain rate "1/8", the old pitch spans, the old
    "width", two parameters and two root properties that no longer exist. */
const char* const legacyState = R"(<?xml version="1.0" encoding="UTF-8"?>
<PARAMETERS stateVersion="1" sizeFree01="0.4" densitySync01="0.2">
  <PARAM id="size" value="0.25"/>
  <PARAM id="density" value="0.5"/>
  <PARAM id="plow" value="80.0"/>
  <PARAM id="phigh" value="40.0"/>
  <PARAM id="stereo" value="0.0"/>
  <PARAM id="width" value="60.0"/>
  <PARAM id="time" value="0.3"/>
  <PARAM id="grainon" value="1.0"/>
  <PARAM id="grainon" value="1.0"/>
</PARAMETERS>)";

juce::ValueTree treeWith (std::initializer_list<std::pair<const char*, double>> values)
{
    juce::ValueTree tree ("PARAMETERS");
    for (const auto& [id, value] : values)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        child.setProperty ("value", value, nullptr);
        tree.appendChild (child, nullptr);
    }
    return tree;
}

// An id that is not in the tree reads as 0.0, because an invalid ValueTree yields an empty var.
// Where absence itself matters, the tests ask isValid() instead.
double valueOf (const juce::ValueTree& tree, const char* id)
{
    return tree.getChildWithProperty ("id", juce::String (id)).getProperty ("value");
}

using LegacyState = StateTest;

TEST_F (LegacyState, AnOldStateIsBroughtUpToDateWhenTheHostRestoresIt)
{
    KestruneMirrelProcessor p (maker);
    set (p, "offset", 0.9f); // the restore must not take this for the state's own offset
    // Differs from both the stored 80 and the migrated 40, so the value checked below must come
    // from the state.
    set (p, "plow", 10.0f);
    restore (p, chunkOf (legacyState));

    // Rate row round(18 × 0.5) = 9 is "1/8"; offset row 10 is "1/8" too, at 10/19.
    EXPECT_NEAR (plain (p, "offset"), 10.0 / 19.0, 1e-6);
    // Old pitch spans are halved: 80 becomes 40 here and 40 becomes 20 below.
    EXPECT_FLOAT_EQ (plain (p, "plow"), 40.0f);
    EXPECT_FLOAT_EQ (plain (p, "phigh"), 20.0f);
    // The state's own stereo is 0, which counts as unset, so the old width of 60 takes its place.
    EXPECT_FLOAT_EQ (plain (p, "stereo"), 60.0f);
    EXPECT_FLOAT_EQ (plain (p, "size"), 0.25f);

    const auto& state = p.parameterState().state;
    // "grainon" stands twice in the old state. The lookup finds the first match, so removing just
    // one of the two would still fail here.
    for (const char* gone : {"width", "time", "grainon"})
        EXPECT_FALSE (state.getChildWithProperty ("id", juce::String (gone)).isValid()) << gone;
    EXPECT_FALSE (state.hasProperty ("sizeFree01"));
    EXPECT_FALSE (state.hasProperty ("densitySync01"));

    // Saved again, it is a current state and stays as it is.
    KestruneMirrelProcessor other (maker);
    // A second migration would halve plow again, to 20. The offset written by the first one marks
    // the state as current and prevents that.
    restore (other, saved (p));
    EXPECT_FLOAT_EQ (plain (other, "plow"), 40.0f);
    EXPECT_NEAR (plain (other, "offset"), 10.0 / 19.0, 1e-6);
}

TEST_F (LegacyState, APresetFileLoadsWithoutWhatNoLongerExists)
{
    KestruneMirrelProcessor p (maker);
    const auto file = p.presetStore().userFolder().getChildFile ("Old.xml");
    ASSERT_TRUE (file.replaceWithText (R"(<PARAMETERS stateVersion="1" sizeFree01="0.5">
  <PARAM id="offset" value="0.25"/><PARAM id="plow" value="80.0"/><PARAM id="time" value="0.5"/>
</PARAMETERS>)"));
    // The file was written after the store came into being, so the store has to look at the folder
    // again before it can load "Old" by name.
    p.presetStore().scanUserPresets();
    ASSERT_TRUE (p.presetStore().load (qel::plugin::PresetKind::user, "Old"));

    const auto& state = p.parameterState().state;
    EXPECT_FALSE (state.getChildWithProperty ("id", "time").isValid());
    EXPECT_FALSE (state.hasProperty ("sizeFree01"));
    EXPECT_FLOAT_EQ (plain (p, "plow"), 80.0f); // it has "offset", so its pitch spans are current ones
    EXPECT_FLOAT_EQ (plain (p, "offset"), 0.25f);
}

TEST (LegacyMigration, TheOffsetKeepsTheOldRateDivision)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        juce::ValueTree tree;
        double offset;
    };
    // The offset row is 19 minus the rate row, over 19. Density 7/18 gives rate row 7, so offset
    // row 12 and 12/19; density 1 gives row 18 and 1/19; density 0 gives row 0 and 19/19. A
    // missing or NaN rate falls back to the default, row 7.
    const std::vector<Case> cases{
        {"\"1/8\"", treeWith ({{"density", 0.5}}), 10.0 / 19.0},
        {"the default \"1/4T\"", treeWith ({{"density", 7.0 / 18.0}}), 12.0 / 19.0},
        {"the fastest rate", treeWith ({{"density", 1.0}}), 1.0 / 19.0},
        {"the slowest rate", treeWith ({{"density", 0.0}}), 1.0},
        {"no rate", treeWith ({{"size", 0.5}}), 12.0 / 19.0},
        {"a rate that is no number", treeWith ({{"density", nan}}), 12.0 / 19.0},
    };
    for (const auto& c : cases)
    {
        const auto migrated = migrateLegacyState (c.tree);
        EXPECT_NEAR (valueOf (migrated, "offset"), c.offset, 1e-6) << c.what;
        // Copies of a ValueTree share their data, so a migration that worked in place would show
        // up in the caller's tree.
        EXPECT_FALSE (c.tree.getChildWithProperty ("id", "offset").isValid()) << c.what << ": changed a copy";
    }

    // A pitch span that is no number stays as it is; one that has "offset" is current.
    const auto notANumber = migrateLegacyState (treeWith ({{"plow", nan}, {"phigh", 40.0}}));
    EXPECT_TRUE (std::isnan (valueOf (notANumber, "plow")));
    EXPECT_EQ (valueOf (notANumber, "phigh"), 20.0);
    const auto current = treeWith ({{"offset", 0.3}, {"plow", 80.0}, {"phigh", 40.0}});
    // ValueTree's == asks whether both refer to the same underlying tree, not whether the contents
    // match. A current state must therefore come back itself, not as an equal copy.
    EXPECT_EQ (migrateLegacyState (current), current);
    EXPECT_EQ (valueOf (current, "plow"), 80.0);
}

TEST (LegacyMigration, TheOldWidthBecomesStereoOnlyWhereStereoIsUnset)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double width, stereo, expected;
    };
    // Width is used only where stereo is not above 0: 30 wins over 60, while -5 gives way to it. A
    // width of 150 is limited to 100, a NaN width changes nothing, and a NaN stereo is kept.
    const std::vector<Case> cases{
        {60.0, 0.0, 60.0}, {60.0, 30.0, 30.0}, {150.0, 0.0, 100.0}, {60.0, -5.0, 60.0},
        {0.0, 0.0, 0.0},   {nan, 0.0, 0.0},    {60.0, nan, nan},
    };
    for (const auto& c : cases)
    {
        const auto migrated = migrateWidthToStereo (treeWith ({{"width", c.width}, {"stereo", c.stereo}}));
        const double stereo = valueOf (migrated, "stereo");
        // NaN compares unequal to itself, so EXPECT_EQ could not confirm that it was kept.
        if (std::isnan (c.expected))
            EXPECT_TRUE (std::isnan (stereo)) << c.width;
        else
            EXPECT_EQ (stereo, c.expected) << c.width << " over " << c.stereo;
        // The old width goes even where its value was not used.
        EXPECT_FALSE (migrated.getChildWithProperty ("id", "width").isValid()) << c.width << " over " << c.stereo;
    }
    const auto without = treeWith ({{"stereo", 0.0}});
    EXPECT_EQ (migrateWidthToStereo (without), without);
}
} // namespace
