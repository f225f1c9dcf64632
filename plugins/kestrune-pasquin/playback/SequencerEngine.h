#pragma once

#include "EventSink.h"
#include "PlaySettings.h"
#include "plugins/kestrune-pasquin/song/Song.h"
#include "shared/engines/dsp/Xorshift32.h"

#include <array>
#include <cstdint>

namespace qel::pasquin
{
/** The stretch of play position to render. */
struct PlaySpan
{
    bool playing = false;
    double startPpq = 0; // quarter notes at the span's first sample
    double bpm = 120;
};

struct PendingNoteEvent
{
    double ppq = 0;
    bool isOn = false;
    std::uint8_t note = 0;
    std::uint8_t velocity = 0;
};

/** The monophonic step engine. It has no clock: each step's start is a function of the play position (step i at
    i step lengths after position 0, odd steps later by the swing), so playing stays on the host's bar grid, restarts
    where the position says and jumps with it. Note ends, ratchet repeats and tie ends wait in a fixed queue of 16 and
    are released as the rendered position passes them. Allocates nothing and takes no lock. */
class SequencerEngine
{
public:
    /** The lift-applied song that plays; the owner copies a whole song into it. */
    Song song = defaultSong();

    static constexpr std::uint32_t defaultSeed = 0x9e3779b9u;

    /** Forgets the note state and the position; the channel, the chained pattern and the song stay. A rate that is
        not positive is taken as 48000. */
    void reset (double sampleRate, std::uint32_t seed) noexcept;

    /** Renders one span of sampleCount samples. */
    void renderLiveRange (const PlaySpan& span, int sampleCount, const PlaySettings& settings,
                          const EventSink& sink) noexcept;

    /** Ends the sounding note at the offset and forgets all pending events. */
    void flushNotes (int sampleOffset, const EventSink& sink) noexcept;

    /** All notes off (controller 123 and a note-off for every note) at sample 0 on the channel, and on the channel of
        the last played note when that differs, so that no note outlives a restart: at most 2 x 129 messages. */
    void sendAllNotesOff (int channel, const EventSink& sink) noexcept;

    [[nodiscard]] std::int64_t lastStep() const noexcept { return lastStepCounter; }
    [[nodiscard]] int chainPattern() const noexcept { return chainPatternIndex; }
    [[nodiscard]] int soundingNote() const noexcept { return sounding; }
    [[nodiscard]] int channel() const noexcept { return midiChannel; }

private:
    /** The arithmetic that turns a play position into a sample offset within the span. */
    struct SpanTiming
    {
        double startPpq = 0;
        double ppqPerSample = 0;
        int sampleCount = 1;

        [[nodiscard]] int offsetOf (double ppq) const noexcept;
    };

    struct Chain
    {
        std::array<double, 9> start{}; // quarter notes; start[count] is the period of the whole chain
        int count = 0;

        [[nodiscard]] int patternAt (double gridPpq, double& patternStartPpq) const noexcept;
    };

    void emitStep (const Pattern& pattern, std::int64_t counter, double stepStart, double stepDuration,
                   const PlaySettings& settings, int sampleOffset, const EventSink& sink) noexcept;
    void releaseNotesUntil (double ppq, const SpanTiming& timing, const EventSink& sink) noexcept;
    void sendNoteEvent (const PendingNoteEvent& event, int sampleOffset, const EventSink& sink) noexcept;
    void sendLaneCc (int lane, float value, int controller, int sampleOffset, const EventSink& sink) noexcept;
    void queue (const PendingNoteEvent& event) noexcept;
    void sendNoteOn (int note, int velocity, int sampleOffset, const EventSink& sink) const noexcept;
    void sendNoteOff (int note, int sampleOffset, const EventSink& sink) const noexcept;

    static constexpr int maxPending = 16;

    bool lastGateClosed = false;
    int chainPatternIndex = 0;
    double sampleRate = 48000;
    fx::Xorshift32 rngState{defaultSeed};
    bool wasPlaying = false;
    double lastEndPpq = 0;
    int midiChannel = 1;
    int sounding = -1;
    bool tied = false; // the sounding note has no note-off queued and may tie into the next step
    std::array<PendingNoteEvent, maxPending> pendingEvents{};
    int pendingCount = 0;
    std::int64_t lastStepCounter = -1;
    std::array<int, 2> lastCcValue{-1, -1};
};
} // namespace qel::pasquin
