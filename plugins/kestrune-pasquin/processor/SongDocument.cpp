/*
 * Keeps three forms of the song in step: the edited one, its text in the parameter tree and the
 * lifted copy for the engine.
 */
#include "SongDocument.h"

namespace qel::pasquin
{
SongDocument::SongDocument (juce::AudioProcessorValueTreeState& state)
    : parameters (state)
{
}

void SongDocument::commitSong()
{
    parameters.state.setProperty (songProperty, text(), nullptr);
    // An edit that skips commitSong would leave currentFingerprint answering for the older song.
    fingerprintStale = true;
    handover.publish (copySongForEngine (song));
}

void SongDocument::restoreSongFromState()
{
    const auto stored = parameters.state.getProperty (songProperty).toString();
    if (stored.isEmpty() || ! songFromJson (stored, song, scaleName))
    {
        // Both are reset together, because defaultSong's intervals are the minor scale that the
        // name stands for.
        song = defaultSong();
        scaleName = "Minor";
    }
    commitSong();
    raiseRevision();
}

void SongDocument::pushUndoSnapshot()
{
    undoStack.push_back (text());
    if (undoStack.size() > maxUndoSnapshots)
        undoStack.erase (undoStack.begin());
    redoStack.clear();
}

juce::int64 SongDocument::currentFingerprint()
{
    if (fingerprintStale)
    {
        fingerprintCache = songFingerprint (song);
        fingerprintStale = false;
    }
    return fingerprintCache;
}
} // namespace qel::pasquin
