#pragma once

#include "plugins/kestrune-pasquin/song/SongHandover.h"
#include "plugins/kestrune-pasquin/song/SongJson.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace qel::pasquin
{
/** The edited song on the message thread: the song and its scale name, the undo and redo stacks of song texts, the
    fingerprint that the preset store compares, and the hand-over of the lift-applied copy to the audio thread.
    Every change ends in commitSong, which also stores the song text in the parameter tree's "pasquinSong".

    Everything but the hand-over's audio side and the revision is the message thread's (or a host thread's that
    holds the processor's song guard). */
class SongDocument
{
public:
    static constexpr std::size_t maxUndoSnapshots = 50;
    static inline const juce::Identifier songProperty{"pasquinSong"};

    explicit SongDocument (juce::AudioProcessorValueTreeState& state);

    Song song = defaultSong();
    juce::String scaleName{"Minor"};
    std::vector<juce::String> undoStack, redoStack;

    /** The song text of the edited song. */
    [[nodiscard]] juce::String text() const { return songToJson (song, scaleName); }

    /** Stores the song text in the tree and hands the lifted copy to the audio thread. */
    void commitSong();

    /** Reads "pasquinSong" from the tree (the default song when it is absent or refused), commits it and raises the
        revision, so that an open page receives it. */
    void restoreSongFromState();

    /** The song as it is now, onto the undo stack (the oldest falls away beyond 50); the redo stack empties. */
    void pushUndoSnapshot();

    /** The fingerprint of the edited song, computed again only after a change. */
    [[nodiscard]] juce::int64 currentFingerprint();

    /** Raised whenever the song changed other than by the page's own edit; the editor compares it. */
    [[nodiscard]] std::int32_t revision() const noexcept { return songRevision.load(); }
    void raiseRevision() noexcept { songRevision.fetch_add (1); }

    /** Audio thread: takes a committed song into the engine's song when the hand-over is free at once. */
    bool takeForEngine (Song& engineSong) noexcept { return handover.tryTake (engineSong); }

    /** Any thread: the engine takes the committed song again with its next block. */
    void requestRetake() noexcept { handover.requestRetake(); }

    // The host is told about song changes by the processor's timer: at once after an action, and 300 ms after the
    // page's last edit, so that dragging over steps does not flood it.
    bool songEditPending = false;
    std::uint32_t lastSongEditTime = 0; // millisecond counter at the page's last edit

private:
    juce::AudioProcessorValueTreeState& parameters;
    juce::int64 fingerprintCache = 0;
    bool fingerprintStale = true;
    std::atomic<std::int32_t> songRevision{0};
    SongHandover handover;
};
} // namespace qel::pasquin
