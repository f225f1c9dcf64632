/*
 * Tests the object that answers the editor page's calls against a full processor in a
 * ProcessorRig, so that each answer can be checked against the song document, its undo and redo
 * stacks and the saved state. The page's edits go in through pasquinSet and pasquinAction, while
 * songEvent and positionEvent are polled for what goes back. Both polls remember what they sent,
 * so the order of calls within a test matters.
 */
#include "ProcessorRig.h"
#include "plugins/kestrune-pasquin/editor/PasquinNatives.h"

#include <gtest/gtest.h>

namespace pasquin_test
{
TEST (PasquinNatives, SetTakesAReadableSongAndRefusesAnyOtherWithoutTouchingTheStacks)
{
    ProcessorRig rig;
    auto& p = rig.processor();
    PasquinNatives natives (p);
    auto& document = p.songDocument();
    // Dice records an undo step and undo moves it over to the redo stack, leaving 0 and 1 entries,
    // so a refusal that pushed a step or cleared the redo stack would show below.
    p.actions().runPasquinAction ("dice", -1);
    p.actions().runPasquinAction ("undo", -1); // one text on each stack
    ASSERT_EQ (document.undoStack.size(), 0u);
    ASSERT_EQ (document.redoStack.size(), 1u);
    const auto before = document.text();

    // The second argument asks for an undo step, which on an accepted song changes both stacks, so
    // these refusals are tried with it set.
    for (const auto* refused : {"", "not json", "[1, 2]", "\"text\"", "{\"scale\": "})
    {
        EXPECT_EQ (natives.pasquinSet ({juce::String (refused), true}), juce::var (false)) << refused;
        EXPECT_EQ (document.text(), before);
        EXPECT_EQ (document.undoStack.size(), 0u) << refused;
        EXPECT_EQ (document.redoStack.size(), 1u) << refused;
    }

    auto song = document.song;
    song.patterns[0].on[1] = true;
    EXPECT_EQ (natives.pasquinSet ({songToJson (song, "Minor")}), juce::var (true));
    EXPECT_EQ (document.undoStack.size(), 0u) << "not undoable";
    song.patterns[0].on[2] = true;
    EXPECT_EQ (natives.pasquinSet ({songToJson (song, "Minor"), true}), juce::var (true));
    EXPECT_EQ (document.undoStack.size(), 1u);
    EXPECT_TRUE (document.redoStack.empty());
    EXPECT_TRUE (document.song.patterns[0].on[2]);
    EXPECT_EQ (p.parameterState().state.getProperty ("pasquinSong").toString(), document.text());
}

TEST (PasquinNatives, SendsTheSongOnlyAfterThePageAskedAndOnlyOnceItCouldReceiveIt)
{
    ProcessorRig rig;
    auto& p = rig.processor();
    PasquinNatives natives (p);
    p.songDocument().raiseRevision();
    EXPECT_TRUE (natives.songEvent (true).isVoid()) << "the page has not asked for the song yet";

    natives.pasquinAction ({"history"});
    auto song = p.songDocument().song;
    song.patterns[0].on[3] = true;
    natives.pasquinSet ({songToJson (song, "Minor")});
    EXPECT_TRUE (natives.songEvent (true).isVoid()) << "the page's own edit does not come back to it";
    natives.pasquinAction ({"dice", -1});
    EXPECT_TRUE (natives.songEvent (true).isVoid()) << "an action's answer carries the song";

    // A song changed elsewhere (here an automatic mutation) while the page is hidden waits until it shows.
    p.actions().runPasquinAction ("mutate", 1);
    // Polling for a hidden page must not use the event up, or the next poll would find nothing to
    // send.
    EXPECT_TRUE (natives.songEvent (false).isVoid());
    const auto sent = natives.songEvent (true);
    ASSERT_FALSE (sent.isVoid());
    EXPECT_EQ (sent.getProperty ("song", {}).toString(), p.songDocument().text());
    EXPECT_EQ (sent.getProperty ("flash", {}), p.actions().flashToVar());
    EXPECT_TRUE (natives.songEvent (true).isVoid()) << "once";
}

TEST (PasquinNatives, SendsThePositionOnChangeAndEvery22ndTick)
{
    ProcessorRig rig;
    PasquinNatives natives (rig.processor());
    const auto first = natives.positionEvent();
    ASSERT_FALSE (first.isVoid());
    EXPECT_EQ (first.getProperty ("step", {}), juce::var (-1));
    EXPECT_EQ (first.getProperty ("clipBars", {}), juce::var (1));

    int quiet = 0;
    // The send that ends the loop is not counted, so 21 empty answers put it on the 22nd call; the
    // bound of 100 ends the loop if nothing comes.
    while (natives.positionEvent().isVoid() && quiet < 100)
        ++quiet;
    EXPECT_EQ (quiet, 21);

    // One call after the counted send, the next event is due to the change alone: the step goes
    // from -1 to 0.
    rig.block();
    const auto moved = natives.positionEvent();
    ASSERT_FALSE (moved.isVoid());
    EXPECT_EQ (moved.getProperty ("playing", {}), juce::var (true));
    EXPECT_EQ (moved.getProperty ("host", {}), juce::var (true));
    EXPECT_EQ (moved.getProperty ("step", {}), juce::var (0));
}
} // namespace pasquin_test
