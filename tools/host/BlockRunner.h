#pragma once

#include "SignalSources.h"
#include "Transport.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestrune::host
{
/** Runs a plug-in block by block: fills its main input from a source, lets it read the transport, and keeps its
    output and the MIDI it emitted until the next block. Offline renders and live playback both drive it. */
class BlockRunner
{
public:
    BlockRunner (juce::AudioPluginInstance& plugin, SignalSource& source, Transport& transport);

    /** Allocates, and prepares the plug-in, the source and the transport. */
    void prepare (double sampleRate, int maximumBlockSize);
    void release();

    /** One block of at most the prepared size. */
    void process (int numSamples) noexcept;

    /** The output of the last block in its first numOutputChannels() channels. */
    const juce::AudioBuffer<float>& output() const noexcept { return buffer; }
    int numOutputChannels() const noexcept { return outputs; }
    const juce::MidiBuffer& emittedMidi() const noexcept { return midi; }

    /** Samples processed since prepare, whether or not the transport moved. */
    juce::int64 elapsedSamples() const noexcept { return elapsed; }

private:
    static constexpr int midiBytesReserved = 8192;

    juce::AudioPluginInstance& plugin;
    SignalSource& source;
    Transport& transport;

    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    int inputs = 0;
    int outputs = 0;
    juce::int64 elapsed = 0;
};
} // namespace kestrune::host
