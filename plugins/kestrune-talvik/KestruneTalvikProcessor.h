#pragma once

#include "chain/ChainCrossfade.h"
#include "delay/DelayBinding.h"
#include "delay/DelayModule.h"
#include "processor/InputMeter.h"
#include "processor/ModulationReadout.h"
#include "processor/OutputSanitiser.h"
#include "shared/engines/analysis/SpectrumCapture.h"
#include "shared/engines/analysis/TunerFeed.h"
#include "shared/engines/eq/EqParameters.h"
#include "shared/engines/eq/EqSection.h"
#include "shared/engines/glitchen/GlitchenModule.h"
#include "shared/engines/modulation/ModulationModule.h"
#include "shared/engines/module/LatencyDelay.h"
#include "shared/engines/parameters/GlitchenBinding.h"
#include "shared/engines/parameters/ModulationBinding.h"
#include "shared/engines/parameters/ReverbBinding.h"
#include "shared/engines/reverb/ReverbModule.h"
#include "shared/services/processor/DelayLeadSide.h"
#include "shared/services/processor/ProcessorBase.h"
#include "tools/tape-hiss/TapeHiss.h"

#include <atomic>

namespace qel::talvik
{
/** The multi-effect: input gain, an eight-band EQ before or after a chain of four units (Glitchen, modulation,
    delay, reverb) in any of 24 orders, output gain, and a crossfade to the latency-aligned dry signal when switched
    off or bypassed. It owns what its editor shows: the input meter, the modulation readout, the host tempo and the
    tuner feed.

    Once per block, before any audio, every parameter's value is pushed into the units; nothing in them reads the
    parameter tree. The last guard of every block silences output that is not finite or runs away. */
class KestruneTalvikProcessor final : public plugin::ProcessorBase,
                                      private juce::AudioProcessorValueTreeState::Listener,
                                      private juce::Timer
{
public:
    KestruneTalvikProcessor();
    explicit KestruneTalvikProcessor (juce::File makerFolder);
    ~KestruneTalvikProcessor() override;

    static fx::ParameterLayout createParameterLayout();

    //==================================================================================================================
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using ProcessorBase::processBlock;
    using ProcessorBase::processBlockBypassed;

    double getTailLengthSeconds() const override;
    juce::AudioProcessorEditor* createEditor() override;

    //==================================================================================================================
    // What the editor and the header tools read.

    [[nodiscard]] const InputMeter& inputMeter() const noexcept { return meter; }
    [[nodiscard]] const ModulationReadout& modulationReadout() const noexcept { return readout; }
    [[nodiscard]] fx::TunerFeed& tunerFeed() noexcept { return tuner; }
    [[nodiscard]] fx::SpectrumCapture& spectrumCapture() noexcept { return spectrum; }
    [[nodiscard]] const fx::GlitchenModule& glitchenModule() const noexcept { return glitchen; }

    /** The header tools' mute: while the tuner is open, the output fades to silence. The header tools write it, the
        audio thread reads it once per block. */
    [[nodiscard]] std::atomic<bool>& tunerMuteSwitch() noexcept { return tunerMute; }

    /** The kept host tempo, made safe: 120 when not finite, else within 20..300 BPM. */
    [[nodiscard]] double hostTempo() const noexcept;

    /** The identifier whose value a delay side uses: its own, or the leading side's while the times are linked. */
    [[nodiscard]] juce::String linkedDelayTimeId (const juce::String& delayTimeId) const;

    /** The effective time of one delay side in milliseconds, as the editor shows it. */
    [[nodiscard]] float delayTimeMs (const juce::String& delayTimeId) const;

    /** The side whose time both sides follow while the link is on. */
    [[nodiscard]] DelaySide leadingDelaySide() const noexcept { return DelaySide (int (delayLead.side())); }

private:
    void parameterChanged (const juce::String& parameterId, float newValue) override;
    void timerCallback() override;
    void addStateChildren (juce::XmlElement& root) override;
    void stateReplaced() override;

    void setLeadingSide (DelaySide side);
    void loadTapeNoiseSample();
    void handTapeNoiseSample() noexcept;

    double updateHostTempo() noexcept;
    void pullParameters (double tempo) noexcept;

    void processChain (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;
    void runUnit (int unit, juce::AudioBuffer<float>& view, int numChannels, int numSamples) noexcept;
    void mixWithDry (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;
    void applyTunerMute (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;
    /** The last step of every block: non-finite or runaway output never leaves; a clamp resets every unit. */
    void sanitiseOutput (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;
    void resetUnits() noexcept;
    void captureSpectrum (const juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;
    void updateTail() noexcept;
    [[nodiscard]] bool tunerSilences() const noexcept;

    InputMeter meter;
    ModulationReadout readout;
    fx::TunerFeed tuner;
    fx::SpectrumCapture spectrum;
    std::atomic<bool> tunerMute{false};
    tape_hiss::NoiseRecording tapeNoise;

    fx::EqSection eqBefore, eqAfter;
    fx::EqParameters eqParameters;
    fx::GlitchenBinding glitchenBinding;
    fx::ModulationBinding modulationBinding;
    DelayBinding delayBinding;
    fx::ReverbBinding reverbBinding;

    struct GlobalValues
    {
        fx::RawValue on, inputGain, outputGain, chainOrder;
    };
    GlobalValues globals;

    fx::GlitchenModule glitchen;
    fx::ModulationModule modulation;
    DelayModule delay;
    fx::ReverbModule reverb;
    fx::PlayHeadSyncState playHeadSync;

    plugin::DelayLeadSide delayLead;

    juce::SmoothedValue<float> inputGain{1.0f}, outputGain{1.0f}, onAmount{1.0f}, tunerMuteGain{1.0f};
    juce::AudioBuffer<float> dryBuffer;
    fx::LatencyDelay dryDelay;
    bool bypassed = false;
    std::atomic<double> keptTempo{120.0}; // written by the audio thread, read by the editor
    std::atomic<double> tailSeconds{0.0}; // likewise, read by the host on its own thread
    double currentSampleRate = 44100.0;
    int currentBlockSize = 512;
    ChainCrossfade chain;
    OutputSanitiser sanitiser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestruneTalvikProcessor)
};
} // namespace qel::talvik
