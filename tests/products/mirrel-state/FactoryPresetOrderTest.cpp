/*
 * Pins the built-in presets to a fixed sequence and checks that the data behind each entry can be
 * fetched. The expected names are written out by hand, so adding, renaming or moving a preset in
 * the table makes the test fail until this list is changed too. The table is taken once, and its
 * count guards both the comparison and the lookups that follow.
 */
#include "FactoryPresets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The factory presets step in their table's order: by category, alphabetical within it except that "Vorlish" comes
// before "Shimmering", and "Init" between the harmonic and the lo-fi ones.
TEST (MirrelFactoryPresets, StepInTheTablesOrder)
{
    // Order counts here as much as content: 59 names, of which 10 are clouds, 15 experimental, 8
    // harmonic, one Init, 5 lo-fi and 20 rhythmic. Sorting the list would swap Vorlish and
    // Shimmering and break the comparison.
    const std::vector<std::string> expected{
        "Clouds - Cotton Drift.xml",
        "Clouds - Fog Bank.xml",
        "Clouds - Gentle and Polite.xml",
        "Clouds - Glass Mist.xml",
        "Clouds - Ice Veil.xml",
        "Clouds - Low Overcast.xml",
        "Clouds - Pale Nebula.xml",
        "Clouds - Plucking Around.xml",
        "Clouds - Silk Cloud.xml",
        "Clouds - Tape Cloud.xml",
        "Experimental - Backwards Universe.xml",
        "Experimental - Bitcrushed Swarm.xml",
        "Experimental - Broken Transmission.xml",
        "Experimental - Chromatic Chaos.xml",
        "Experimental - Electrostatics.xml",
        "Experimental - Feedback Cathedral.xml",
        "Experimental - Granite Storm.xml",
        "Experimental - Insect Choir.xml",
        "Experimental - Melting Tape.xml",
        "Experimental - Resonant Machine.xml",
        "Experimental - Reversed Train.xml",
        "Experimental - Shattered Octaves.xml",
        "Experimental - Static Prayer.xml",
        "Experimental - Sub Rumble Drone.xml",
        "Experimental - Time Crystal.xml",
        "Harmonic - Bright Cascade.xml",
        "Harmonic - Chromatic Glass.xml",
        "Harmonic - Dorian Drift.xml",
        "Harmonic - Magic Drops.xml",
        "Harmonic - Major Bloom.xml",
        "Harmonic - Minor Sparkle.xml",
        "Harmonic - Vorlish.xml",
        "Harmonic - Shimmering.xml",
        "Init.xml",
        "Lo-Fi - Bit Octaves.xml",
        "Lo-Fi - Distorted Pieces.xml",
        "Lo-Fi - Komputronik.xml",
        "Lo-Fi - Pump the Bit.xml",
        "Lo-Fi - Resonator.xml",
        "Rhythmic - Backspin Loop.xml",
        "Rhythmic - Broken Clock.xml",
        "Rhythmic - Crazy Drummer.xml",
        "Rhythmic - Crushed Beat.xml",
        "Rhythmic - Dotted Echo Grains.xml",
        "Rhythmic - Driving Around.xml",
        "Rhythmic - Dub Grains.xml",
        "Rhythmic - Eighth Repeater.xml",
        "Rhythmic - Filter Sweep.xml",
        "Rhythmic - Justified Grains.xml",
        "Rhythmic - Long Repeats.xml",
        "Rhythmic - Percussive Delay.xml",
        "Rhythmic - Ping Pong Steps.xml",
        "Rhythmic - Quarter Pulse.xml",
        "Rhythmic - Random Steps.xml",
        "Rhythmic - Rhythm Machine.xml",
        "Rhythmic - Rhythmatic.xml",
        "Rhythmic - Sixteenth Stutter.xml",
        "Rhythmic - Space Cowboy.xml",
        "Rhythmic - Triplet Skip.xml",
    };

    const auto table = qel::mirrel::mirrelFactoryPresets();
    // This asserts because the loop below indexes expected up to the table's count; a longer table
    // would read past its end.
    ASSERT_EQ (table.count, static_cast<int> (expected.size()));
    const std::vector<std::string> fileNames (table.fileNames.begin(), table.fileNames.end());
    EXPECT_EQ (fileNames, expected);
    // File names and resource names are separate columns that share an index, so a correct name
    // list does not yet prove that entry i leads to any data.
    for (int i = 0; i < table.count; ++i)
    {
        // Starts at 0 for each entry, so a lookup that leaves it alone fails the size check
        // instead of passing on the previous preset's size.
        int size = 0;
        EXPECT_NE (table.getNamedResource (table.resourceNames[static_cast<size_t> (i)], size), nullptr)
            << expected[static_cast<size_t> (i)];
        EXPECT_GT (size, 0);
    }
}
} // namespace
