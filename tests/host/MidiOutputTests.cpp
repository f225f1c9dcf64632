/*
 * Renders the fixture's beats to a MIDI file with the host and compares the file with beats worked
 * out from tempo and length. readNotes turns the file into plain lists, first in ticks and then in
 * seconds, which the tests hold against their own. Ticks show the musical position; seconds show
 * that the tempo in the file agrees with it.
 */
#include "HostProcess.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace kestrune::test
{
namespace
{
    // A beat is 960 ticks and the note is released half a beat later, at 480.
    constexpr int ticksPerQuarterNote = 960;

    // The zeros stay when the file holds no such event, and then fail the comparison with the
    // expected tempo or signature.
    struct Notes
    {
        std::vector<int> onTicks, offTicks;
        std::vector<double> onSeconds;
        double tempoBpm = 0;
        int timeSignatureNumerator = 0, timeSignatureDenominator = 0;
        short timeFormat = 0;
    };

    // An unreadable file is recorded as a failure, so the empty lists returned then cannot pass
    // for a file without notes.
    Notes readNotes (const juce::File& file)
    {
        Notes notes;
        juce::FileInputStream in (file);
        juce::MidiFile midi;
        if (! in.openedOk() || ! midi.readFrom (in))
        {
            ADD_FAILURE() << "no readable MIDI file at " << file.getFullPathName();
            return notes;
        }
        notes.timeFormat = midi.getTimeFormat();
        juce::MidiMessageSequence tempi;
        midi.findAllTempoEvents (tempi);
        // The file stores the length of a quarter note: 0.5 s gives 60 / 0.5 = 120 BPM. The first
        // tempo event alone is looked at.
        if (tempi.getNumEvents() > 0)
            notes.tempoBpm = 60.0 / tempi.getEventPointer (0)->message.getTempoSecondsPerQuarterNote();
        juce::MidiMessageSequence signatures;
        midi.findAllTimeSigEvents (signatures);
        if (signatures.getNumEvents() > 0)
            signatures.getEventPointer (0)->message.getTimeSignatureInfo (notes.timeSignatureNumerator,
                                                                          notes.timeSignatureDenominator);

        // The ticks must be collected before the conversion below, which overwrites the time
        // stamps in place.
        for (int track = 0; track < midi.getNumTracks(); ++track)
            for (const auto* event : *midi.getTrack (track))
            {
                const auto tick = static_cast<int> (event->message.getTimeStamp());
                // JUCE counts a note-on with velocity 0 as a note-off, so both ways of writing a
                // release end up in offTicks.
                if (event->message.isNoteOn())
                    notes.onTicks.push_back (tick);
                else if (event->message.isNoteOff())
                    notes.offTicks.push_back (tick);
            }

        midi.convertTimestampTicksToSeconds();
        for (int track = 0; track < midi.getNumTracks(); ++track)
            for (const auto* event : *midi.getTrack (track))
                if (event->message.isNoteOn())
                    notes.onSeconds.push_back (event->message.getTimeStamp());
        return notes;
    }
} // namespace

TEST (HostMidiOutput, NotesLandOnTheTicksOfTheBeatsAtTheTempo)
{
    struct Case
    {
        double bpm;
        double rate;
        int block;
        double seconds;
    };
    // 90 BPM: beats every 2/3 s, so 2.1 s hold beats 0 to 3 and the releases of the first three.
    // 137 BPM at 96 kHz: a beat is 42043.8 samples, a fraction the host must round the same way each time.
    const Case cases[] = {{90, 44100, 333, 2.1}, {120, 48000, 64, 1.9}, {137, 96000, 1000, 1.5}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("tempo " + juce::String (c.bpm) + ", rate " + juce::String (c.rate) + ", block " +
                      juce::String (c.block));
        ScratchFolder scratch;
        const auto run =
            runHost ({fixtureBundle().getFullPathName(), "--set", "beats=On", "--midi-out", scratch.path ("beats.mid"),
                      "--seconds", juce::String (c.seconds), "--tempo", juce::String (c.bpm), "--rate",
                      juce::String (c.rate), "--block", juce::String (c.block)});
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto notes = readNotes (scratch.file ("beats.mid"));
        EXPECT_EQ (notes.timeFormat, ticksPerQuarterNote);
        EXPECT_NEAR (notes.tempoBpm, c.bpm, 1.0e-3);
        EXPECT_EQ (notes.timeSignatureNumerator, 4);
        EXPECT_EQ (notes.timeSignatureDenominator, 4);

        // 2.1 s at 90 BPM are 3.15 beats: notes start at 0, 960, 1920 and 2880. Releases fall at
        // 480, 1440 and 2400, as the fourth, at beat 3.5, is past the end. At 120 BPM 1.9 s are
        // 3.8 beats, and the fourth release is in.
        const auto beats = c.seconds * c.bpm / 60;
        std::vector<int> expectedOn, expectedOff;
        for (int beat = 0; beat < beats; ++beat)
            expectedOn.push_back (beat * ticksPerQuarterNote);
        for (int beat = 0; beat + 0.5 < beats; ++beat)
            expectedOff.push_back (beat * ticksPerQuarterNote + ticksPerQuarterNote / 2);
        EXPECT_EQ (notes.onTicks, expectedOn);
        EXPECT_EQ (notes.offTicks, expectedOff);

        ASSERT_EQ (notes.onSeconds.size(), expectedOn.size());
        // Beat 3 at 90 BPM is due at 3 x 60 / 90 = 2 s. The tolerance of 1 ms is a little more
        // than one tick, which lasts 0.69 ms at that tempo.
        for (size_t beat = 0; beat < notes.onSeconds.size(); ++beat)
            EXPECT_NEAR (notes.onSeconds[beat], beat * 60 / c.bpm, 1.0e-3);
    }
}

TEST (HostMidiOutput, AStoppedTransportPlaysNoBeats)
{
    ScratchFolder scratch;
    // The beats stay switched on, so the stopped transport is what must keep the file empty. The
    // same run also renders audio, which shows that both outputs can be asked for at once.
    const auto run = runHost ({fixtureBundle().getFullPathName(), "--set", "beats=On", "--stopped", "--midi-out",
                               scratch.path ("beats.mid"), "--render", scratch.path ("out.wav"), "--seconds", "1"});
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto notes = readNotes (scratch.file ("beats.mid"));
    EXPECT_TRUE (notes.onTicks.empty());
    EXPECT_TRUE (notes.offTicks.empty());
    EXPECT_EQ (readWavFile (scratch.file ("out.wav")).channels.size(), 2u);
}
} // namespace kestrune::test
