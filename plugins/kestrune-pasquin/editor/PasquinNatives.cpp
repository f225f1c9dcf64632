/*
 * Carries out the page's calls on the processor and builds the payloads that the editor polls for.
 * The song, its actions and the settings are touched only under songGuard, while the position and
 * controller learn pass through atomics. seenSongRevision ties the song calls together: pasquinGet
 * and pasquinAction note the revision they answer with, and songEvent sends the song only when the
 * document has moved on from it. Controller learn is armed by ccLearn and completed by a later
 * learnEvent.
 */
#include "PasquinNatives.h"

#include "plugins/kestrune-pasquin/processor/KestrunePasquinProcessor.h"
#include "shared/services/editor/PageObject.h"

namespace qel::pasquin
{
namespace
{
    constexpr int keepAliveTicks = 22; // about half a second of 22 ms ticks without change

    using plugin::webface::pageObject;

    juce::var argument (const juce::Array<juce::var>& args, int index)
    {
        // A missing argument becomes a void var, which converts to false, 0 or the empty string in
        // the callers.
        return index < args.size() ? args[index] : juce::var();
    }
} // namespace

PasquinNatives::PasquinNatives (KestrunePasquinProcessor& p)
    : pasquin (p)
{
}

juce::var PasquinNatives::pasquinGet()
{
    // The revision and the text are read under one lock; an edit between the two would leave the
    // noted revision out of step with the text.
    const juce::ScopedLock lock (pasquin.songGuard());
    seenSongRevision = pasquin.songDocument().revision();
    return pasquin.songDocument().text();
}

juce::var PasquinNatives::pasquinSet (const Arguments& args)
{
    const juce::ScopedLock lock (pasquin.songGuard());
    auto& document = pasquin.songDocument();

    // Read into a copy first: a refused text changes nothing, the undo and redo stacks included.
    auto song = document.song;
    auto scaleName = document.scaleName;
    if (! songFromJson (argument (args, 0).toString(), song, scaleName))
        return false;

    // The snapshot has to be taken before the song is replaced, or undo would bring back the new
    // song.
    if (static_cast<bool> (argument (args, 1)))
        document.pushUndoSnapshot();
    document.song = song;
    document.scaleName = scaleName;
    document.commitSong();
    document.songEditPending = true;
    document.lastSongEditTime = juce::Time::getMillisecondCounter();
    return true;
}

juce::var PasquinNatives::pasquinAction (const Arguments& args)
{
    const juce::ScopedLock lock (pasquin.songGuard());
    const auto second = argument (args, 1);
    // A missing argument becomes -1, so an action can tell it from a real 0.
    const int actionArgument = second.isVoid() || second.isUndefined() ? -1 : static_cast<int> (second);
    auto answer = pasquin.actions().runPasquinAction (argument (args, 0).toString(), actionArgument);
    seenSongRevision = pasquin.songDocument().revision(); // the answer carries the song
    return answer;
}

juce::var PasquinNatives::paletteGet()
{
    const juce::ScopedLock lock (pasquin.songGuard());
    return pasquin.settings().getLanePalette();
}

juce::var PasquinNatives::paletteSet (const Arguments& args)
{
    const juce::ScopedLock lock (pasquin.songGuard());
    pasquin.settings().setLanePalette (static_cast<int> (argument (args, 0)));
    // Read back from the settings rather than echoed, so the page gets the value that is actually
    // in force.
    return pasquin.settings().getLanePalette();
}

juce::var PasquinNatives::synthGet()
{
    const juce::ScopedLock lock (pasquin.songGuard());
    // One lock covers both reads, so the selection and the list belong to the same state.
    return pageObject (
        {{"selected", pasquin.settings().getSynthProfile()}, {"custom", pasquin.settings().loadSynthProfiles()}});
}

juce::var PasquinNatives::synthSelect (const Arguments& args)
{
    const juce::ScopedLock lock (pasquin.songGuard());
    pasquin.settings().setSynthProfile (argument (args, 0).toString());
    return pasquin.settings().getSynthProfile();
}

juce::var PasquinNatives::synthSaveCustom (const Arguments& args)
{
    const juce::ScopedLock lock (pasquin.songGuard());
    return pasquin.settings().saveCustomSynth (argument (args, 0).toString());
}

juce::var PasquinNatives::ccLearn (const Arguments& args)
{
    const auto lane = argument (args, 0);
    const int index = lane.isVoid() ? -1 : static_cast<int> (lane);
    // Only 0 and 1 arm a lane; a missing argument or any other number disarms.
    if (index == 0 || index == 1)
    {
        // The old controller is cleared before the lane is armed. The other way round, a
        // controller that arrived in between would be lost.
        pasquin.learnedCc.exchange (-1);
        pasquin.learnLane.exchange (index);
    }
    else
        disarmLearn();
    return pasquin.learnLane.load();
}

void PasquinNatives::disarmLearn()
{
    // The lane is disarmed first, so a controller stored just before that is cleared as well.
    pasquin.learnLane.exchange (-1);
    pasquin.learnedCc.exchange (-1);
}

juce::var PasquinNatives::positionEvent()
{
    const auto& published = pasquin.published();
    Position now;
    now.step = published.publishedStep.load();
    now.playing = published.publishedPlaying.load();
    now.host = published.publishedHost.load();
    now.pattern = published.publishedPattern.load();
    now.keys = published.publishedTranspose.load();
    now.held = published.publishedHeld.load();
    {
        // The lock covers only clipBars; the values above are atomics and need none.
        const juce::ScopedLock lock (pasquin.songGuard());
        now.clipBars = pasquin.clipBars();
    }

    // The counter rises only on unchanged calls. After a send it is 0, so 21 unchanged calls
    // answer void and the 22nd sends the same position again.
    if (now == lastPosition && ++positionKeepAlive < keepAliveTicks)
        return {};
    lastPosition = now;
    positionKeepAlive = 0;
    return pageObject ({{"step", static_cast<juce::int64> (now.step)},
                        {"playing", now.playing},
                        {"host", now.host},
                        {"pattern", now.pattern},
                        {"keys", now.keys},
                        {"held", now.held},
                        {"clipBars", now.clipBars}});
}

juce::var PasquinNatives::learnEvent()
{
    // The exchange takes the controller and clears it in one step, so it is applied only once.
    const int cc = pasquin.learnedCc.exchange (-1);
    if (cc < 0)
        return {};
    const int lane = pasquin.learnLane.exchange (-1);
    if (lane < 0)
        return {}; // disarmed meanwhile

    if (auto* parameter = pasquin.parameterState().getParameter (lane == 0 ? "cc1" : "cc2"))
    {
        const auto& range = parameter->getNormalisableRange();
        parameter->beginChangeGesture();
        // The host expects a value in 0..1. Controller 74 learned on lane 1 is snapped to a legal
        // value of cc2 and then normalised; the gesture around it marks the change as one edit for
        // the host.
        parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (static_cast<float> (cc))));
        parameter->endChangeGesture();
    }
    return pageObject ({{"lane", lane}, {"cc", cc}});
}

juce::var PasquinNatives::songEvent (bool pageShowing)
{
    const juce::ScopedLock lock (pasquin.songGuard());
    const auto revision = pasquin.songDocument().revision();
    // Several changes between two ticks cost one send: with 5 seen and the document at 7, the page
    // gets 7 only.
    if (seenSongRevision < 0 || seenSongRevision == revision || ! pageShowing)
        return {};
    seenSongRevision = revision;
    return pageObject ({{"song", pasquin.songDocument().text()}, {"flash", pasquin.actions().flashToVar()}});
}
} // namespace qel::pasquin
