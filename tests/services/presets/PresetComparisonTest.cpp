/*
 * Checks how PresetStore compares the live parameters with presets. modifiedReason names the first
 * difference from the selected preset, or returns an empty text, and leaves the selection alone;
 * status and adoptMatchingPreset may move the selection to a preset that the live values equal.
 * Tests that need the selection to stay put therefore ask for the reason, and those about
 * recognition ask for the status.
 */
#include "PresetRig.h"

#include <gtest/gtest.h>

namespace
{
using namespace qel::plugin;
using presettest::presetDocument;
using presettest::Rig;

// Goes through status(), which may first select another preset that matches. A false can thus mean
// that the selection has moved.
bool modified (PresetStore& store)
{
    return static_cast<bool> (store.status()["modified"]);
}

TEST (PresetComparison, NamesTheFirstParameterBeyondTheTolerance)
{
    Rig rig;
    // The preset's own child order, not the layout's, decides which change is named.
    rig.writeUserFile ("Zero.xml", presetDocument ({{"mod.rate", 50}, {"gain", 0}, {"mode", 1}}));
    ASSERT_TRUE (rig.store.load (PresetKind::user, "Zero"));
    EXPECT_EQ (rig.store.modifiedReason(), "");

    // The preset stores a gain of 0, so the live normalised value is itself the difference: 0.0005
    // still matches and 0.00051 does not. Another stored value would bring rounding into this
    // exact limit.
    rig.processor.setNormalised ("gain", 0.0005f);
    EXPECT_EQ (rig.store.modifiedReason(), "") << "exactly the tolerance still matches";
    rig.processor.setNormalised ("gain", 0.00051f);
    EXPECT_EQ (rig.store.modifiedReason(), "gain");
    // Gain still differs too, but mod.rate comes first in the file and is named instead.
    rig.processor.set ("mod.rate", 51.0f);
    EXPECT_EQ (rig.store.modifiedReason(), "mod.rate");
    rig.processor.set ("steps", 9.0f);
    EXPECT_EQ (rig.store.modifiedReason(), "mod.rate") << "a parameter the preset does not store never counts";

    // Steps is left at 9, so this also shows that it does not make the preset modified.
    rig.processor.set ("mod.rate", 50.0f);
    rig.processor.set ("gain", 0.0f);
    EXPECT_FALSE (modified (rig.store));
    rig.processor.set ("mode", 2.0f);
    EXPECT_TRUE (modified (rig.store));
}

TEST (PresetComparison, ASavedPresetIsComparedWithTheFileJustWritten)
{
    Rig rig;
    rig.processor.set ("gain", 0.3f);
    ASSERT_TRUE (rig.store.saveUser ("Mine").wasOk());
    EXPECT_EQ (rig.store.modifiedReason(), "");
    rig.processor.set ("gain", 0.4f);
    EXPECT_EQ (rig.store.modifiedReason(), "gain");
    // Saving again under the same name must replace the values used for comparison. Against the
    // first save's 0.3 the live 0.4 would still read as a change of gain.
    ASSERT_TRUE (rig.store.saveUser ("Mine").wasOk());
    EXPECT_EQ (rig.store.modifiedReason(), "");
}

TEST (PresetComparison, StampsCountOnlyWithBothHooks)
{
    Rig rig;
    std::int64_t live = 7;
    // A preset without a stamp attribute counts as 7, the value live starts with, so Init matches
    // until live changes.
    rig.store.presetStamp = [] (const juce::XmlElement& root) { return root.getIntAttribute ("stamp", 7); };
    ASSERT_TRUE (rig.store.load (PresetKind::factory, "Init"));
    EXPECT_EQ (rig.store.modifiedReason(), "") << "one hook only: stamps are never compared";

    // Captures live by reference, so assigning 8 below takes effect at the next comparison without
    // setting the hook again.
    rig.store.currentStamp = [&live] { return live; };
    EXPECT_EQ (rig.store.modifiedReason(), "");
    live = 8;
    EXPECT_EQ (rig.store.modifiedReason(), "(state)");
    rig.processor.set ("gain", 0.9f);
    EXPECT_EQ (rig.store.modifiedReason(), "gain") << "a parameter is named before the state";

    rig.store.presetStamp = nullptr;
    EXPECT_EQ (rig.store.modifiedReason(), "gain");
    // Live is still 8 here, yet nothing is reported, because the hook that reads the preset's
    // stamp is gone.
    rig.processor.set ("gain", 0.25f);
    EXPECT_EQ (rig.store.modifiedReason(), "");
}

TEST (PresetComparison, SetupParametersNeverCount)
{
    Rig rig;
    rig.store.isSetupParameter = [] (const juce::String& id) { return id == "channel"; };
    rig.writeUserFile ("Setup.xml", presetDocument ({{"gain", 0.2}, {"channel", 3}}));
    // The file was written past the store, so the folder is scanned before a match is looked for.
    rig.store.scanUserPresets();
    rig.processor.set ("gain", 0.2f);
    rig.processor.set ("channel", 9.0f);
    ASSERT_TRUE (rig.store.adoptMatchingPreset()) << "a differing setup parameter does not prevent a match";
    EXPECT_EQ (rig.store.currentPresetName(), "Setup");
    rig.processor.set ("channel", 12.0f);
    EXPECT_EQ (rig.store.modifiedReason(), "");
}

TEST (PresetComparison, RecognisesThePresetThatTheLiveValuesEqual)
{
    Rig rig;
    auto& p = rig.processor;
    // With no preset selected there is nothing to differ from, so the store does not read as
    // modified.
    ASSERT_TRUE (modified (rig.store) == false);
    EXPECT_EQ (rig.store.currentPresetName(), "") << "the defaults match no preset";

    // Set by hand to what two presets store: the earlier one is taken, nothing is loaded.
    p.set ("gain", 0.75f);
    p.set ("mode", 2.0f);
    p.set ("mod.rate", 40.0f);
    p.set ("steps", 11.0f);
    // Asking for the status is what selects the match; no other call was made. Bass - Twin is the
    // second preset with these values.
    const auto status = rig.store.status();
    EXPECT_EQ (status["currentName"].toString(), "Bass - Deep");
    EXPECT_EQ (status["currentKind"].toString(), "factory");
    EXPECT_FALSE (static_cast<bool> (status["modified"]));
    EXPECT_EQ (p.plain ("steps"), 11.0f) << "recognising does not load";
    // Returns false although Bass - Twin matches as well: as long as the current preset fits, no
    // other is taken.
    EXPECT_FALSE (rig.store.adoptMatchingPreset()) << "an intact current preset stays";

    // A modified preset gives way to one that matches.
    p.set ("gain", 0.25f);
    p.set ("mode", 0.0f);
    p.set ("mod.rate", 20.0f);
    p.set ("steps", 4.0f);
    EXPECT_TRUE (rig.store.adoptMatchingPreset());
    EXPECT_EQ (rig.store.currentPresetName(), "Init");
}

TEST (PresetComparison, MissingSelectedPresetGivesWayToAMatch)
{
    Rig rig;
    juce::XmlElement root ("PARAMETERS");
    root.setAttribute ("presetKind", "user");
    root.setAttribute ("presetName", "Lost");
    rig.store.restoreSelectionFrom (root);
    EXPECT_EQ (rig.store.modifiedReason(), "") << "a preset that cannot be read never reads as modified";
    EXPECT_EQ (rig.store.currentPresetName(), "Lost");

    // The other parameters are still at their defaults, which agree with Init, so the gain alone
    // completes the match. The unreadable selection does not hold it back.
    rig.processor.set ("gain", 0.25f);
    EXPECT_EQ (rig.store.status()["currentName"].toString(), "Init");
}

TEST (PresetComparison, ASavedPresetJoinsTheMatchCache)
{
    Rig rig;
    auto& p = rig.processor;
    p.set ("gain", 0.61f);
    p.set ("mod.rate", 33.0f);
    EXPECT_EQ (rig.store.status()["currentName"].toString(), "") << "the cache is built here, before the save";
    ASSERT_TRUE (rig.store.saveUser ("Odd").wasOk());

    // Moves the selection away from Odd, so that finding it again depends on the cache. Had the
    // save not added Odd there, the status below would stay on a modified Init.
    ASSERT_TRUE (rig.store.load (PresetKind::factory, "Init"));
    p.set ("gain", 0.61f);
    p.set ("mod.rate", 33.0f);
    p.set ("steps", 4.0f);
    EXPECT_EQ (rig.store.status()["currentName"].toString(), "Odd");
    EXPECT_EQ (rig.store.currentKind(), PresetKind::user);
}
} // namespace
