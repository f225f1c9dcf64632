#pragma once

#include "shared/engines/module/MultiEngineModule.h"
#include "shared/services/processor/ProcessorBase.h"
#include "shared/single-engine/BandSplit.h"

namespace qel::plugin
{
/** Whether a product tells the host about its module's latency. */
enum class LatencyReport
{
    whenChanged, // from prepareToPlay, whenever the module's latency differs from the one last reported
    never
};

/** Silences every sample that is not finite and clips the rest to ±1000, in the first numChannels channels. */
void sanitiseOutput (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

/** The processor of a single effect: one multi-engine module behind the product's parameters. Before every block
    the product pushes its parameters into the module (pullParameters); the shell runs the module on at most two
    channels, feeds a mono input to both sides and sanitises what leaves.

    A product derives from it, owns the module (declared after the shell, so the shell only keeps a reference to
    it until the product's constructor has run), binds its parameters and calls loadInitPreset last. Glitchen and
    Reverb keep the framework's bypass, which passes the input through and stops the module. */
class SingleEngineProcessor : public ProcessorBase
{
public:
    SingleEngineProcessor (ProductIdentity product, juce::AudioProcessorValueTreeState::ParameterLayout layout,
                           FactoryPresetTable factoryPresets, const band_split::EngineList& engines,
                           fx::MultiEngineModule& module, LatencyReport latencyReport);

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using ProcessorBase::processBlock;

    /** The input passes as it is, except that a sample that is not finite leaves as silence, as it does when
        processed, so that a host's bypass never hands on what would break the next plug-in. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using ProcessorBase::processBlockBypassed;

    double getTailLengthSeconds() const override { return 0.05; }

    [[nodiscard]] const band_split::Bindings& bandSplits() const noexcept { return bandSplitBindings; }

protected:
    /** Writes the current parameter values into the module: every block, and once before it is prepared. */
    virtual void pullParameters() noexcept = 0;

    /** After pullParameters, before the module runs on numSamples samples. */
    virtual void beforeModule (int /*numSamples*/) noexcept {}

    /** Right after the module ran, before the output is sanitised. */
    virtual void afterModule() noexcept {}

    /** After the module was prepared, before the latency is reported. */
    virtual void modulePrepared() {}

    /** The rate of the last prepareToPlay, 44100 before it. */
    [[nodiscard]] double preparedSampleRate() const noexcept { return sampleRate; }

private:
    /** Clears the outputs beyond the inputs and copies a mono input to every output; returns the outputs in use. */
    int spreadInput (juce::AudioBuffer<float>& buffer) const noexcept;

    band_split::Bindings bandSplitBindings;
    fx::MultiEngineModule& engineModule;
    const LatencyReport latency;
    double sampleRate = 44100.0;
};
} // namespace qel::plugin
