/*
 * Checks how the free edition of the Pasquin processor differs from the full one: its own name,
 * folder and presets, pattern one only, two styles, and no mutation, recall, palette or MIDI
 * export. Each test starts a fresh ProcessorRig, sets parameters or sends notes, and then reads
 * the published state, the song document or the answers of the actions. Where a feature is
 * refused, the tests also check that nothing changed behind the refusal.
 */
#include "plugins/kestrune-pasquin/editor/PasquinNatives.h"
#include "tests/products/pasquin-processor/ProcessorRig.h"

#include <gtest/gtest.h>

namespace pasquin_test
{
namespace
{
    constexpr long long quarterNote = 24000; // samples at 120 BPM and 48 kHz

    // The time stamp is the event's sample position within the block it is sent in.
    juce::MidiMessage at (juce::MidiMessage message, int sample)
    {
        message.setTimeStamp (sample);
        return message;
    }
} // namespace

TEST (PasquinFree, IsItsOwnProductWithItsOwnPresetsAndFolder)
{
    ProcessorRig rig;
    auto& p = rig.processor();
    EXPECT_EQ (p.getName(), "Kestrune Pasquin Free");
    EXPECT_TRUE (p.settings().synthsFile().getFullPathName().contains ("Kestrune Pasquin Free"));
    EXPECT_TRUE (p.presetStore().hasFactoryPreset ("Acid - Acidek"));
    EXPECT_FALSE (p.presetStore().hasFactoryPreset ("Acid - Black Ice"));

    // Its presets bring a profile and a palette that loading replaces by the current ones.
    ASSERT_TRUE (p.presetStore().load (qel::plugin::PresetKind::factory, "Acid - Acidek"));
    EXPECT_EQ (p.settings().getSynthProfile(), "");
    EXPECT_FALSE (p.parameterState().state.hasProperty (PasquinSettings::lanePaletteProperty));

    ASSERT_TRUE (p.presetStore().load (qel::plugin::PresetKind::factory, "Init"));
    EXPECT_EQ (p.songDocument().scaleName, "Minor pentatonic");
    EXPECT_NEAR (rig.value ("density"), 0.354f, 0.001f);
}

// Loading must leave no trace of a modification, also for the 17 of 31 presets that are stored
// with a synth profile, which loading replaces.
TEST (PasquinFree, EveryPresetLoadsAsItIsStored)
{
    ProcessorRig rig;
    auto& store = rig.processor().presetStore();
    ASSERT_EQ (store.factoryPresetNames().size(), 31);
    int withProfile = 0;
    for (const auto& name : store.factoryPresetNames())
    {
        ASSERT_TRUE (store.load (qel::plugin::PresetKind::factory, name)) << name;
        EXPECT_EQ (store.modifiedReason(), "") << name;
        // Counted from the stored preset, not from the loaded state, where the profile may already
        // be gone.
        withProfile += store.readFactoryPreset (name)->hasAttribute ("synthProfile") ? 1 : 0;
    }
    EXPECT_EQ (withProfile, 17);
}

TEST (PasquinFree, PlaysPatternOneWhateverThePatternAndChainParametersSay)
{
    ProcessorRig rig;
    // Pattern values count from 0, so 4 asks for pattern 5, and the chain settings ask for more
    // than one pattern. Neither may reach playback.
    rig.set ("pattern", 4.0f);
    rig.set ("chain", 1.0f);
    rig.set ("chainEnd", 8.0f);
    rig.run (quarterNote);
    EXPECT_FALSE (noteOns (rig.played).empty()) << "pattern 5 is empty; pattern 1 plays";
    EXPECT_EQ (rig.processor().published().publishedPattern.load(), 0);
    EXPECT_EQ (rig.processor().clipBars(), 1);
}

TEST (PasquinFree, IgnoresKeySwitchesButTransposesByHeldKeys)
{
    ProcessorRig rig;
    rig.block (ProcessorRig::blockSize, {at (juce::MidiMessage::noteOn (1, 26, 0.8f), 0)});
    // The tick runs before the checks, so a pattern change that it passed on to the parameter
    // would be seen.
    rig.processor().tick();
    EXPECT_EQ (rig.processor().published().publishedPattern.load(), 0);
    EXPECT_EQ (rig.value ("pattern"), 0.0f);

    rig.block (ProcessorRig::blockSize, {at (juce::MidiMessage::noteOn (1, 48, 0.8f), 0)});
    EXPECT_EQ (rig.processor().published().publishedTranspose.load(), -12); // 48 against the root key 60
}

TEST (PasquinFree, NeverMutatesOrRecalls)
{
    ProcessorRig rig;
    auto& p = rig.processor();
    auto& document = p.songDocument();
    rig.set ("auto", 1.0f);
    rig.set ("autoRate", 1.0f);
    // Six quarter notes are one and a half bars, so playback crosses a bar line with automatic
    // mutation switched on.
    rig.run (6 * quarterNote);
    p.tick();
    EXPECT_TRUE (document.undoStack.empty());

    // The dice fills the history, so the recall below is given an id that exists and its void
    // answer cannot come from an unknown one.
    p.actions().runPasquinAction ("dice", -1);
    const auto text = document.text();
    const auto undo = document.undoStack.size();
    const auto entries = p.actions().history().entries().size();
    EXPECT_TRUE (p.actions().runPasquinAction ("mutate", -1).isVoid());
    EXPECT_TRUE (p.actions().runPasquinAction ("recall", p.actions().history().entries().front().id).isVoid());
    // A void answer alone would not prove that nothing happened; song, undo stack and history must
    // all be as they were.
    EXPECT_EQ (document.text(), text);
    EXPECT_EQ (document.undoStack.size(), undo);
    EXPECT_EQ (p.actions().history().entries().size(), entries);
}

TEST (PasquinFree, DicesPatternOneInAcidOrArpOnly)
{
    ProcessorRig rig;
    auto& p = rig.processor();
    // The parameter selects slot 5 while dice must write to slot 0; slot 5 is compared before and
    // after each round.
    rig.set ("pattern", 5.0f);
    struct Case
    {
        float style;
        const char* label;
    };
    // Styles 2 and 5 are not offered here and fall back to Acid, the style at 0; 4 is Arp and
    // stays.
    for (const auto& [style, label] : {Case{2.0f, "Acid"}, Case{4.0f, "Arp"}, Case{5.0f, "Acid"}, Case{0.0f, "Acid"}})
    {
        rig.set ("style", style);
        const auto before = p.songDocument().song.patterns[5];
        p.actions().runPasquinAction ("dice", -1);
        const auto& newest = p.actions().history().entries().back();
        EXPECT_EQ (newest.label, label) << style;
        EXPECT_EQ (newest.slot, 0);
        EXPECT_TRUE (patternsMatch (p.songDocument().song.patterns[5], before));
    }
}

TEST (PasquinFree, HasNoPaletteAndNoExport)
{
    ProcessorRig rig;
    auto& p = rig.processor();
    PasquinNatives natives (p);
    EXPECT_EQ (natives.paletteSet ({3}), juce::var (0));
    EXPECT_EQ (natives.paletteGet(), juce::var (0));

    auto& settings = p.settings();
    const auto file = settings.settingsFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // The file holds a valid channel next to a palette of 7: the channel must be taken over and
    // the palette ignored.
    file.replaceWithText (R"({"synth": null, "channel": 4, "cc1": 74, "cc2": 71, "keys": 1, "palette": 7})");
    settings.loadSettings (file);
    EXPECT_EQ (rig.value ("channel"), 4.0f);
    EXPECT_EQ (settings.getLanePalette(), 0);
    // A changed channel gives the settings something to write; the 7 in the file must then have
    // become 0.
    rig.set ("channel", 6.0f);
    p.tick();
    EXPECT_EQ (juce::JSON::parse (file).getProperty ("palette", {}), juce::var (0));

    // A default-constructed File is the answer for no export, and not even the folder may be
    // created.
    EXPECT_EQ (p.exportMidiFile(), juce::File());
    EXPECT_FALSE (p.midiFolder().exists());
}
} // namespace pasquin_test
