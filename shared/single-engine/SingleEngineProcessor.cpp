/*
 * Runs one engine module inside the shared processor base. prepareToPlay settles the sample rate,
 * pulls the parameters and prepares the module. Each block then spreads the input over the
 * outputs, pulls the parameters again, runs the module between the beforeModule and afterModule
 * hooks and limits the result. A bypassed block is spread and limited in the same way but does not
 * touch the module.
 */
#include "shared/single-engine/SingleEngineProcessor.h"

#include "shared/engines/dsp/SampleRate.h"

#include <algorithm>
#include <cmath>

namespace qel::plugin
{
// The finite test comes first because std::clamp does not remove a NaN. An infinity becomes 0 and
// not 1000, while a finite 5000 becomes 1000.
void sanitiseOutput (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    constexpr float largestSample = 1000.0f;
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
            samples[i] = std::isfinite (samples[i]) ? std::clamp (samples[i], -largestSample, largestSample) : 0.0f;
    }
}

SingleEngineProcessor::SingleEngineProcessor (ProductIdentity product,
                                              juce::AudioProcessorValueTreeState::ParameterLayout layout,
                                              FactoryPresetTable factoryPresets, const band_split::EngineList& engines,
                                              fx::MultiEngineModule& module, LatencyReport latencyReport)
    : ProcessorBase (std::move (product), std::move (layout), std::move (factoryPresets))
    , bandSplitBindings (parameterState(), engines)
    , engineModule (module)
    , latency (latencyReport)
{
    bandSplitBindings.pinCrossovers (presetStore().pinnedValues);
}

void SingleEngineProcessor::prepareToPlay (double newSampleRate, int maximumBlockSize)
{
    sampleRate = fx::usableSampleRate (newSampleRate);
    pullParameters();
    // The module is prepared for at least one sample, even if the host announces a block size of
    // 0.
    engineModule.prepare (sampleRate, std::max (maximumBlockSize, 1));
    modulePrepared();

    // Comparing first means the host hears of a latency only when it differs from the one already
    // reported.
    if (latency == LatencyReport::whenChanged && engineModule.getLatencySamples() != getLatencySamples())
        setLatencySamples (engineModule.getLatencySamples());
}

void SingleEngineProcessor::releaseResources()
{
    engineModule.reset();
}

// Returns the number of output channels to work on, or 0 when there is nothing to do. Outputs
// without an input are cleared because their content is undefined; a mono input is then copied to
// every other output. With two inputs and four outputs, the last two stay silent.
int SingleEngineProcessor::spreadInput (juce::AudioBuffer<float>& buffer) const noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int ins = std::min (getTotalNumInputChannels(), buffer.getNumChannels());
    const int outs = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());
    if (outs == 0 || numSamples == 0)
        return 0;

    for (int channel = ins; channel < outs; ++channel)
        buffer.clear (channel, 0, numSamples);
    if (ins == 1)
        for (int channel = 1; channel < outs; ++channel)
            buffer.copyFrom (channel, 0, buffer, 0, 0, numSamples);
    return outs;
}

void SingleEngineProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int outs = spreadInput (buffer);
    sanitiseOutput (buffer, outs, buffer.getNumSamples());
}

void SingleEngineProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    int outs = spreadInput (buffer);
    if (outs == 0)
        return;

    // Channels past the second bypass the module and keep what spreadInput left in them.
    constexpr int moduleChannels = 2;
    outs = std::min (outs, moduleChannels);

    pullParameters();
    beforeModule (numSamples);
    engineModule.process (buffer, outs, numSamples);
    afterModule();
    sanitiseOutput (buffer, outs, numSamples);
}
} // namespace qel::plugin
