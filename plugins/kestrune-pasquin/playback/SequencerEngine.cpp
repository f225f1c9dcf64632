/*
 * Renders consecutive spans of the song as MIDI. renderLiveRange walks the step grid, emitStep
 * turns each step into controllers and notes, and releaseNotesUntil sends queued events when their
 * time comes. At most one note is meant to sound, tracked in sounding; its note-off may wait in
 * the queue across several spans. The queue is kept in time order and is emptied up to a step
 * before that step is emitted. flushNotes and sendAllNotesOff send note-offs before clearing this
 * state, while reset only clears it.
 */
#include "SequencerEngine.h"

#include <algorithm>
#include <cmath>

namespace qel::pasquin
{
namespace
{
    constexpr int noteOnStatus = 0x90, noteOffStatus = 0x80, controllerStatus = 0xB0;
    constexpr int allNotesOffController = 123;
    // At 120 BPM this is about 7.8 ms.
    constexpr double jumpTolerancePpq = 1.0 / 64.0; // a larger gap between spans is a jump
    constexpr double barPpq = 4.0;
    constexpr double fallbackStepPpq = 0.25;
    constexpr double fallbackSampleRate = 48000.0;
    constexpr double gridTolerance = 1e-9;
    constexpr double maxPositionPpq = 1e12; // some 15000 years at 120 BPM

    float within (float value, float lower, float upper) noexcept
    {
        return value >= lower ? std::min (value, upper) : lower; // NaN gives the lower bound
    }

    int statusOn (int kind, int channel) noexcept
    {
        // Channels count from 1 here but from 0 in the status byte: a note-on for channel 10 is
        // 0x99.
        return kind | (std::clamp (channel, 1, 16) - 1);
    }
} // namespace

int SequencerEngine::SpanTiming::offsetOf (double ppq) const noexcept
{
    // An event due before the span lands on sample 0, and rounding cannot put one past the last
    // sample. This needs a sampleCount of at least 1.
    const double samples = std::floor ((ppq - startPpq) / ppqPerSample);
    return samples >= 0.0 ? static_cast<int> (std::min (samples, static_cast<double> (sampleCount - 1))) : 0;
}

int SequencerEngine::Chain::patternAt (double gridPpq, double& patternStartPpq) const noexcept
{
    // The entry after the last pattern is the length of the whole chain, so count must be above 0.
    // With starts 0, 4 and 12, position 17 is in cycle 1 at 5: pattern 1, which began at 16.
    const double period = start[static_cast<std::size_t> (count)];
    const double cycle = std::floor (gridPpq / period);
    const double within = gridPpq - cycle * period;
    int j = count - 1;
    for (int candidate = 0; candidate < count; ++candidate)
        if (within < start[static_cast<std::size_t> (candidate + 1)] - gridTolerance)
        {
            j = candidate;
            break;
        }
    patternStartPpq = cycle * period + start[static_cast<std::size_t> (j)];
    return j;
}

void SequencerEngine::reset (double newSampleRate, std::uint32_t seed) noexcept
{
    sampleRate = (newSampleRate > 0.0 && std::isfinite (newSampleRate)) ? newSampleRate : fallbackSampleRate;
    wasPlaying = false;
    sounding = -1;
    // A xorshift generator started at zero would stay at zero, so a zero seed is replaced.
    rngState = fx::Xorshift32{seed != 0 ? seed : defaultSeed};
    lastEndPpq = 0;
    tied = false;
    pendingCount = 0;
    lastStepCounter = -1;
    // -1 matches no controller value, so the first one is sent in any case.
    lastCcValue = {-1, -1};
    lastGateClosed = false;
}

void SequencerEngine::renderLiveRange (const PlaySpan& span, int sampleCount, const PlaySettings& settings,
                                       const EventSink& sink) noexcept
{
    if (sampleCount < 1)
        return;

    const int newChannel = std::clamp (settings.channel, 1, 16);
    if (newChannel != midiChannel || ! settings.run)
    {
        // The flush must come before the channel changes, because note-offs go out on midiChannel
        // and the old note would otherwise hang. The forgotten controller values are then sent
        // afresh on the new channel.
        flushNotes (0, sink);
        midiChannel = newChannel;
        lastCcValue = {-1, -1};
    }

    // A position or tempo that is not a finite number plays nothing rather than a step grid without end; so does a
    // position beyond any song, whose step index would not fit a counter.
    const bool usable = std::abs (span.startPpq) < maxPositionPpq && std::isfinite (span.bpm) && span.bpm > 0.0;
    if (! span.playing || ! usable)
    {
        if (wasPlaying)
            flushNotes (0, sink);
        wasPlaying = false;
        lastStepCounter = -1;
        return;
    }

    // At 120 BPM and 48 kHz a quarter note is 24000 samples.
    const SpanTiming timing{span.startPpq, span.bpm / (sampleRate * 60.0), sampleCount};
    const double spanEnd = span.startPpq + sampleCount * timing.ppqPerSample;

    double from = span.startPpq;
    if (wasPlaying)
    {
        // After a jump the queued events carry times from the old position, so they are dropped
        // along with the sounding note.
        if (std::abs (span.startPpq - lastEndPpq) > jumpTolerancePpq)
            flushNotes (0, sink);
        else
            from = lastEndPpq; // spans meet exactly, so no step is lost or played twice at a border
    }
    // After a small step backwards the span ends before what was rendered already; keep the furthest position so
    // that the next span does not render the same stretch again.
    lastEndPpq = std::max (spanEnd, from);
    wasPlaying = true;

    if (! settings.run)
    {
        // The position was recorded above, so switching Run on again during playback is not taken
        // for a jump.
        lastStepCounter = -1;
        return;
    }

    // Flushes only when the gate closes; while it stays closed, emitStep keeps the steps silent
    // but still sends controllers.
    if (settings.gateClosed && ! lastGateClosed)
        flushNotes (0, sink);
    lastGateClosed = settings.gateClosed;

    const double step =
        (settings.stepLength > 0.0 && std::isfinite (settings.stepLength)) ? settings.stepLength : fallbackStepPpq;
    // Full swing delays odd steps by half a step; with steps of 0.25, a swing of 0.5 makes them
    // 0.0625 late.
    const double swingOffset = within (settings.swing, 0.0f, 1.0f) * 0.5 * step;
    const int playedPattern = std::clamp (settings.pattern, 0, numPatterns - 1);

    Chain chain;
    chain.count = std::clamp (settings.chainCount, 0, numPatterns);
    for (int j = 0; j < chain.count; ++j)
    {
        int steps = song.patterns[static_cast<std::size_t> (j)].laneLength (notesLane);
        if (settings.direction == pingPong && steps > 1)
            steps = 2 * steps - 2;
        // Every chained pattern takes whole bars, at least one. 20 steps of 0.25 are 1.25 bars and
        // take 2, with the pattern starting over to fill the rest.
        const double bars = std::max (std::ceil (steps * step / barPpq - gridTolerance), 1.0);
        chain.start[static_cast<std::size_t> (j + 1)] = chain.start[static_cast<std::size_t> (j)] + barPpq * bars;
    }

    // Begins one step before the one holding the start position; the checks below skip what lies
    // before the range or before 0.
    for (auto i = static_cast<std::int64_t> (std::floor (std::max (from, 0.0) / step)) - 1;; ++i)
    {
        const bool odd = (i & 1) != 0;
        const double stepStart = static_cast<double> (i) * step + (odd ? swingOffset : 0.0);
        // The end is exclusive: a step exactly on it belongs to the next span, which starts from
        // the same value.
        if (stepStart >= spanEnd)
            break;
        if (i < 0 || stepStart < from)
            continue;

        int patternIndex = playedPattern;
        std::int64_t counter = i;
        if (chain.count > 0)
        {
            // Each chained pattern counts from 0 at the first step at or after the start of its bars, also when
            // the step length does not divide a bar.
            double patternStart = 0;
            patternIndex = chain.patternAt (static_cast<double> (i) * step, patternStart);
            // With steps of 0.75 and a pattern starting at 4, 5.33 rounds up, so step 6 at 4.5
            // becomes its step 0.
            counter = i - static_cast<std::int64_t> (std::ceil (patternStart / step - gridTolerance));
        }
        chainPatternIndex = patternIndex;

        releaseNotesUntil (stepStart, timing, sink);
        // An even step gains what the following odd one loses, so a pair still fills two steps:
        // 0.3125 and 0.1875 for steps of 0.25 with an offset of 0.0625.
        const double duration = odd ? step - swingOffset : step + swingOffset;
        emitStep (song.patterns[static_cast<std::size_t> (patternIndex)], counter, stepStart, duration, settings,
                  timing.offsetOf (stepStart), sink);
    }

    // Sends what falls due between the last step and the span's end; later events stay queued.
    releaseNotesUntil (spanEnd, timing, sink);
}

void SequencerEngine::emitStep (const Pattern& p, std::int64_t counter, double stepStart, double duration,
                                const PlaySettings& settings, int offset, const EventSink& sink) noexcept
{
    lastStepCounter = counter;
    // Each lane wraps at its own length, so a lane of 12 steps drifts against one of 16.
    const auto index = [&] (int lane)
    { return static_cast<std::size_t> (stepForDirection (counter, p.laneLength (lane), settings.direction)); };

    // Controllers go out before the tests for silence, so rests send them too. A hidden lane
    // passes -1, which sends nothing.
    sendLaneCc (0, song.shown[cc1Lane] ? p.cc1[index (cc1Lane)] : -1.0f, settings.cc1Number, offset, sink);
    sendLaneCc (1, song.shown[cc2Lane] ? p.cc2[index (cc2Lane)] : -1.0f, settings.cc2Number, offset, sink);

    bool silent = settings.gateClosed || ! p.on[index (notesLane)];
    if (! silent)
    {
        // Only steps that reach the chance test draw, so silent steps leave the sequence of draws alone.
        const float r = static_cast<float> (rngState.nextBits() >> 8) / 16777216.0f;
        // The draw is at least 0 and below 1, so a chance of 1 always plays and 0 never does; NaN
        // is silent as well.
        silent = ! (r < p.chance[index (chanceLane)]);
    }
    if (silent)
    {
        // Only a tied note needs ending here, since an untied one has its note-off queued.
        if (sounding >= 0 && tied)
            flushNotes (offset, sink); // a tied note ends where the next step is silent
        return;
    }

    const int scaleSteps = scaleSize (song.inScale);
    const int degree = std::min (static_cast<int> (p.degree[index (notesLane)]), scaleSteps);
    // Clamping the sum pins an extreme note to the edge of the MIDI range; the 7-bit mask in
    // EventSink::send would wrap it instead.
    const int note = std::clamp (settings.baseNote + degreeToSemitones (song.inScale, degree) +
                                     std::clamp (settings.transpose, -256, 256) + 12 * p.octave[index (octaveLane)] +
                                     std::clamp (static_cast<int> (song.root), 0, 11),
                                 0, 127);
    // Never below 1, because a note-on with velocity 0 would be a note-off.
    const int velocity = std::clamp (
        static_cast<int> (std::round (within (p.velocity[index (velocityLane)], 0.0f, 1.0f) * 127.0f)), 1, 127);
    const float noteLength = within (p.length[index (lengthLane)], 0.0f, 1.0f);
    const int repeats =
        song.shown[ratchetLane] ? std::clamp (static_cast<int> (p.ratchet[index (ratchetLane)]), 1, 4) : 1;

    // Events still due at or after this step are dropped, or an old note-off could cut short a new
    // note on the same key. The branches below take over ending the sounding note.
    pendingCount = 0;

    // Gate 1 plays the lengths as written, lower gates shorten every note in proportion, higher ones move every note
    // toward 0.985 of its step (reached at gate 2) and never shorten one.
    const double gate = within (settings.gate, 0.1f, 2.0f);
    // A length of 0.5 becomes 0.25 at gate 0.5, 0.7425 at gate 1.5 and 0.985 at gate 2.
    const double fraction =
        gate <= 1.0 ? std::max (gate * noteLength, 0.05)
                    : std::max (static_cast<double> (noteLength), 0.05) +
                          (0.985 - std::clamp (static_cast<double> (noteLength), 0.05, 0.985)) * (gate - 1.0);
    // Judged by the written length, whatever the gate. A tied note gets no queued note-off; the
    // next step decides how it ends.
    const bool tie = noteLength >= 0.95f;
    const auto key = static_cast<std::uint8_t> (note);
    const auto strength = static_cast<std::uint8_t> (velocity);

    if (repeats > 1)
    {
        // Two repeats over 0.25 at gate 1 sound from 0 to 0.0625 and from 0.125 to 0.1875. The
        // first starts now and the rest is queued in time order; off stays below 1, so each repeat
        // ends before the next begins.
        const double sub = duration / repeats;
        const double off = gate <= 1.0 ? 0.5 * gate : 0.5 + 0.485 * (gate - 1.0);
        sendNoteEvent ({stepStart, true, key, strength}, offset, sink);
        queue ({stepStart + off * sub, false, key, 0});
        for (int h = 1; h < repeats; ++h)
        {
            queue ({stepStart + h * sub, true, key, strength});
            queue ({stepStart + (h + off) * sub, false, key, 0});
        }
        tied = false;
        return;
    }

    if (note == sounding && tied)
    {
        // The tie goes on without a new note-on.
        tied = tie;
        if (! tie)
            queue ({stepStart + fraction * duration, false, key, 0});
        return;
    }

    if (sounding >= 0 && tied)
    {
        // Legato: the new note starts before the old one ends, at the same sample, so a mono synthesiser glides.
        sendNoteOn (note, velocity, offset, sink);
        sendNoteOff (sounding, offset, sink);
        sounding = note;
    }
    else
        sendNoteEvent ({stepStart, true, key, strength}, offset, sink);

    // Set after sending, because sendNoteEvent clears the flag.
    tied = tie;
    if (! tie)
        queue ({stepStart + fraction * duration, false, key, 0});
}

void SequencerEngine::releaseNotesUntil (double ppq, const SpanTiming& timing, const EventSink& sink) noexcept
{
    int released = 0;
    // Stops at the first event that is not yet due, which is why the queue must stay sorted.
    while (released < pendingCount && pendingEvents[static_cast<std::size_t> (released)].ppq < ppq)
    {
        const auto& event = pendingEvents[static_cast<std::size_t> (released)];
        const int offset = timing.offsetOf (event.ppq);
        if (event.isOn)
        {
            if (sounding >= 0)
                sendNoteOff (sounding, offset, sink);
            sendNoteOn (event.note, event.velocity, offset, sink);
            sounding = event.note;
            tied = false;
        }
        else if (event.note == sounding)
        {
            sendNoteOff (event.note, offset, sink);
            sounding = -1;
        }
        ++released;
    }
    std::move (pendingEvents.begin() + released, pendingEvents.begin() + pendingCount, pendingEvents.begin());
    pendingCount -= released;
}

void SequencerEngine::flushNotes (int sampleOffset, const EventSink& sink) noexcept
{
    if (sounding >= 0)
        sendNoteOff (sounding, sampleOffset, sink);
    sounding = -1;
    tied = false;
    // Without this, queued ratchet repeats would start new notes after the flush.
    pendingCount = 0;
}

void SequencerEngine::sendAllNotesOff (int channel, const EventSink& sink) noexcept
{
    const auto allOff = [&] (int c)
    {
        // Sends 129 messages per channel, so receivers that ignore controller 123 fall silent too.
        sink.send (statusOn (controllerStatus, c), allNotesOffController, 0, 0);
        for (int note = 0; note < 128; ++note)
            sink.send (statusOn (noteOffStatus, c), note, 0, 0);
    };
    const int requested = std::clamp (channel, 1, 16);
    allOff (requested);
    // Notes may still sound on the channel last played, which can differ from the requested one.
    if (midiChannel != requested)
        allOff (midiChannel);
    sounding = -1;
    tied = false;
    pendingCount = 0;
}

void SequencerEngine::sendNoteEvent (const PendingNoteEvent& event, int sampleOffset, const EventSink& sink) noexcept
{
    if (! event.isOn)
    {
        if (event.note == sounding)
        {
            sendNoteOff (event.note, sampleOffset, sink);
            sounding = -1;
        }
        return;
    }
    // The old note ends before the new one starts, even on the same key, so the note is struck
    // again.
    if (sounding >= 0)
        sendNoteOff (sounding, sampleOffset, sink);
    sendNoteOn (event.note, event.velocity, sampleOffset, sink);
    sounding = event.note;
    tied = false;
}

void SequencerEngine::sendLaneCc (int lane, float value, int controller, int sampleOffset,
                                  const EventSink& sink) noexcept
{
    auto& last = lastCcValue[static_cast<std::size_t> (lane)];
    // Forgetting the last value makes a lane send again when it returns, even with an unchanged
    // value. NaN takes this path too.
    if (! (value >= 0.0f))
    {
        last = -1;
        return;
    }
    const int scaled = std::clamp (static_cast<int> (std::round (std::min (value, 1.0f) * 127.0f)), 0, 127);
    // A lane that stays at 0.5 sends 64 once, not at every step.
    if (scaled == last)
        return;
    last = scaled;
    // Controllers 120 to 127 are channel mode messages, such as all notes off, so the number stops
    // at 119.
    sink.send (statusOn (controllerStatus, midiChannel), std::clamp (controller, 0, 119), scaled, sampleOffset);
}

void SequencerEngine::queue (const PendingNoteEvent& event) noexcept
{
    // An event that does not fit is lost, so the capacity must cover one step: up to 7 events, for
    // four repeats.
    if (pendingCount < maxPending)
        pendingEvents[static_cast<std::size_t> (pendingCount++)] = event;
}

void SequencerEngine::sendNoteOn (int note, int velocity, int sampleOffset, const EventSink& sink) const noexcept
{
    sink.send (statusOn (noteOnStatus, midiChannel), note, velocity, sampleOffset);
}

void SequencerEngine::sendNoteOff (int note, int sampleOffset, const EventSink& sink) const noexcept
{
    sink.send (statusOn (noteOffStatus, midiChannel), note, 0, sampleOffset);
}
} // namespace qel::pasquin
