/*
 * Runs one verb from the page against the song and answers with a view built after the change.
 * runPasquinAction settles the pattern slot, style and seed, then hands over to dice, mutate,
 * moveBetweenStacks or its own recall branch. Each of these saves the old song before touching it
 * and finishes in commit. Undo works on whole-song texts, while the edit history holds single
 * patterns.
 */
#include "PasquinActions.h"

#include "plugins/kestrune-pasquin/generators/Dice.h"
#include "plugins/kestrune-pasquin/generators/Mutation.h"
#include "plugins/kestrune-pasquin/generators/ValueLanes.h"
#include "plugins/kestrune-pasquin/playback/PlaySettings.h"
#include "shared/services/state/SafeParsing.h"

namespace qel::pasquin
{
namespace
{
    /** One generator per thread, seeded randomly at its first use; each run takes one seed from it. */
    std::uint32_t nextActionSeed()
    {
        thread_local juce::Random actionRandom;
        return static_cast<std::uint32_t> (actionRandom.nextInt());
    }

} // namespace

PasquinActions::PasquinActions (SongDocument& doc, juce::AudioProcessorValueTreeState& state, const Edition& e)
    : document (doc)
    , parameters (state)
    , offer (e)
{
}

float PasquinActions::value (const char* parameterId) const noexcept
{
    // An id that the parameter state does not know reads as 0 instead of being dereferenced as
    // null.
    const auto* raw = parameters.getRawParameterValue (parameterId);
    return raw != nullptr ? raw->load() : 0.0f;
}

juce::var PasquinActions::runPasquinAction (const juce::String& verb, int argument)
{
    // An edition without them answers these as unknown, before anything changes.
    if ((verb == "mutate" && ! offer.mutation) || (verb == "recall" && ! offer.historyRecall))
        return {};

    const int slot = offer.allPatterns ? choiceIndex (value ("pattern"), numPatterns - 1) : 0;
    const auto& style = styleTable[static_cast<std::size_t> (offeredStyleIndex (value ("style"), offer))];
    const std::uint32_t seed = nextActionSeed();
    // A reference into the live song: dice, mutate and recall write straight through it, so the
    // undo snapshot has to come before their first write.
    auto& pattern = document.song.patterns[static_cast<std::size_t> (slot)];
    // Done for undo or a plain history request too, so an answer lists flash steps only right
    // after a mutation.
    flashSteps.clear();

    if (verb == "dice")
        dice (pattern, slot, style, argument, seed);
    else if (verb == "mutate")
        mutate (pattern, slot, style, argument == 1, seed);
    else if (verb == "undo")
        moveBetweenStacks (document.undoStack, document.redoStack);
    else if (verb == "redo")
        moveBetweenStacks (document.redoStack, document.undoStack);
    else if (verb == "recall")
    {
        // An id that has dropped off the list changes neither the song nor the undo stack. A found
        // entry goes into the slot selected now, not the slot it was made in.
        if (const auto* entry = edits.find (argument))
        {
            document.pushUndoSnapshot();
            pattern = entry->pattern;
            commit();
        }
    }
    else if (verb != "history")
        return {};

    return answer();
}

void PasquinActions::dice (Pattern& pattern, int slot, const GeneratorStyle& style, int argument, std::uint32_t seed)
{
    const bool oneLane = argument >= 0 && argument < numLanes;
    auto selection = document.song.shown;
    if (oneLane)
    {
        selection.fill (false);
        selection[static_cast<std::size_t> (argument)] = true; // chosen even while the page hides it
    }

    // Both copies are taken before the first lane is diced, the whole song for undo and this
    // pattern for the history.
    document.pushUndoSnapshot();
    edits.snapshotBefore (slot, pattern);

    auto settings = generateSettings (style);
    settings.singleLane = argument >= 0;
    RandomStream stream (seed);
    // One stream serves the phrase shape and then the lanes in diceLaneOrder, so moving this call
    // or reordering the lanes changes which draws each of them gets.
    rollPhraseShape (settings, stream);
    for (const int lane : diceLaneOrder)
    {
        const auto l = static_cast<std::size_t> (lane);
        // A locked lane is skipped even when it is the one lane asked for; the history entry and
        // the commit still follow.
        if (! selection[l] || pattern.laneLocked[l])
            continue;
        if (lane == notesLane)
            diceRhythm (settings, pattern, stream);
        else
            diceLane (settings, pattern, lane, stream);
    }

    // The page sends -1 or a lane; anything beyond the lanes diced the shown lanes and is named like them.
    const juce::String label = oneLane ? juce::String (laneDisplayNames[static_cast<std::size_t> (argument)]) + " dice"
                                       : juce::String (style.name);
    edits.pushHistory (pattern, slot, label);
    commit();
}

void PasquinActions::mutate (Pattern& pattern, int slot, const GeneratorStyle& style, bool automatic,
                             std::uint32_t seed)
{
    document.pushUndoSnapshot();
    // Automatic mutations can be undone but add no history entries, so a long run of them does not
    // push the user's own entries out of the list.
    if (! automatic)
        edits.snapshotBefore (slot, pattern);

    StepArray<int> changed{};
    auto settings = generateSettings (style);
    RandomStream stream (seed);
    const int count = mutateSong (settings, pattern, stream, changed, document.song.shown);
    // Only the first count elements hold changed steps, and the clamp keeps the end iterator
    // inside the array.
    flashSteps.assign (changed.begin(), changed.begin() + juce::jlimit (0, numSteps, count));

    if (! automatic)
        edits.pushHistory (pattern, slot, "Mutate");
    commit();
}

void PasquinActions::moveBetweenStacks (std::vector<juce::String>& source, std::vector<juce::String>& target)
{
    if (source.empty())
        return;
    // The current song goes to the other stack before it is overwritten. With A, B on the undo
    // stack and C as the song, undo leaves A there, puts C on the redo stack and loads B.
    target.push_back (document.text());
    // Copied, not referenced, since pop_back destroys the element.
    const auto text = source.back();
    source.pop_back();
    // A text that does not read leaves the song as it is; the stacks have moved all the same.
    songFromVar (plugin::parseJsonSafely (text), document.song, document.scaleName);
    commit();
}

GenerateSettings PasquinActions::generateSettings (const GeneratorStyle& style) const noexcept
{
    return makeGenerateSettings (document.song, style, value ("variation"), value ("density"), value ("jitter"));
}

void PasquinActions::commit()
{
    // An undo or redo with an empty stack and a recall of an unknown id never get here, so they
    // raise no revision.
    document.commitSong();
    document.raiseRevision();
    document.songEditPending = true;
}

juce::var PasquinActions::flashToVar() const
{
    juce::Array<juce::var> steps;
    for (const int step : flashSteps)
        steps.add (step);
    return steps;
}

juce::var PasquinActions::answer() const
{
    // The returned var holds the object by reference count, so nothing here deletes it.
    auto* object = new juce::DynamicObject();
    object->setProperty ("song", document.text());
    object->setProperty ("flash", flashToVar());
    object->setProperty ("undo", static_cast<int> (document.undoStack.size()));
    object->setProperty ("redo", static_cast<int> (document.redoStack.size()));
    object->setProperty ("history", edits.historyToVar());
    return juce::var (object);
}
} // namespace qel::pasquin
