#pragma once

#include "shared/engines/module/BandMixer.h"
#include "shared/engines/module/LatencyDelay.h"
#include "shared/engines/module/ToneTilt.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace qel::fx
{
/** An effect unit that hosts a fixed list of interchangeable engines and does the work they share: a 40 ms
    equal-power crossfade when the engine changes, one latency for every engine and the dry path, a three-band split
    around the engine, the dry/wet law, a tone tilt on the wet signal, the output level and a smoothed on/off.

    A module derives from it and supplies its engines through the virtual operations; it runs on the audio thread
    only and takes no locks. The owner writes mix, level, on and tone (and calls setEngine and setBandMix) before
    each process call. */
class MultiEngineModule
{
public:
    float mix = 0.0f;   // dry/wet amount 0..1
    float level = 1.0f; // output level, linear gain
    bool on = true;     // unit switched on
    float tone = 0.0f;  // tilt -1..1: +1 raises the highs and lowers the lows by 5.62 dB

    MultiEngineModule() = default;
    virtual ~MultiEngineModule() = default;
    MultiEngineModule (const MultiEngineModule&) = delete;
    MultiEngineModule& operator= (const MultiEngineModule&) = delete;

    /** Sizes every buffer and delay (allocates) and prepares the engines; again after a change of rate or block size.
        A rate that is not positive is taken as 44100. */
    void prepare (double sampleRate, int blockSize);

    /** Clears every engine, delay, filter and fade; the current engine stays selected. */
    void reset() noexcept;

    /** Starts a 40 ms crossfade to engine; ignored for the current engine or an index outside the list. */
    void setEngine (int engine) noexcept;

    /** Amounts 0..1 of the low, mid and high band that reach the engine, and the two crossover frequencies in Hz. */
    void setBandMix (float lowAmount, float midAmount, float highAmount, float splitLowHz, float splitHighHz) noexcept;

    /** Processes the first min(numChannels, 2) channels of buffer in place; longer blocks than prepared are cut. */
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;

    /** Samples by which the unit delays its input: the largest engine latency, fixed at prepare. */
    [[nodiscard]] int getLatencySamples() const noexcept { return alignment.latency; }

    /** The engine most recently selected, whether or not the unit is on. */
    [[nodiscard]] int getCurrentEngine() const noexcept { return engineSelection.current; }

    [[nodiscard]] double getSampleRate() const noexcept { return unitSampleRate; }

    //==============================================================================
    // What a module supplies.

    [[nodiscard]] virtual int numEngines() const noexcept = 0;

    /** True when engines that are neither current nor fading out still run (into a scratch buffer); when false they
        are skipped, and an engine is reset once its fade-out ends. */
    [[nodiscard]] virtual bool processInactiveEngines() const noexcept { return true; }

    /** False when the engine's output is the whole signal, whatever the mix. */
    [[nodiscard]] virtual bool usesDryWetMix (int /*engine*/) const noexcept { return true; }

    /** The engine's own delay in whole samples; the unit lines everything up to the largest. */
    [[nodiscard]] virtual int latencySamples (int /*engine*/) const noexcept { return 0; }

    /** Equal-power law by default: cos and sin of mix × π/2. */
    [[nodiscard]] virtual float dryGain (int engine, float mixAmount) const noexcept;
    [[nodiscard]] virtual float wetGain (int engine, float mixAmount) const noexcept;

protected:
    virtual void prepareEngines (double sampleRate, int blockSize) = 0;

    /** Writes the engine's wet output for numSamples samples of numChannels channels into output, reading input,
        which it must not change. Both buffers hold two channels of at least numSamples samples. */
    virtual void processEngine (int engine, const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                                int numChannels, int numSamples) noexcept = 0;

    virtual void resetEngine (int engine) noexcept = 0;

private:
    void setControlTargets (bool wetLaw) noexcept;
    void resetAfterSwitchOn() noexcept;
    void resetIdleEngine (int engine) noexcept;
    void clearEngineAndBandDelays() noexcept;
    void processBypass (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples, bool wetLaw) noexcept;
    void processSubBlock (juce::AudioBuffer<float>& buffer, int numChannels, int offset, int numSamples) noexcept;
    void copyInput (const juce::AudioBuffer<float>& buffer, int numChannels, int offset, int numSamples) noexcept;
    void runEngines (const juce::AudioBuffer<float>& engineInput, int numChannels, int numSamples) noexcept;
    void crossfadeEngines (int numChannels, int numSamples) noexcept;
    void mixOutput (juce::AudioBuffer<float>& buffer, int numChannels, int offset, int numSamples,
                    bool bandPathInUse) noexcept;

    /** The engine that sounds and, during a crossfade, the one fading out (-1 for none). */
    struct EngineSelection
    {
        int current = 0;
        int previous = -1;
        int fadeRemaining = 0; // samples
    };

    /** Per-sample values of the five controls. */
    struct ControlSmoothers
    {
        juce::SmoothedValue<float> dry{0.0f}, wet{0.0f}, level{0.0f}, onAmount{0.0f}, tone{0.0f};
    };

    /** A copy of the input, the outputs of the current and the fading engine, and where other engines write. */
    struct WorkBuffers
    {
        juce::AudioBuffer<float> input, current, previous, scratch;
    };

    /** Delays that line the dry path, the two band outputs and every engine up with the unit's latency. */
    struct Alignment
    {
        int latency = 0; // samples: the largest engine latency
        LatencyDelay dry;
        std::vector<LatencyDelay> engines; // engine j by latency - latencySamples (j)
        LatencyDelay inBand, outOfBand;
    };

    // The names below are kept apart from what a module is likely to call its own locals.
    double unitSampleRate = 44100.0;
    int subBlockSize = 512;
    bool resetPending = false; // set while the unit sits switched off; the next active block resets all engines
    int switchOnHold = 0;      // samples left in which the unit stays dry after that reset
    EngineSelection engineSelection;
    ControlSmoothers controlSmoothers;
    ToneTilt toneTilt;
    WorkBuffers workBuffers;
    Alignment alignment;
    BandMixer bandMixer;
    int bandHold = 0; // samples in which the band path stays in use after banding stopped
};
} // namespace qel::fx
