/*
 * Plays a song through a fresh sequencer engine, offline, and turns the result into a MIDI file on
 * disk. renderClip steps the engine through the bars in chunks; a sink converts sample offsets
 * into ticks, buildMidiFile wraps the clip with name, tempo, metre and end marker, and
 * writeMidiFile stores it by way of a temporary file. Rendering uses one fixed tempo, so the real
 * tempo matters only to the tempo event.
 */
#include "MidiExport.h"

#include "plugins/kestrune-pasquin/playback/SequencerEngine.h"

#include <algorithm>
#include <cmath>

namespace qel::pasquin
{
namespace
{
    // A virtual rate at which one quarter note at 120 BPM is 48000 samples, so that one tick is 50 samples; the
    // file's tempo event carries the real tempo.
    constexpr double renderRate = 96000.0;
    constexpr double renderTempo = 120.0;
    constexpr double samplesPerQuarterNote = renderRate * 60.0 / renderTempo;
    constexpr int chunkSamples = 512;

    // The sink's context. renderClip moves chunkStart on before each chunk, because the engine
    // reports offsets relative to the chunk.
    struct ClipTarget
    {
        juce::MidiMessageSequence* clip;
        std::int64_t chunkStart;
    };

    // Rounds to the nearest tick: sample 512 is 10.24 ticks and becomes tick 10.
    int tickOf (double sample) noexcept
    {
        return static_cast<int> (std::round (sample / samplesPerQuarterNote * ticksPerQuarterNote));
    }
} // namespace

juce::MidiMessageSequence renderClip (const Song& song, const PlaySettings& settings, int bars, std::uint32_t seed)
{
    juce::MidiMessageSequence clip;
    SequencerEngine engine;
    engine.reset (renderRate, seed);
    engine.song = copySongForEngine (song);

    // Four quarter notes a bar, so one bar is 192000 samples.
    const auto total = static_cast<std::int64_t> (std::round (bars * 4.0 * samplesPerQuarterNote));
    ClipTarget target{&clip, 0};
    const EventSink sink (&target,
                          [] (void* t, const std::uint8_t* message, int offset) noexcept
                          {
                              auto& into = *static_cast<ClipTarget*> (t);
                              const auto tick = tickOf (static_cast<double> (into.chunkStart + offset));
                              // addEvent places it after every event with an equal or earlier time.
                              into.clip->addEvent (juce::MidiMessage (message, 3, static_cast<double> (tick)));
                          });

    for (std::int64_t start = 0; start < total; start += chunkSamples)
    {
        const int length = static_cast<int> (std::min<std::int64_t> (chunkSamples, total - start));
        target.chunkStart = start;
        // The position is derived from the sample count anew for each chunk, so no rounding error
        // builds up over a long clip.
        const PlaySpan span{true, static_cast<double> (start) / samplesPerQuarterNote, renderTempo};
        engine.renderLiveRange (span, length, settings, sink);
    }

    // A tied last note ends with the clip.
    target.chunkStart = total;
    // The offset is 0 because chunkStart already stands at the end. The note-offs must be in the
    // clip before updateMatchedPairs pairs them with their note-ons.
    engine.flushNotes (0, sink);
    clip.updateMatchedPairs();
    return clip;
}

juce::String clipName (const juce::String& presetName, int chainCount, int patternIndex)
{
    const auto name = presetName.isEmpty() ? juce::String ("Pasquin") : presetName;
    if (chainCount >= 2)
        return name + " - patterns 1-" + juce::String (chainCount);
    // A chain of one is named pattern 1 whatever the index says; without a chain, index 0..7 gives
    // 1..8.
    return name + " - pattern " + juce::String (chainCount == 1 ? 1 : juce::jlimit (1, 8, patternIndex + 1));
}

juce::MidiFile buildMidiFile (const juce::MidiMessageSequence& clip, int bars, const juce::String& name, double bpm)
{
    constexpr double minTempo = 20.0, maxTempo = 400.0;
    // A tempo that is not finite falls back to 120. The clamp bounds the event's value to
    // 150000..3000000 microseconds, which fits its three bytes.
    const double tempo = std::isfinite (bpm) ? std::clamp (bpm, minTempo, maxTempo) : renderTempo;
    const auto microsecondsPerQuarter = static_cast<int> (std::nearbyint (60000000.0 / tempo));

    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::textMetaEvent (3, name), 0);
    track.addEvent (juce::MidiMessage::tempoMetaEvent (microsecondsPerQuarter), 0);
    track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0);
    for (const auto* event : clip)
        track.addEvent (event->message);
    track.sort(); // stable: the meta events stay first at tick 0

    auto end = juce::MidiMessage::endOfTrack();
    // Two bars end at tick 7680. Added after the sort, the end marker lands behind note-offs on
    // that same tick.
    end.setTimeStamp (bars * 4.0 * ticksPerQuarterNote);
    track.addEvent (end);
    track.updateMatchedPairs();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);
    file.addTrack (track);
    return file;
}

juce::File writeMidiFile (const juce::MidiFile& file, const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File() || ! folder.createDirectory().wasOk())
        return {};

    const auto target = folder.getChildFile (juce::File::createLegalFileName (name) + ".mid");
    // Its destructor deletes the temporary file, so the early returns below leave no partial file
    // behind.
    const juce::TemporaryFile temporary (target,
                                         folder.getNonexistentChildFile (target.getFileName() + ".part", {}, false));
    {
        juce::FileOutputStream out (temporary.getFile(), 16384);
        if (! out.openedOk() || ! file.writeTo (out, 1))
            return {};
        // Buffered bytes may fail only when they reach the disk, so the status is read after the
        // flush. The block then closes the stream before the file is moved.
        out.flush();
        if (out.getStatus().failed())
            return {};
    }
    return temporary.overwriteTargetFileWithTemporary() ? target : juce::File();
}
} // namespace qel::pasquin
