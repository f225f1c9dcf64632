/*
 * Runs the editor's verbs (dice, mutate, undo, redo, recall, history) through runPasquinAction and
 * checks each answer against the song document. An answer carries the song's text, the history
 * entries, the sizes of the undo and redo stacks and the steps to flash. Undo works on whole songs
 * while the history keeps single patterns, so the tests count the two separately. Dice and
 * mutation draw at random, so the checks ask what changed or stayed rather than for exact notes.
 */
#include "ProcessorRig.h"

#include <gtest/gtest.h>

namespace pasquin_test
{
namespace
{
    // The answer must hold a history array: a void answer, as an unknown verb gives, has none to
    // dereference.
    juce::StringArray labels (const juce::var& answer)
    {
        juce::StringArray result;
        for (const auto& entry : *answer.getProperty ("history", {}).getArray())
            result.add (entry.getProperty ("label", {}).toString());
        return result;
    }

    // A missing key yields a void var, which converts to 0.
    int count (const juce::var& answer, const char* key)
    {
        return static_cast<int> (answer.getProperty (key, {}));
    }

    // Returns a reference into the live song, for the slot the parameter names at the time of the
    // call. Copy it to keep a state for comparison, and call again after the pattern parameter
    // changes.
    Pattern& currentPattern (ProcessorRig& rig)
    {
        return rig.processor().songDocument().song.patterns[static_cast<std::size_t> (rig.value ("pattern"))];
    }
} // namespace

TEST (PasquinActions, DiceRecordsTheStartingPatternOnceAndLabelsByStyleOrLane)
{
    ProcessorRig rig;
    auto& actions = rig.processor().actions();
    const auto before = rig.processor().songDocument().text();

    // The first dice makes two history entries, the pattern before and the result, but only one
    // undo step.
    auto answer = actions.runPasquinAction ("dice", -1);
    EXPECT_NE (answer.getProperty ("song", {}).toString(), before);
    EXPECT_EQ (labels (answer), juce::StringArray ({"Before", "Acid"}));
    EXPECT_EQ (count (answer, "undo"), 1);

    answer = actions.runPasquinAction ("dice", -1); // the newest entry already holds the pattern it starts from
    EXPECT_EQ (labels (answer), juce::StringArray ({"Before", "Acid", "Acid"}));

    rig.set ("style", 3.0f);
    struct Case
    {
        int argument;
        const char* label;
    };
    // Arguments 0 and 3 name a lane and are labelled by it; 8, like -1, is labelled by the style,
    // which is now "Bass".
    for (const auto& [argument, label] : {Case{0, "Notes dice"}, Case{3, "Chance dice"}, Case{8, "Bass"}})
        EXPECT_EQ (labels (actions.runPasquinAction ("dice", argument)).strings.getLast(), label) << argument;
}

TEST (PasquinActions, DiceOfOneLaneTouchesThatLaneAloneEvenWhenHidden)
{
    ProcessorRig rig;
    auto& document = rig.processor().songDocument();
    document.song.shown[cc1Lane] = false;
    // This is a copy, while after below refers to the live pattern; two references would always
    // compare equal.
    const auto before = currentPattern (rig);

    rig.processor().actions().runPasquinAction ("dice", cc1Lane);
    const auto& after = currentPattern (rig);
    EXPECT_NE (after.cc1, before.cc1);
    EXPECT_EQ (after.on, before.on);
    EXPECT_EQ (after.degree, before.degree);
    EXPECT_EQ (after.velocity, before.velocity);
    EXPECT_EQ (after.cc2, before.cc2);
}

TEST (PasquinActions, LockedLanesAndStepsSurviveDiceAndMutation)
{
    ProcessorRig rig;
    auto& actions = rig.processor().actions();
    actions.runPasquinAction ("dice", -1); // a line with notes to mutate
    auto& pattern = currentPattern (rig);
    pattern.laneLocked[velocityLane] = true;
    // A run of steps and a single one further on, so that locks are tested both next to each other
    // and alone.
    for (const int s : {0, 1, 2, 3, 9})
        pattern.stepLocked[notesLane][static_cast<std::size_t> (s)] = true;
    // Copied after the first dice and the locking, so it holds the exact values that must survive.
    const auto locked = pattern;

    // Three dices and three mutations take turns, because a single random draw might spare a
    // locked step by chance.
    for (int round = 0; round < 6; ++round)
    {
        actions.runPasquinAction (round % 2 == 0 ? "dice" : "mutate", -1);
        const auto& now = currentPattern (rig);
        EXPECT_EQ (now.velocity, locked.velocity) << round;
        for (const int s : {0, 1, 2, 3, 9})
        {
            EXPECT_EQ (now.on[static_cast<std::size_t> (s)], locked.on[static_cast<std::size_t> (s)]) << round;
            EXPECT_EQ (now.degree[static_cast<std::size_t> (s)], locked.degree[static_cast<std::size_t> (s)]) << round;
        }
    }
    actions.runPasquinAction ("dice", velocityLane); // a locked lane is left alone when it is diced alone, too
    EXPECT_EQ (currentPattern (rig).velocity, locked.velocity);
}

TEST (PasquinActions, MutationFlashesItsStepsAndRecordsOnlyWhenThePageAsked)
{
    ProcessorRig rig;
    auto& actions = rig.processor().actions();
    actions.runPasquinAction ("dice", -1);

    // The argument -1 is a mutation the page asked for: it adds a history entry and, after the
    // dice, a second undo step.
    auto answer = actions.runPasquinAction ("mutate", -1);
    EXPECT_FALSE (answer.getProperty ("flash", {}).getArray()->isEmpty());
    EXPECT_EQ (labels (answer).strings.getLast(), "Mutate");
    EXPECT_EQ (count (answer, "undo"), 2);

    const auto entries = labels (answer).size();
    // An automatic mutation can still be undone, so the undo count rises to 3, but it stays out of
    // the history.
    answer = actions.runPasquinAction ("mutate", 1); // automatic
    EXPECT_EQ (labels (answer).size(), entries);
    EXPECT_EQ (count (answer, "undo"), 3);

    EXPECT_TRUE (actions.runPasquinAction ("history", -1).getProperty ("flash", {}).getArray()->isEmpty());
    EXPECT_TRUE (actions.runPasquinAction ("Dice", -1).isVoid()) << "verbs are compared exactly";
}

TEST (PasquinActions, UndoAndRedoMoveWholeSongsBetweenTheStacks)
{
    ProcessorRig rig;
    auto& actions = rig.processor().actions();
    auto& document = rig.processor().songDocument();

    // Undo on an empty stack is no error: it gives a normal answer with the song unchanged.
    auto answer = actions.runPasquinAction ("undo", -1);
    EXPECT_EQ (count (answer, "undo"), 0);
    EXPECT_EQ (answer.getProperty ("song", {}).toString(), document.text());

    const auto original = document.text();
    actions.runPasquinAction ("dice", -1);
    const auto diced = document.text();
    answer = actions.runPasquinAction ("undo", -1);
    EXPECT_EQ (document.text(), original);
    EXPECT_EQ (count (answer, "redo"), 1);
    actions.runPasquinAction ("redo", -1);
    EXPECT_EQ (document.text(), diced);

    // The undo puts a song on the redo stack first; otherwise the count of 0 after the dice would
    // prove nothing.
    actions.runPasquinAction ("undo", -1);
    answer = actions.runPasquinAction ("dice", -1);
    EXPECT_EQ (count (answer, "redo"), 0) << "a new edit empties the redo stack";

    // With the snapshot from the last dice, 61 are pushed in all, and the stack must stop at its
    // maximum.
    for (int i = 0; i < 60; ++i)
        document.pushUndoSnapshot();
    EXPECT_EQ (document.undoStack.size(), SongDocument::maxUndoSnapshots);
}

TEST (PasquinActions, RecallPutsAnEntryIntoTheCurrentSlot)
{
    ProcessorRig rig;
    auto& actions = rig.processor().actions();
    auto& song = rig.processor().songDocument().song;
    const auto startingPattern = song.patterns[0];
    actions.runPasquinAction ("dice", -1); // "Before" (id 1) holds the starting pattern of slot 0

    rig.set ("pattern", 4.0f);
    const auto slotFourBefore = song.patterns[4];
    // Entry 1 was taken from slot 0 but lands in slot 4, since a recall writes to the slot
    // selected now and not to the one it came from.
    auto answer = actions.runPasquinAction ("recall", 1);
    EXPECT_TRUE (patternsMatch (song.patterns[4], startingPattern));
    EXPECT_EQ (labels (answer).size(), 2) << "a recall adds no entry";

    actions.runPasquinAction ("undo", -1);
    EXPECT_TRUE (patternsMatch (song.patterns[4], slotFourBefore));

    const auto text = rig.processor().songDocument().text();
    // An unknown id leaves the song as it is.
    actions.runPasquinAction ("recall", 999);
    EXPECT_EQ (rig.processor().songDocument().text(), text);
}

TEST (PasquinActions, TheHistoryKeepsItsNewest32EntriesWithTheirIds)
{
    ProcessorRig rig;
    auto& actions = rig.processor().actions();
    juce::var answer;
    for (int i = 0; i < 33; ++i)
        answer = actions.runPasquinAction ("dice", notesLane);
    // A first dice adds "Before" and its result; every later one only its result: 34 entries made.
    const auto* history = answer.getProperty ("history", {}).getArray();
    ASSERT_EQ (history->size(), 32);
    // Of the 34 entries the two oldest are dropped. Ids are not renumbered, so the list runs from
    // 3 to 34 and the next id is 35.
    EXPECT_EQ (static_cast<int> (history->getFirst().getProperty ("id", {})), 3);
    EXPECT_EQ (static_cast<int> (history->getLast().getProperty ("id", {})), 34);
    EXPECT_EQ (rig.processor().actions().history().nextId(), 35);

    const auto& newest = history->getLast();
    EXPECT_EQ (newest.getProperty ("on", {}).getArray()->size(), 16) << "the notes over the note lane's length";
}
} // namespace pasquin_test
