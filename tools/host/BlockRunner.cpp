/*
 * Drives a plug-in through prepare, a series of process calls and then release, reusing one audio
 * and one MIDI buffer for the blocks.
 */
#include "BlockRunner.h"

namespace kestrune::host
{
BlockRunner::BlockRunner (juce::AudioPluginInstance& p, SignalSource& s, Transport& t)
    : plugin (p)
    , source (s)
    , transport (t)
{
}

void BlockRunner::prepare (double sampleRate, int maximumBlockSize)
{
    inputs = plugin.getMainBusNumInputChannels();
    outputs = plugin.getMainBusNumOutputChannels();
    // The plug-in processes in place, so one buffer must hold the larger of its total input and
    // output channel counts.
    const auto channels = std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    buffer.setSize (std::max (1, channels), maximumBlockSize);
    midi.ensureSize (midiBytesReserved);
    elapsed = 0;

    source.prepare (sampleRate);
    transport.prepare (sampleRate);
    plugin.setPlayHead (&transport);
    plugin.setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    plugin.prepareToPlay (sampleRate, maximumBlockSize);
}

void BlockRunner::release()
{
    plugin.releaseResources();
    plugin.setPlayHead (nullptr);
}

void BlockRunner::process (int numSamples) noexcept
{
    // The last argument keeps the memory from prepare, so blocks up to that size allocate nothing
    // here.
    buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);
    buffer.clear();
    source.fill (buffer, inputs, numSamples);
    midi.clear();

    plugin.processBlock (buffer, midi);

    // Only after processBlock, so that the plug-in reads the position of the block's start.
    transport.advance (numSamples);
    elapsed += numSamples;
}
} // namespace kestrune::host
