#pragma once

#include "chain/BlockTiming.h"
#include "chain/MixerSmoothers.h"
#include "chain/SendRouting.h"
#include "chain/SubBlock.h"
#include "plugins/kestrune-mirrel/freeze/FreezeHandover.h"
#include "plugins/kestrune-mirrel/grains/GrainEngine.h"
#include "plugins/kestrune-mirrel/limiter/LookaheadLimiter.h"
#include "processor/LfoStore.h"
#include "processor/ParameterValues.h"
#include "recorder/LoopRecorder.h"
#include "shared/engines/analysis/SpectrumCapture.h"
#include "shared/engines/analysis/TunerFeed.h"
#include "shared/engines/delay/ModDelayLine.h"
#include "shared/engines/eq/EqParameters.h"
#include "shared/engines/eq/EqSection.h"
#include "shared/engines/glitchen/CompressorEngine.h"
#include "shared/engines/glitchen/DriveEngine.h"
#include "shared/engines/parameters/SyncedTimeRange.h"
#include "shared/engines/reverb/StudioReverb.h"
#include "shared/services/processor/DelayLeadSide.h"
#include "shared/services/processor/ProcessorBase.h"
#include "state/FrozenLoopState.h"

#include <atomic>

namespace qel::mirrel
{
/** The granular effect. Per block: the host's time, the parameters pushed into the engines, the pre EQ on the input,
    then the chain in sub-blocks (input × active ramp → grains → drive → compressor → sends → delay → reverb → mix
    with the post EQ on the wet sum), then output level, lookahead limiter, freeze and loop bookkeeping, tuner mute
    and meters. While an LFO route exists the sub-blocks are at most 64 samples long, so that what it moves is
    refreshed that often. */
class KestruneMirrelProcessor final : public plugin::ProcessorBase,
                                      private juce::AudioProcessorValueTreeState::Listener,
                                      private juce::Timer
{
public:
    KestruneMirrelProcessor();
    explicit KestruneMirrelProcessor (juce::File makerFolder);
    ~KestruneMirrelProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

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
    // Read by the editor and the header tools without locks.

    [[nodiscard]] double currentTempo() const noexcept { return tempoInUse.load (std::memory_order_relaxed); }
    [[nodiscard]] float grainPeakLevel() const noexcept { return grainPeak.load (std::memory_order_relaxed); }
    [[nodiscard]] float dryPeakLevel() const noexcept { return dryPeak.load (std::memory_order_relaxed); }
    /** Held (idle, or waiting for the host to play) with a frozen loop armed or playing. */
    [[nodiscard]] bool isLoopWaiting() const noexcept { return loopWaiting.load (std::memory_order_relaxed); }
    [[nodiscard]] const GrainEngine& grainEngine() const noexcept { return engine; }
    [[nodiscard]] float lfoPhase() const noexcept { return lfoStore.lfo.outputPhase(); }
    [[nodiscard]] fx::TunerFeed& tunerFeed() noexcept { return tuner; }
    [[nodiscard]] fx::SpectrumCapture& spectrumCapture() noexcept { return spectrum; }
    [[nodiscard]] std::atomic<bool>& tunerMuteSwitch() noexcept { return tunerMute; }

    /** The grain size as the page shows it, from the current "size". */
    [[nodiscard]] juce::String grainSizeText() const;

    /** The side whose time both delay sides take while "dlink" is on: 0 left, 1 right. */
    [[nodiscard]] int leadingDelaySide() const noexcept { return delayLead.side(); }

    //==================================================================================================================
    // The LFO's shape and routes, for the page's natives (message thread) and the state.

    [[nodiscard]] juce::String getLfoBreakpointsJson() const { return lfoStore.breakpointsJson(); }
    bool setLfoBreakpointsJson (const juce::String& text) { return lfoStore.setBreakpointsJson (text); }
    [[nodiscard]] juce::String getLfoRoutingJson() const { return lfoStore.routingJson(); }
    bool setLfoRoutingJson (const juce::String& text) { return lfoStore.setRoutingJson (text); }
    void restoreLfoFromState() { lfoStore.restoreFromState(); }
    /** Counts the applied states and presets; the editor sends the LFO texts again when it changes. */
    [[nodiscard]] std::uint32_t lfoStateRevision() const noexcept { return lfoStore.revision(); }

    /** The modulated value of a parameter, in its own units: the value itself when no route moves it. */
    [[nodiscard]] float applyLfoRouting (const juce::String& parameterId, float value) noexcept;

    //==================================================================================================================
    // The frozen loop and the loop export.

    [[nodiscard]] FreezeHandover& freezeHandover() noexcept { return handover; }
    [[nodiscard]] LoopRecorder& loopRecorder() noexcept { return recorder; }
    [[nodiscard]] const LoopRecorder& loopRecorder() const noexcept { return recorder; }

private:
    void parameterChanged (const juce::String& parameterId, float newValue) override;
    void timerCallback() override;
    void addStateChildren (juce::XmlElement& root) override;
    void takeStateChildren (juce::XmlElement& root) override;
    juce::ValueTree migrateState (const juce::ValueTree& tree) override;
    void stateReplaced() override;
    void stateInstalled() override;
    void stateRestored() override;

    void setLeadingSide (int side);
    void followMixerLink (const juce::String& parameterId);

    // Per block.
    double updateHostTempo() noexcept;
    void readHostPosition (BlockTiming& timing) const noexcept;
    void updateTransport (BlockTiming& timing) noexcept;
    void pushBlockSettings (BlockTiming& timing) noexcept;
    void restoreFrozenLoop() noexcept;
    void alignLoop (BlockTiming& timing) noexcept;
    void pushDelaySettings (double tempo) noexcept;
    [[nodiscard]] MixTargets mixTargets (bool active) const noexcept;
    void finishBlock (juce::AudioBuffer<float>& buffer, BlockTiming& timing) noexcept;
    void applyTunerMute (juce::AudioBuffer<float>& buffer, int numChannels) noexcept;
    void updateMeters (const BlockTiming& timing, int numSamples) noexcept;
    void updateTail() noexcept;
    /** Sets both EQ sections from the parameters, enabled or not; answers whether the EQ sits after the grains. */
    bool applyEqParameters (bool enabled) noexcept;

    // Per sub-block.
    void processSubBlock (juce::AudioBuffer<float>& buffer, BlockTiming& timing, int start, int length) noexcept;
    void updateGrainTargets (BlockTiming& timing, SubBlock& s) noexcept;
    void processDelayStage (SubBlock& s) noexcept;
    void mixOutputWithPostEq (SubBlock& s, const BlockTiming& timing) noexcept;
    void mixOutput (SubBlock& s) noexcept;
    [[nodiscard]] float modulated (Routed which) const noexcept;

    [[nodiscard]] bool tunerSilences() const noexcept;
    [[nodiscard]] float levelGain() const noexcept;

    fx::TunerFeed tuner;
    fx::SpectrumCapture spectrum;
    std::atomic<bool> tunerMute{false};

    GrainEngine engine;
    std::atomic<float> grainPeak{0.0f}, dryPeak{0.0f};
    std::atomic<bool> loopWaiting{false};
    fx::ModDelayLine delay;
    fx::StudioReverb reverb;
    fx::DriveEngine drive, sendDrive;
    fx::CompressorEngine compressor;
    LfoStore lfoStore;

    const fx::SyncedTimeRange sizeRange, rateRange, delayRange, offsetRange;
    const ParameterValues values;
    const RoutedParameters routed;
    bool routesPresent = false; // the route list as of this block

    juce::SmoothedValue<float> levelSmoother{0.0f};
    LookaheadLimiter limiter;
    bool bypassed = false;
    FreezeHandover handover;
    LoopRecorder recorder;
    FrozenLoopState restoredLoop; // between taking a saved loop off a state and handing it over

    fx::EqSection preEq, postEq;
    const fx::EqParameters eqParameters;
    juce::SmoothedValue<float> tunerMuteGain{0.0f};

    std::atomic<bool> mixerLinkGuard{false};
    plugin::DelayLeadSide delayLead;
    std::atomic<double> tempoInUse{120.0};
    std::atomic<float> tailSeconds{0.0f};

    MixerSmoothers mixer;
    ScratchBuffers scratch;
    int maximumSubBlock = 512;
    bool delaySnapPending = true;
    double currentRate = 44100.0;
    std::atomic<double> preparedRate{0.0}; // the host's rate once prepared, for a state restored on another thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestruneMirrelProcessor)
};
} // namespace qel::mirrel
