/*
 * Pulls a fixed number of samples through the plug-in block by block, passing each block's audio
 * to the WAV writer and its MIDI to a capture that is written at the end. A BlockRunner joins
 * plug-in, source and transport, and is prepared before the first block and released on every way
 * out, exceptions included.
 */
#include "OfflineRender.h"

#include "AudioFiles.h"
#include "BlockRunner.h"
#include "HostError.h"
#include "MidiCapture.h"

namespace kestrune::host
{
void renderOffline (juce::AudioPluginInstance& plugin, SignalSource& source, const HostOptions& options,
                    double sampleRate, juce::int64 length)
{
    Transport transport (options.tempoBpm, ! options.stopped);
    BlockRunner runner (plugin, source, transport);
    // Set before prepare, so that the plug-in already knows it is rendering offline when it sets
    // itself up.
    plugin.setNonRealtime (true);
    runner.prepare (sampleRate, options.blockSize);
    const juce::ScopeGuard released{[&runner] { runner.release(); }};

    std::unique_ptr<juce::AudioFormatWriter> writer;
    if (options.output != juce::File())
    {
        // Asked only after prepare, and before the writer is created, so that no WAV is made for a
        // plug-in without audio output.
        if (runner.numOutputChannels() < 1)
            throw failure ("the plug-in has no audio output to write to " + options.output.getFullPathName() +
                           "; render with --midi-out alone");
        writer = createWavWriter (options.output, sampleRate, runner.numOutputChannels());
    }
    MidiCapture midi (sampleRate, options.tempoBpm);

    for (juce::int64 done = 0; done < length;)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 run as 512 and 488.
        const auto n = static_cast<int> (std::min<juce::int64> (options.blockSize, length - done));
        runner.process (n);
        if (writer != nullptr && ! writer->writeFromAudioSampleBuffer (runner.output(), 0, n))
            throw failure ("could not write " + options.output.getFullPathName());
        // Captured even without --midi-out; done is still this block's first sample here.
        midi.add (runner.emittedMidi(), done);
        done += n;
    }

    // Flushed explicitly because a failure in the writer's destructor could not be reported.
    if (writer != nullptr && ! writer->flush())
        throw failure ("could not write " + options.output.getFullPathName());
    if (options.midiOutput != juce::File())
        midi.write (options.midiOutput);
}
} // namespace kestrune::host
