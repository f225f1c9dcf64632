/*
 * Turns block-relative MIDI events into ticks counted from the start of the render, and writes
 * them out as one track. The tick scale is fixed at construction from sample rate and tempo, add
 * is called once per block with that block's start, and write puts the tempo and time signature in
 * front of what has gathered. Writing leaves the gathered track unchanged.
 */
#include "MidiCapture.h"

#include "HostError.h"
#include "Transport.h"

#include <cmath>

namespace kestrune::host
{
// At 120 BPM and 48000 Hz a sample is 2 / 48000 * 960 = 0.04 ticks, so sample 24000 falls on tick
// 960, one quarter note in.
MidiCapture::MidiCapture (double sampleRate, double tempoBpm)
    : ticksPerSample (tempoBpm / 60.0 / sampleRate * ticksPerQuarterNote)
    , bpm (tempoBpm)
{
}

void MidiCapture::add (const juce::MidiBuffer& events, juce::int64 blockStart)
{
    for (const auto event : events)
    {
        const auto sample = blockStart + event.samplePosition;
        auto message = event.getMessage(); // stamped with its offset in the block, which addEvent would add on
        // Rounded from the absolute sample position, so rounding errors do not add up over the
        // blocks.
        message.setTimeStamp (static_cast<double> (std::llround (static_cast<double> (sample) * ticksPerSample)));
        track.addEvent (message);
    }
}

void MidiCapture::write (const juce::File& file) const
{
    constexpr double microsecondsPerMinute = 60.0e6;

    juce::MidiMessageSequence withMeta;
    // The tempo event holds microseconds per quarter note: 120 BPM gives 500000.
    withMeta.addEvent (
        juce::MidiMessage::tempoMetaEvent (static_cast<int> (std::lround (microsecondsPerMinute / bpm))));
    withMeta.addEvent (juce::MidiMessage::timeSignatureMetaEvent (Transport::beatsPerBar, Transport::beatUnit));
    withMeta.addSequence (track, 0);
    // Pairs each note-on with its note-off again in the merged sequence.
    withMeta.updateMatchedPairs();

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerQuarterNote);
    midi.addTrack (withMeta);

    // An existing file is deleted first because FileOutputStream would otherwise write on after
    // its old content.
    if (! file.getParentDirectory().createDirectory() || (file.exists() && ! file.deleteFile()))
        throw failure ("cannot write " + file.getFullPathName());
    juce::FileOutputStream out (file);
    const auto written = out.openedOk() && midi.writeTo (out);
    out.flush();
    if (! written || out.getStatus().failed())
        throw failure ("cannot write " + file.getFullPathName() + ": " + out.getStatus().getErrorMessage());
}
} // namespace kestrune::host
