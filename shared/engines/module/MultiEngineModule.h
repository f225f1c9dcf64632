#pragma once

#include "shared/engines/module/BandMixer.h"
#include "shared/engines/module/LatencyDelay.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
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
    [[nodiscard]] int getLatencySamples() const noexcept { return latency; }

    /** The engine most recently selected, whether or not the unit is on. */
    [[nodiscard]] int getCurrentEngine() const noexcept { return currentEngine; }

    [[nodiscard]] double getSampleRate() const noexcept { return sampleRate; }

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
    /** The one-pole tilt around 700 Hz that tone applies to the wet signal. */
    struct ToneTilt
    {
        float coefficient = 0.0f;
        bool active = false;
        float lowGain = 1.0f;
        float highGain = 1.0f;
        std::array<float, 2> state {};

        void prepare (double sampleRate) noexcept;
        void setTone (float toneAmount) noexcept;
        void process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples,
                      juce::SmoothedValue<float>& toneSmoothed) noexcept;
        void reset() noexcept { state = {}; }
    };

    void setSmootherTargets (bool wetLaw) noexcept;
    void resetAfterSwitchOn() noexcept;
    void processBypass (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept;
    void processSubBlock (juce::AudioBuffer<float>& buffer, int numChannels, int offset, int numSamples) noexcept;
    void copyInput (const juce::AudioBuffer<float>& buffer, int numChannels, int offset, int numSamples) noexcept;
    void runEngines (const juce::AudioBuffer<float>& engineInput, int numChannels, int numSamples) noexcept;
    void crossfadeEngines (int numChannels, int numSamples) noexcept;
    void clearEngineAndBandDelays() noexcept;

    double sampleRate = 44100.0;
    int blockSize = 512;
    bool resetPending = false;
    int hold = 0;
    int currentEngine = 0;
    int previousEngine = -1;
    int fadeRemaining = 0;

    juce::SmoothedValue<float> drySmoothed { 0.0f }, wetSmoothed { 0.0f }, levelSmoothed { 0.0f },
        onSmoothed { 0.0f }, toneSmoothed { 0.0f };
    ToneTilt toneTilt;

    juce::AudioBuffer<float> inputBuffer, currentBuffer, previousBuffer, scratchBuffer;

    int latency = 0;
    LatencyDelay dryDelay;
    std::vector<LatencyDelay> engineDelays;
    BandMixer bandMixer;
    LatencyDelay inBandDelay, outOfBandDelay;
    int bandHold = 0;
};
} // namespace qel::fx
