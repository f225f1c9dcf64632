#pragma once

#include "delay/CutFilters.h"
#include "shared/engines/delay/ModDelayLine.h"
#include "shared/engines/modulation/PhaserEngine.h"
#include "shared/engines/modulation/tape/TapeFlutter.h"
#include "shared/engines/modulation/tape/TapeWear.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace qel::talvik
{
/** The delay section of the chain: a stereo echo on the modulated delay line, coloured as it is heard by tape
    flutter, tape wear, low and high cuts and a phaser, with an equal-power dry/wet mix, an output level and an
    on/off switch after which the echoes ring out.

    The owner writes the settings before every block. The line recirculates at the set times and its heard tap reads
    ahead by the fixed delay of the flutter and wear stages, so every echo, not only the first, arrives on time.

    After 6.25 s of silence on the echo path while switched off, the section only passes its input until it is
    switched on again. */
class DelayModule
{
public:
    float leftTime = 0.5f, rightTime = 0.5f; // seconds
    float feedback = 0.0f;                   // handed to the line, which clamps it
    int mode = fx::ModDelayLine::normal;
    float flutter = 0.0f;                     // 0..1
    float wear = 0.0f;                        // 0..1
    float drift = 0.0f;                       // 0..1
    float phaser = 0.0f;                      // 0..1 wet share of the phaser
    float lowCut = 20.0f, highCut = 20000.0f; // Hz
    float mix = 0.0f;                         // 0..1
    float send = 1.0f;                        // gain into the echo path
    float level = 1.0f;                       // linear output gain
    bool on = true;

    /** The low cut acts only above cutFloor + 0.5 Hz, the high cut only below cutCeiling - 0.5 Hz. */
    float cutFloor = 20.0f, cutCeiling = 20000.0f;

    /** Sizes everything (allocates) and starts at the current settings without gliding. */
    void prepare (double sampleRate, int maximumBlockSize);

    /** Clears the line, the stages and the filters; settings and ramps stay. */
    void reset() noexcept;

    /** In place on the buffer's first channels; a mono input feeds both sides, a mono output gets their mean. */
    void process (juce::AudioBuffer<float>& buffer, int numInputChannels, int numOutputChannels,
                  int numSamples) noexcept;

    /** How long the echoes ring on after the input stops. */
    [[nodiscard]] float tailSeconds() const noexcept { return line.tailSeconds(); }

    /** The fixed delay of the flutter and wear stages, in seconds. */
    [[nodiscard]] float stageLatencySeconds() const noexcept { return latency; }

    /** True while the section sits idle, passing its input only. */
    [[nodiscard]] bool isIdle() const noexcept { return wasIdle; }

private:
    using Ramp = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    void updateLine() noexcept;
    void updateWearAndFlutter() noexcept;
    void setRampTargets() noexcept;
    void processSubBlock (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                          int numSamples) noexcept;
    void applyPhaser (int numSamples) noexcept;
    void processIdle (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                      int numSamples) noexcept;

    /** The ramp's values over the next numSamples samples, in values; returns values' data. */
    static float* fillRamp (Ramp& ramp, std::vector<float>& values, int numSamples) noexcept;

    [[nodiscard]] float dryTarget() const noexcept;
    [[nodiscard]] float wetTarget() const noexcept;

    double sampleRate = 44100.0;
    int blockSize = 512;

    fx::TapeFlutter flutterStage;
    fx::TapeWear wearStage;
    fx::ModDelayLine line;
    fx::PhaserEngine phaserStage;
    CutFilters cuts;

    float latency = 0.0f; // seconds

    Ramp dryRamp{1.0f}, wetRamp{0.0f}, sendRamp{1.0f}, levelRamp{1.0f}, onRamp{1.0f};

    juce::AudioBuffer<float> sendBuffer, lineInput, wetBuffer, phaserBuffer;
    std::vector<float> onValues, sendValues, dryValues, wetValues, levelValues; // the ramps over a sub-block

    bool wasIdle = false;
    int idleCount = 0; // samples of silence on the echo path
    int idleLimit = 0;
};
} // namespace qel::talvik
