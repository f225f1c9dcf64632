/*
 * Cuts each call into sub-blocks and sends each one through a fixed chain: input copy, band split,
 * engines, latency alignment, engine crossfade, tone tilt and final mix. The undelayed input feeds
 * the splitter and the engines before it is delayed in place to become the dry signal, so the
 * order of those steps matters. Once the unit has faded out, a cheaper path outputs only the
 * delayed input and marks the engines for a reset, which the next active call carries out. prepare
 * must run first, as it sizes the buffers and fixes the latency that both paths share.
 */
#include "shared/engines/module/MultiEngineModule.h"

#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/SampleRate.h"

#include <algorithm>
#include <cmath>

namespace qel::fx
{
namespace
{
    constexpr float halfPi = 1.5707964f;
    // At 48 kHz this is 1920 samples.
    constexpr double engineFadeSeconds = 0.04;
    constexpr double controlRampSeconds = 0.02;
    constexpr double switchOnHoldSeconds = 0.03; // dry time after the reset that switching on causes
    constexpr float bandAmountSnap = 0.0001f;    // amounts this close to 0 or 1 count as 0 or 1

    // Lets a control that stops just short of an end still reach it: 0.99995 becomes 1, so the
    // band mixer can fall back to its cheap unsplit state, and 0.00005 becomes 0.
    float snapBandAmount (float amount) noexcept
    {
        // The negated comparison also sends NaN to 0, since every comparison with NaN is false.
        if (! (amount > bandAmountSnap))
            return 0.0f;
        return amount >= 1.0f - bandAmountSnap ? 1.0f : amount;
    }
} // namespace

//==============================================================================
float MultiEngineModule::dryGain (int, float mixAmount) const noexcept
{
    // At a mix of 0.5 both gains are about 0.707, so their squares sum to 1. The engine index is
    // ignored here; an override can use it to give engines different laws.
    return std::cos (mixAmount * halfPi);
}

float MultiEngineModule::wetGain (int, float mixAmount) const noexcept
{
    return std::sin (mixAmount * halfPi);
}

//==============================================================================
void MultiEngineModule::prepare (double newSampleRate, int newBlockSize)
{
    unitSampleRate = usableSampleRate (newSampleRate);
    // At least one sample, so that the sub-block loops advance and an empty work buffer can only
    // mean that prepare has not run.
    subBlockSize = std::max (1, newBlockSize);
    for (auto* work : {&workBuffers.input, &workBuffers.current, &workBuffers.previous, &workBuffers.scratch})
    {
        work->setSize (2, subBlockSize);
        work->clear();
    }

    // 960 steps at 48 kHz. The ramp length is set before the values below, which then start on
    // their targets, so the first block does not ramp up from 0.
    const auto ramp = (int)std::floor (controlRampSeconds * unitSampleRate);
    for (auto* smoother : {&controlSmoothers.dry, &controlSmoothers.wet, &controlSmoothers.level,
                           &controlSmoothers.onAmount, &controlSmoothers.tone})
        smoother->reset (ramp);
    const auto wetLaw = usesDryWetMix (engineSelection.current);
    controlSmoothers.dry.setCurrentAndTargetValue (wetLaw ? dryGain (engineSelection.current, mix) : 0.0f);
    controlSmoothers.wet.setCurrentAndTargetValue (wetLaw ? wetGain (engineSelection.current, mix) : 1.0f);
    controlSmoothers.level.setCurrentAndTargetValue (level);
    controlSmoothers.onAmount.setCurrentAndTargetValue (on ? 1.0f : 0.0f);
    controlSmoothers.tone.setCurrentAndTargetValue (tone);

    toneTilt.prepare (unitSampleRate);
    toneTilt.setTone (tone);

    engineSelection.fadeRemaining = 0;
    engineSelection.previous = -1;
    resetPending = false;
    switchOnHold = 0;
    bandHold = 0;

    // Comes before the latency queries below, so an engine may work out its latency while it is
    // being prepared.
    prepareEngines (unitSampleRate, subBlockSize);

    const auto engines = std::max (0, numEngines());
    alignment.latency = 0;
    // Engines that are faster than the slowest one get the difference as extra delay. With
    // latencies of 0, 64 and 256 samples the unit's latency is 256 and the engine delays are 256,
    // 192 and 0.
    for (int engine = 0; engine < engines; ++engine)
        alignment.latency = std::max (alignment.latency, latencySamples (engine));

    alignment.dry.setLength (alignment.latency);
    bandMixer.prepare (unitSampleRate, subBlockSize);
    alignment.inBand.setLength (alignment.latency);
    alignment.outOfBand.setLength (alignment.latency);

    alignment.engines.resize ((size_t)engines);
    for (int engine = 0; engine < engines; ++engine)
    {
        auto& delay = alignment.engines[(size_t)engine];
        delay.setLength (std::max (0, alignment.latency - latencySamples (engine)));
        // Needed for a length of 0, where setLength returns before it rewinds the write position
        // that an earlier prepare may have left.
        delay.clear();
    }
}

// The control smoothers and resetPending are left alone, so a ramp in progress carries on from
// where it is.
void MultiEngineModule::reset() noexcept
{
    for (int engine = 0; engine < numEngines(); ++engine)
        resetEngine (engine);
    alignment.dry.clear();
    clearEngineAndBandDelays();
    bandMixer.reset();
    bandHold = 0;
    toneTilt.reset();
    engineSelection.fadeRemaining = 0;
    switchOnHold = 0;
    engineSelection.previous = -1;
}

void MultiEngineModule::setEngine (int engine) noexcept
{
    if (engine < 0 || engine >= numEngines() || engine == engineSelection.current)
        return;

    // An engine dropped from a running fade is not run again before it is selected, so it must not keep its tail.
    const auto dropped = engineSelection.fadeRemaining > 0 ? engineSelection.previous : -1;
    // If A is fading out to B and C is selected, A is dropped and reset, and B becomes the one
    // fading out. If A is selected again instead, it keeps its state, because it goes on sounding.
    if (dropped >= 0 && dropped != engine && ! processInactiveEngines())
        resetIdleEngine (dropped);

    engineSelection.previous = engineSelection.current;
    engineSelection.current = engine;
    engineSelection.fadeRemaining = (int)(engineFadeSeconds * unitSampleRate);
}

void MultiEngineModule::setBandMix (float lowAmount, float midAmount, float highAmount, float splitLowHz,
                                    float splitHighHz) noexcept
{
    bandMixer.setTargets (snapBandAmount (lowAmount), snapBandAmount (midAmount), snapBandAmount (highAmount),
                          splitLowHz, splitHighHz);
}

//==============================================================================
void MultiEngineModule::process (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    const auto channels = std::min ({numChannels, 2, buffer.getNumChannels()});
    const auto samples = std::min (numSamples, buffer.getNumSamples());
    // Empty work buffers mean that prepare has not run; the buffer is then left as it is.
    if (channels < 1 || samples < 1 || workBuffers.input.getNumSamples() == 0)
        return;

    const auto wetLaw = usesDryWetMix (engineSelection.current);

    // Switching off first ramps onAmount down through the normal path, and only a later call gets
    // here. The exact comparison with 0 holds because a finished ramp lands on its target value.
    if (! on && controlSmoothers.onAmount.getCurrentValue() == 0.0f && ! controlSmoothers.onAmount.isSmoothing())
    {
        processBypass (buffer, channels, samples, wetLaw);
        return;
    }

    if (resetPending)
        resetAfterSwitchOn();

    setControlTargets (wetLaw);
    // The hold is tested before it is reduced, so it ends on a call boundary. At 48 kHz it is 1440
    // samples: with calls of 512, three calls stay dry and the fourth starts the ramp to 1.
    controlSmoothers.onAmount.setTargetValue (on && switchOnHold <= 0 ? 1.0f : 0.0f);
    switchOnHold = std::max (0, switchOnHold - samples);

    for (int offset = 0; offset < samples; offset += subBlockSize)
        processSubBlock (buffer, channels, offset, std::min (subBlockSize, samples - offset));
}

void MultiEngineModule::processSubBlock (juce::AudioBuffer<float>& buffer, int channels, int offset,
                                         int samples) noexcept
{
    // Everything below works from this copy, since the output is written over the same buffer.
    copyInput (buffer, channels, offset, samples);

    const auto banded = bandMixer.process (workBuffers.input.getArrayOfReadPointers(), channels, samples, on);
    // When banding stops, the band delays still hold this many split samples. With a latency of
    // 256 and sub-blocks of 128, the band path stays in use for two more sub-blocks.
    if (banded)
        bandHold = alignment.latency;
    const auto bandPathInUse = banded || bandHold > 0;

    auto& inBand = bandMixer.getInBand();
    auto& outOfBand = bandMixer.getOutOfBand();
    if (! banded && alignment.latency > 0)
    {
        // Keep the band delays running on the plain input, so that they drain what they still hold.
        for (int channel = 0; channel < channels; ++channel)
        {
            inBand.copyFrom (channel, 0, workBuffers.input, channel, 0, samples);
            outOfBand.clear (channel, 0, samples);
        }
    }

    // Must come before the delays below: they work in place, and an engine fed a delayed signal
    // would have its own latency added on top.
    runEngines (banded ? inBand : workBuffers.input, channels, samples);

    // From here on workBuffers.input holds the input delayed by the unit's latency, which
    // mixOutput uses as the dry signal.
    alignment.dry.process (workBuffers.input, channels, samples);
    if (banded || alignment.latency > 0)
    {
        alignment.inBand.process (inBand, channels, samples);
        alignment.outOfBand.process (outOfBand, channels, samples);
    }

    crossfadeEngines (channels, samples);
    // After the crossfade, so that one filter serves both engines, and before the mix, so that the
    // dry signal keeps its tone.
    toneTilt.process (workBuffers.current, channels, samples, controlSmoothers.tone);

    mixOutput (buffer, channels, offset, samples, bandPathInUse);

    // Counted down only after the mix, so that the sub-block in which the last split samples drain
    // still uses the band path.
    if (! banded)
        bandHold = std::max (0, bandHold - samples);
}

void MultiEngineModule::mixOutput (juce::AudioBuffer<float>& buffer, int channels, int offset, int samples,
                                   bool bandPathInUse) noexcept
{
    auto& c = controlSmoothers;
    // With no ramp running, the gains are read once per channel instead of once per sample.
    const auto steady =
        ! (c.dry.isSmoothing() || c.wet.isSmoothing() || c.level.isSmoothing() || c.onAmount.isSmoothing());

    // With the band path in use, the part that bypassed the engine is neither mixed nor levelled.
    const auto mixSample = [bandPathInUse] (float x, float engine, float inBand, float outOfBand, float dry, float wet,
                                            float gain, float onAmount) noexcept
    {
        // While the band delays drain plain input, inBand equals x and outOfBand is 0, so both
        // forms give the same result and changing over makes no step.
        const auto unit =
            bandPathInUse ? gain * (dry * inBand + wet * engine) + outOfBand : gain * (wet * engine + dry * x);
        // An onAmount of 0 gives the delayed input x and 1 gives the full unit output, with a
        // linear blend between them.
        return guardOutput ((unit - x) * onAmount + x);
    };

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto* x = workBuffers.input.getReadPointer (channel);
        const auto* engine = workBuffers.current.getReadPointer (channel);
        const auto* inBand = bandMixer.getInBand().getReadPointer (channel);
        const auto* outOfBand = bandMixer.getOutOfBand().getReadPointer (channel);
        auto* y = buffer.getWritePointer (channel, offset);

        if (steady)
        {
            const auto dry = c.dry.getCurrentValue(), wet = c.wet.getCurrentValue();
            const auto gain = c.level.getCurrentValue(), onAmount = c.onAmount.getCurrentValue();
            for (int i = 0; i < samples; ++i)
                y[i] = mixSample (x[i], engine[i], inBand[i], outOfBand[i], dry, wet, gain, onAmount);
        }
        else
        {
            // Every channel reads the same run of smoothed values.
            auto dry = c.dry, wet = c.wet, gain = c.level, onAmount = c.onAmount;
            for (int i = 0; i < samples; ++i)
                y[i] = mixSample (x[i], engine[i], inBand[i], outOfBand[i], dry.getNextValue(), wet.getNextValue(),
                                  gain.getNextValue(), onAmount.getNextValue());
            // Stored back once, after the last channel, so the ramps advance by one sub-block and
            // not once per channel. The tone smoother is passed through unchanged, since it is not
            // advanced here.
            if (channel == channels - 1)
                c = {dry, wet, gain, onAmount, c.tone};
        }
    }
}

void MultiEngineModule::copyInput (const juce::AudioBuffer<float>& buffer, int channels, int offset,
                                   int samples) noexcept
{
    for (int channel = 0; channel < channels; ++channel)
    {
        auto* copy = workBuffers.input.getWritePointer (channel);
        // The buffer's cleared flag already says that it is silent, so its samples need not be
        // read.
        if (buffer.hasBeenCleared())
        {
            std::fill (copy, copy + samples, 0.0f);
            continue;
        }

        const auto* source = buffer.getReadPointer (channel, offset);
        for (int i = 0; i < samples; ++i)
            copy[i] = finiteOrZero (source[i]);
    }
}

// Inactive engines share one scratch buffer, each overwriting the last, because only their
// internal state matters. Looping over the delays rather than numEngines() means that each engine
// run has a delay to go with it.
void MultiEngineModule::runEngines (const juce::AudioBuffer<float>& engineInput, int channels, int samples) noexcept
{
    const auto runInactive = processInactiveEngines();
    const auto fading = engineSelection.fadeRemaining > 0;

    for (int engine = 0; engine < (int)alignment.engines.size(); ++engine)
    {
        auto* output = engine == engineSelection.current                ? &workBuffers.current
                       : (engine == engineSelection.previous && fading) ? &workBuffers.previous
                       : runInactive                                    ? &workBuffers.scratch
                                                                        : nullptr;
        if (output == nullptr)
            continue;

        processEngine (engine, engineInput, *output, channels, samples);
        // Scratch output goes through its delay too, so that an engine selected later comes in
        // with a ring full of its recent output.
        alignment.engines[(size_t)engine].process (*output, channels, samples);
    }
}

void MultiEngineModule::crossfadeEngines (int channels, int samples) noexcept
{
    if (engineSelection.fadeRemaining <= 0 || engineSelection.previous < 0)
        return;

    const auto fadeLength = engineFadeSeconds * unitSampleRate;
    for (int i = 0; i < samples; ++i)
    {
        // At 48 kHz the fade starts with 1920 samples remaining and a progress of 0; with 960
        // remaining it is 0.5 and both gains are about 0.707. The clamp covers samples past the
        // end of the fade when it finishes inside a sub-block.
        const auto progress = std::clamp (1.0 - (engineSelection.fadeRemaining - i) / fadeLength, 0.0, 1.0);
        const auto angle = static_cast<float> (progress) * halfPi;
        const auto fadingOut = std::cos (angle);
        const auto fadingIn = std::sin (angle);
        for (int channel = 0; channel < channels; ++channel)
        {
            auto* current = workBuffers.current.getWritePointer (channel);
            current[i] = fadingOut * workBuffers.previous.getReadPointer (channel)[i] + fadingIn * current[i];
        }
    }

    engineSelection.fadeRemaining -= samples;
    if (engineSelection.fadeRemaining <= 0)
    {
        // The reset needs the index, so it comes before previous is set to -1. Engines that keep
        // running while inactive keep their state instead.
        if (! processInactiveEngines())
            resetIdleEngine (engineSelection.previous);
        engineSelection.previous = -1;
        engineSelection.fadeRemaining = 0;
    }
}

//==============================================================================
void MultiEngineModule::processBypass (juce::AudioBuffer<float>& buffer, int channels, int samples,
                                       bool wetLaw) noexcept
{
    // The engines do not run on this path, so their state grows stale until the reset. An engine
    // change made while the unit is off takes effect without a crossfade.
    resetPending = true;
    engineSelection.previous = -1;
    engineSelection.fadeRemaining = 0;

    setControlTargets (wetLaw);
    // Moves the ramps on by the length of the call, so that changes made while the unit is off do
    // not wait until it is switched on. onAmount is left out because it already rests at 0.
    for (auto* smoother :
         {&controlSmoothers.dry, &controlSmoothers.wet, &controlSmoothers.level, &controlSmoothers.tone})
        smoother->skip (samples);

    for (int offset = 0; offset < samples; offset += subBlockSize)
    {
        const auto length = std::min (subBlockSize, samples - offset);
        copyInput (buffer, channels, offset, length);
        // The dry delay keeps running, so the unit's latency is the same on and off and the ring
        // is already filled when the unit is switched on.
        alignment.dry.process (workBuffers.input, channels, length);
        for (int channel = 0; channel < channels; ++channel)
        {
            const auto* delayed = workBuffers.input.getReadPointer (channel);
            auto* out = buffer.getWritePointer (channel, offset);
            for (int i = 0; i < length; ++i)
                out[i] = guardOutput (delayed[i]);
        }
    }
}

// An engine that ignores the mix gets fixed gains of 0 dry and 1 wet. onAmount is not set here
// because its target also depends on the hold after switching on.
void MultiEngineModule::setControlTargets (bool wetLaw) noexcept
{
    controlSmoothers.dry.setTargetValue (wetLaw ? dryGain (engineSelection.current, mix) : 0.0f);
    controlSmoothers.wet.setTargetValue (wetLaw ? wetGain (engineSelection.current, mix) : 1.0f);
    controlSmoothers.level.setTargetValue (level);
    controlSmoothers.tone.setTargetValue (tone);
}

// The dry delay is deliberately not cleared: it is what is being heard, and emptying it would
// cause a gap as long as the latency.
void MultiEngineModule::resetAfterSwitchOn() noexcept
{
    resetPending = false;
    for (int engine = 0; engine < numEngines(); ++engine)
        resetEngine (engine);
    clearEngineAndBandDelays();
    bandMixer.reset();
    bandHold = 0;
    toneTilt.reset();
    // During the hold the engines already run and fill their delays, while the output stays dry.
    switchOnHold = (int)(switchOnHoldSeconds * unitSampleRate);
}

// The engine's delay is cleared with it, or the old output left in the ring would be heard when
// the engine is next selected.
void MultiEngineModule::resetIdleEngine (int engine) noexcept
{
    resetEngine (engine);
    if (engine < (int)alignment.engines.size())
        alignment.engines[(size_t)engine].clear();
}

// Leaves out the dry delay, which reset clears itself and switching on must keep.
void MultiEngineModule::clearEngineAndBandDelays() noexcept
{
    for (auto& delay : alignment.engines)
        delay.clear();
    alignment.inBand.clear();
    alignment.outOfBand.clear();
}
} // namespace qel::fx
