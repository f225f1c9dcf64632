/*
 * Routes each call of the module base to one of five distortion engines, picked by index. Settings
 * are handed to the engines unchanged, whichever one is selected. Audio is first copied from input
 * to output and the chosen engine then works in place on that copy, so the input stays dry for the
 * mix. The gain pair decides how the base weighs dry against wet for each engine.
 */
#include "shared/engines/glitchen/GlitchenModule.h"

#include "shared/engines/dsp/SampleRate.h"

#include <algorithm>

namespace qel::fx
{
void GlitchenModule::setRingModParameters (float frequency, float tweak, float lowPass, float rectify,
                                           float mode) noexcept
{
    ringMod.setKnobs (frequency, tweak, lowPass, rectify, mode);
}

void GlitchenModule::setCrasherParameters (float bits, float rate, float lowPass, float jitter) noexcept
{
    crasher.setKnobs (bits, rate, lowPass, jitter);
}

void GlitchenModule::setRustParameters (float grind, float mode) noexcept
{
    rust.setKnobs (grind, mode);
}

// No scaling or limiting happens here, so the caller multiplies by 0.01 first: a drive knob at 50
// arrives as 0.5, mids at -25 as -0.25.
void GlitchenModule::setDriveParameters (float driveAmount, float mids, float bit, float driveTone) noexcept
{
    drive.setKnobs (driveAmount, mids, bit, driveTone);
}

void GlitchenModule::setCompressorParameters (float sensitivity, float ratio, float attack, float release, float makeup,
                                              float sideChainFilter, float autoMakeup) noexcept
{
    compressor.setKnobs (sensitivity, ratio, attack, release, makeup, sideChainFilter, autoMakeup);
}

// The compressor is mixed linearly, so that at half mix it and the dry path are each at half level.
float GlitchenModule::dryGain (int engine, float mixAmount) const noexcept
{
    return engine == compressorEngine ? 1.0f - mixAmount : MultiEngineModule::dryGain (engine, mixAmount);
}

float GlitchenModule::wetGain (int engine, float mixAmount) const noexcept
{
    return engine == compressorEngine ? mixAmount : MultiEngineModule::wetGain (engine, mixAmount);
}

void GlitchenModule::prepareEngines (double sampleRate, int blockSize)
{
    const double fs = usableSampleRate (sampleRate);
    crasher.prepare (fs);
    ringMod.prepare (fs);
    rust.prepare (fs);
    // Needs the block size as well, because the chain allocates its scratch copy here rather than
    // while processing.
    drive.prepare (fs, blockSize);
    compressor.prepare (fs);
}

void GlitchenModule::processEngine (int engine, const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                                    int numChannels, int numSamples) noexcept
{
    if (numSamples < 1)
        return;

    // A mono input feeds both engine channels.
    float* const left = output.getWritePointer (0);
    // Output must hold two channels even when numChannels is 1, since the engines are handed both
    // pointers.
    float* const right = output.getWritePointer (1);
    const float* const inLeft = input.getReadPointer (0);
    const float* const inRight = input.getReadPointer (numChannels < 2 ? 0 : 1);
    std::copy (inLeft, inLeft + numSamples, left);
    std::copy (inRight, inRight + numSamples, right);
    output.setNotClear();

    switch (engine)
    {
    case ringModEngine:
        ringMod.process (left, right, numSamples);
        break;
    case crasherEngine:
        crasher.process (left, right, numSamples);
        break;
    case rustEngine:
        rust.process (left, right, numSamples);
        break;
    case driveEngine:
        drive.process (left, right, numSamples);
        break;
    case compressorEngine:
        compressor.process (left, right, numSamples);
        break;
    // An unknown index leaves the plain copy of the input in output.
    default:
        break;
    }
}

// Clears the named engine alone; the others keep their state.
void GlitchenModule::resetEngine (int engine) noexcept
{
    switch (engine)
    {
    case ringModEngine:
        ringMod.reset();
        break;
    case crasherEngine:
        crasher.reset();
        break;
    case rustEngine:
        rust.reset();
        break;
    case driveEngine:
        drive.reset();
        break;
    case compressorEngine:
        compressor.reset();
        break;
    default:
        break;
    }
}
} // namespace qel::fx
