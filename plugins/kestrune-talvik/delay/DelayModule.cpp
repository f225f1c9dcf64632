/*
 * Runs a stereo echo in place on a buffer. Each call to process pushes the public settings into
 * the line, stages, filters and ramps, then either passes the input through idle or works in
 * sub-blocks no longer than the prepared block size. A sub-block copies the input into scratch
 * buffers, feeds the line, colours its output and mixes it back under five gain ramps. prepare
 * sizes those buffers, so it has to run before process. A count of silent samples carries over
 * from call to call and decides when to idle.
 */
#include "delay/DelayModule.h"

#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/SampleRate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qel::talvik
{
namespace
{
    constexpr double rampSeconds = 0.02;
    constexpr double idleSeconds = 6.25;
    constexpr float silenceThreshold = 0.000001f;
    constexpr float shortestLineSeconds = 0.001f;
    constexpr float largestWear = 0.5f; // of the wear stage, at wear 1
    constexpr float wearSaturation = 5.0f;
    constexpr float wearDucking = 0.5f;
    constexpr float phaserRateHz = 0.35f;
    constexpr float phaserDepth = 0.75f;

    float largestMagnitude (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
    {
        return std::max (buffer.getMagnitude (0, 0, numSamples), buffer.getMagnitude (1, 0, numSamples));
    }
} // namespace

// Advances the ramp by numSamples, so each ramp is taken once per sub-block. values must hold at
// least that many entries, which process ensures by capping a sub-block at blockSize.
float* DelayModule::fillRamp (Ramp& ramp, std::vector<float>& values, int numSamples) noexcept
{
    // A ramp at rest gives its target every sample.
    if (ramp.isSmoothing())
        for (int i = 0; i < numSamples; ++i)
            values[size_t (i)] = ramp.getNextValue();
    else
        std::fill_n (values.begin(), numSamples, ramp.getTargetValue());
    return values.data();
}

// Off gives 1 whatever the mix, so the input returns at full level. While on, mix 0.5 gives cos
// (pi / 4), about 0.707, the same as the wet side.
float DelayModule::dryTarget() const noexcept
{
    return on ? std::cos (mix * std::numbers::pi_v<float> / 2.0f) : 1.0f;
}

// Does not look at the switch, so echoes still in the line keep their gain after switching off.
float DelayModule::wetTarget() const noexcept
{
    return std::sin (mix * std::numbers::pi_v<float> / 2.0f);
}

// The order matters: the settings go into the flutter stage before it is prepared, and the latency
// is read from the prepared stages before updateLine hands it to the line.
void DelayModule::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = fx::usableSampleRate (newSampleRate);
    blockSize = std::max (maximumBlockSize, 1);

    // The flutter stage takes its amount without smoothing when prepared.
    updateWearAndFlutter();
    flutterStage.prepare (sampleRate);
    wearStage.prepare (sampleRate);
    phaserStage.prepare (sampleRate);
    line.prepare (sampleRate);
    cuts.prepare (sampleRate);
    cuts.updateFilters (lowCut, highCut, cutFloor, cutCeiling, true);

    phaserStage.rate = phaserRateHz;
    phaserStage.depth = phaserDepth;

    latency = float (wearStage.getBaseDelaySamples() + flutterStage.getBaseDelaySamples()) / float (sampleRate);

    for (auto* buffer : {&sendBuffer, &lineInput, &wetBuffer, &phaserBuffer})
        buffer->setSize (2, blockSize);
    for (auto* values : {&onValues, &sendValues, &dryValues, &wetValues, &levelValues})
        values->assign (size_t (blockSize), 0.0f);

    const int rampLength = int (std::lround (rampSeconds * sampleRate));
    for (auto* ramp : {&dryRamp, &wetRamp, &sendRamp, &levelRamp, &onRamp})
        ramp->reset (rampLength);

    updateLine();
    line.snapToTargets();

    dryRamp.setCurrentAndTargetValue (dryTarget());
    wetRamp.setCurrentAndTargetValue (wetTarget());
    onRamp.setCurrentAndTargetValue (on ? 1.0f : 0.0f);
    sendRamp.setCurrentAndTargetValue (send);
    levelRamp.setCurrentAndTargetValue (level);

    wasIdle = false;
    idleCount = 0;
    // At 48 kHz this is 300000 samples, and the ramps above take 960.
    idleLimit = int (idleSeconds * sampleRate);
}

// Zeroing the count makes a switched-off section run its full path again until it has been silent
// for idleLimit samples. wasIdle stays, so leaving idle this way still snaps the line.
void DelayModule::reset() noexcept
{
    idleCount = 0;
    flutterStage.reset();
    wearStage.reset();
    phaserStage.reset();
    line.reset();
    cuts.reset();
}

void DelayModule::updateLine() noexcept
{
    // The loop keeps the whole time, so that repeats recur on the beat; only what is heard is read earlier, by the
    // stages' delay.
    line.setTimes (std::max (leftTime, shortestLineSeconds), std::max (rightTime, shortestLineSeconds));
    line.setHeardLead (float (latency * sampleRate));
    line.setFeedback (feedback);
    line.setMode (mode);
    line.setDrift (drift);
}

// One setting drives three things: wear 0.4 sets the wear stage to 0.2, the line's saturation to 2
// and its ducking to 0.2.
void DelayModule::updateWearAndFlutter() noexcept
{
    flutterStage.amount = std::clamp (flutter, 0.0f, 1.0f);
    const float w = std::clamp (wear, 0.0f, 1.0f);
    const float wearAmount = std::clamp (largestWear * w, 0.0f, 1.0f);
    if (wearAmount != wearStage.getAmount())
        wearStage.setAmount (wearAmount);
    line.setSaturation (wearSaturation * w);
    line.setDucking (wearDucking * w);
}

void DelayModule::setRampTargets() noexcept
{
    dryRamp.setTargetValue (dryTarget());
    wetRamp.setTargetValue (wetTarget());
    onRamp.setTargetValue (on ? 1.0f : 0.0f);
    sendRamp.setTargetValue (send);
    levelRamp.setTargetValue (level);
}

void DelayModule::process (juce::AudioBuffer<float>& buffer, int numInputChannels, int numOutputChannels,
                           int numSamples) noexcept
{
    numOutputChannels = std::min (numOutputChannels, buffer.getNumChannels());
    numInputChannels = std::min (numInputChannels, buffer.getNumChannels());
    if (numSamples < 1 || numOutputChannels < 1 || numInputChannels < 1)
        return;
    numSamples = std::min (numSamples, buffer.getNumSamples());

    const float* inLeft = buffer.getReadPointer (0);
    // A mono input reuses the left pointer, which is also the left output, so both samples have to
    // be read before either is written.
    const float* inRight = numInputChannels < 2 ? inLeft : buffer.getReadPointer (1);
    float* outLeft = buffer.getWritePointer (0);
    float* outRight = numOutputChannels < 2 ? nullptr : buffer.getWritePointer (1);

    updateLine();
    updateWearAndFlutter();
    cuts.updateFilters (lowCut, highCut, cutFloor, cutCeiling, false);
    setRampTargets();

    // Idle needs the on ramp finished at exactly 0 and the dry gain at rest, which is at 1 while
    // off, so that passing the input straight through joins on without a jump.
    const bool idle = ! on && onRamp.getCurrentValue() == 0.0f && ! onRamp.isSmoothing() && ! dryRamp.isSmoothing() &&
                      idleCount >= idleLimit;
    if (idle)
    {
        processIdle (inLeft, inRight, outLeft, outRight, numSamples);
        return;
    }

    // The line was not run while idle, so it starts at the present settings rather than gliding
    // from those of before.
    if (wasIdle)
    {
        wasIdle = false;
        idleCount = 0;
        line.snapToTargets();
    }

    // A block may exceed the prepared size: with blockSize 512, 1200 samples run as 512, 512 and
    // 176.
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int m = std::min (blockSize, numSamples - start);
        processSubBlock (inLeft + start, inRight + start, outLeft + start,
                         outRight != nullptr ? outRight + start : nullptr, m);
    }
}

void DelayModule::processSubBlock (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                   int m) noexcept
{
    float* sendLeft = sendBuffer.getWritePointer (0);
    float* sendRight = sendBuffer.getWritePointer (1);
    float* lineLeft = lineInput.getWritePointer (0);
    float* lineRight = lineInput.getWritePointer (1);
    float* wetLeft = wetBuffer.getWritePointer (0);
    float* wetRight = wetBuffer.getWritePointer (1);

    // What enters the echo path: the input at the send gain while on, nothing once switched off.
    const float* const o = fillRamp (onRamp, onValues, m);
    const float* const s = fillRamp (sendRamp, sendValues, m);
    for (int i = 0; i < m; ++i)
    {
        const float l = fx::finiteOrZero (inLeft[i]);
        const float r = fx::finiteOrZero (inRight[i]);
        // The on ramp fades between the plain input at 0 and the input times the send gain at 1: l
        // 0.8, s 0.5 and o 0.5 give 0.8 - 0.4 * 0.5 = 0.6.
        sendLeft[i] = l + (s[i] * l - l) * o[i];
        sendRight[i] = r + (s[i] * r - r) * o[i];
        // The line's feed fades to nothing with the switch, while the send buffer keeps the input
        // for the dry path.
        lineLeft[i] = sendLeft[i] * o[i];
        lineRight[i] = sendRight[i] * o[i];
    }
    const bool lineFed = largestMagnitude (lineInput, m) >= silenceThreshold;

    line.process (lineLeft, lineRight, wetLeft, wetRight, m);
    flutterStage.process (wetLeft, wetRight, m);
    wearStage.process (wetLeft, wetRight, m);
    cuts.applyFilters (wetLeft, wetRight, m);
    applyPhaser (m);

    // An echo still on its way through the line counts as sound, or the section could fall idle holding it.
    if (lineFed || largestMagnitude (wetBuffer, m) >= silenceThreshold)
        idleCount = 0;
    else
        idleCount = std::min (idleCount + m, idleLimit);

    const float* const dry = fillRamp (dryRamp, dryValues, m);
    const float* const wet = fillRamp (wetRamp, wetValues, m);
    const float* const gain = fillRamp (levelRamp, levelValues, m);
    for (int i = 0; i < m; ++i)
    {
        const float mixedLeft = dry[i] * sendLeft[i] + wet[i] * wetLeft[i];
        const float mixedRight = dry[i] * sendRight[i] + wet[i] * wetRight[i];
        // Switched off, the level leaves the echoes that ring out.
        const float left = fx::guardOutput (mixedLeft + (mixedLeft * gain[i] - mixedLeft) * o[i]);
        // With a gain of 0.5, a mixed value of 0.8 becomes 0.4 when o is 1 and stays 0.8 when o is
        // 0.
        const float right = fx::guardOutput (mixedRight + (mixedRight * gain[i] - mixedRight) * o[i]);
        if (outRight != nullptr)
        {
            outLeft[i] = left;
            outRight[i] = right;
        }
        else
        {
            outLeft[i] = 0.5f * (left + right);
        }
    }
}

// At 0 the phaser stage is not run at all. Otherwise its output is blended in by share: wet 0.8,
// phased 0.4 and phaser 0.25 give 0.7.
void DelayModule::applyPhaser (int numSamples) noexcept
{
    if (phaser <= 0.0f)
        return;
    float* wetLeft = wetBuffer.getWritePointer (0);
    float* wetRight = wetBuffer.getWritePointer (1);
    float* phasedLeft = phaserBuffer.getWritePointer (0);
    float* phasedRight = phaserBuffer.getWritePointer (1);
    phaserStage.process (wetLeft, wetRight, phasedLeft, phasedRight, numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        wetLeft[i] += (phasedLeft[i] - wetLeft[i]) * phaser;
        wetRight[i] += (phasedRight[i] - wetRight[i]) * phaser;
    }
}

// The line, the stages and the resting on and dry ramps are left alone. The other three ramps move
// on by the same number of samples, so a setting changed while idle keeps gliding in time instead
// of starting its glide at the wake-up.
void DelayModule::processIdle (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                               int numSamples) noexcept
{
    wasIdle = true;
    wetRamp.skip (numSamples);
    sendRamp.skip (numSamples);
    levelRamp.skip (numSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        const float left = fx::finiteOrZero (inLeft[i]);
        const float right = fx::finiteOrZero (inRight[i]);
        if (outRight != nullptr)
        {
            outLeft[i] = left;
            outRight[i] = right;
        }
        else
        {
            outLeft[i] = 0.5f * (left + right);
        }
    }
}
} // namespace qel::talvik
