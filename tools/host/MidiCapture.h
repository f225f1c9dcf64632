#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace kestrune::host
{
/** Collects the MIDI a plug-in emits during a render and writes it as a Standard MIDI File of one track: the
    tempo, 4/4, and the events at the ticks their sample times give at that tempo. */
class MidiCapture
{
public:
    static constexpr int ticksPerQuarterNote = 960;

    MidiCapture (double sampleRate, double tempoBpm);

    /** The events of one block, whose first sample is blockStart samples into the render. */
    void add (const juce::MidiBuffer& events, juce::int64 blockStart);

    /** Throws a HostError when the file cannot be written. */
    void write (const juce::File& file) const;

private:
    double ticksPerSample;
    double bpm;
    juce::MidiMessageSequence track;
};
} // namespace kestrune::host
