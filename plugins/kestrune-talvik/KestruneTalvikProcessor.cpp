/*
 * Runs four effect units in a selectable order between two EQ positions and crossfades the result
 * with a dry copy of the input. A block passes through the parameter pull, meter and tuner, dry
 * copy, input gain, first EQ, units, second EQ, dry mix, tuner mute and sanitiser, in that order.
 * The dry copy is delayed by the latency of the units, so switching off or bypassing stays aligned
 * in time. prepareToPlay must come first, since it sizes the buffers and sets the four smoothers
 * that carry gain, on and mute changes across blocks.
 */
#include "KestruneTalvikProcessor.h"

#include "FactoryPresets.h"
#include "editor/KestruneTalvikWebEditor.h"
#include "layout/TalvikIds.h"
#include "layout/TalvikLayout.h"
#include "shared/engines/dsp/Guards.h"

#include <cmath>

namespace qel::talvik
{
namespace
{
    constexpr double smootherSeconds = 0.02;
    constexpr int leadFlushesPerSecond = 20;

    float gainOf (float decibels) noexcept
    {
        return fx::raw::levelGain (decibels);
    }
} // namespace

KestruneTalvikProcessor::KestruneTalvikProcessor()
    : KestruneTalvikProcessor (plugin::makerFolder())
{
}

// The parameter bindings look their parameters up in parameterState(), which the base has created
// by the time the members are initialised.
KestruneTalvikProcessor::KestruneTalvikProcessor (juce::File makerFolder)
    : ProcessorBase ({"Kestrune Talvik", "talvik", plugin::ProcessorKind::audioEffect}, createParameterLayout(),
                     talvikFactoryPresets(), std::move (makerFolder))
    , eqParameters (parameterState())
    , glitchenBinding (parameterState(), glitchenNaming(), fx::BandMixes::raw)
    , modulationBinding (parameterState(), modulationNaming(), fx::BandMixes::raw)
    , delayBinding (parameterState())
    , reverbBinding (parameterState(), reverbNaming(), fx::BandMixes::raw)
    , globals{fx::bindRawValue (parameterState(), ids::on), fx::bindRawValue (parameterState(), ids::inputGain),
              fx::bindRawValue (parameterState(), ids::outputGain),
              fx::bindRawValue (parameterState(), ids::chainOrder)}
{
    // Randomising a preset never moves the tone tilts or the crossovers.
    auto& pinned = presetStore().pinnedValues;
    pinned.clear();
    for (const auto& naming : {glitchenNaming(), modulationNaming(), reverbNaming()})
        pinned[naming.identifierPrefix + "tone"] = 0.0f;
    glitchenBinding.bandSplits().pinCrossovers (pinned);
    modulationBinding.bandSplits().pinCrossovers (pinned);
    reverbBinding.bandSplits().pinCrossovers (pinned);

    // The destructor removes the same three listeners, so both lists must be kept equal.
    for (const char* id : {ids::delayLeftTime, ids::delayRightTime, ids::delayLink})
        parameterState().addParameterListener (id, this);

    loadTapeNoiseSample();
    startTimerHz (leadFlushesPerSecond);
    // Comes last, so that the listeners are already in place when the preset sets the delay
    // parameters.
    loadInitPreset();
}

// The timer and the listeners go while the object is still whole; a later callback would reach
// members already destroyed.
KestruneTalvikProcessor::~KestruneTalvikProcessor()
{
    stopTimer();
    for (const char* id : {ids::delayLeftTime, ids::delayRightTime, ids::delayLink})
        parameterState().removeParameterListener (id, this);
}

fx::ParameterLayout KestruneTalvikProcessor::createParameterLayout()
{
    return createTalvikParameterLayout();
}

juce::AudioProcessorEditor* KestruneTalvikProcessor::createEditor()
{
    return new KestruneTalvikWebEditor (*this);
}

//======================================================================================================================
void KestruneTalvikProcessor::loadTapeNoiseSample()
{
    // If decoding fails, the tape is handed nothing.
    if (tape_hiss::decodeNoiseRecording (tape_hiss::embeddedWav(), tapeNoise))
        handTapeNoiseSample();
}

// Runs once after decoding and again in each prepareToPlay. An empty recording is skipped, at most
// two channels are passed on, and a recording without a sample rate is taken as 44100 Hz. The
// recording has to be set before the two updates that follow it.
void KestruneTalvikProcessor::handTapeNoiseSample() noexcept
{
    auto& samples = tapeNoise.samples;
    if (samples.getNumSamples() < 1)
        return;
    auto& tape = modulation.tape();
    tape.setNoiseRecording (samples.getArrayOfReadPointers(), std::min (samples.getNumChannels(), 2),
                            samples.getNumSamples(), tapeNoise.sampleRate > 0 ? tapeNoise.sampleRate : 44100.0);
    tape.updateNoiseSample();
    tape.updateSettings();
}

//======================================================================================================================
void KestruneTalvikProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    currentSampleRate = sampleRate;
    // At least 1, so that a host announcing a block of 0 samples still gets usable buffers.
    currentBlockSize = std::max (1, maximumExpectedSamplesPerBlock);
    chain.prepare (sampleRate);
    sanitiser.prepare (sampleRate, currentBlockSize);

    // Pulled before the units are prepared, so they are prepared with the current settings and not
    // with those of an earlier run.
    pullParameters (updateHostTempo());

    eqBefore.prepare (sampleRate);
    eqAfter.prepare (sampleRate);
    delay.cutFloor = 20.0f;
    delay.cutCeiling = 20000.0f;
    glitchen.prepare (sampleRate, currentBlockSize);
    modulation.prepare (sampleRate, currentBlockSize);
    delay.prepare (sampleRate, currentBlockSize);
    reverb.prepare (sampleRate, currentBlockSize);

    // Forgets the transport state of the last run, so the first block is not compared with it.
    playHeadSync.filterWasSynced = false;
    playHeadSync.wasPlaying = false;
    handTapeNoiseSample();

    meter.prepare (sampleRate);
    tuner.prepare (sampleRate);
    spectrum.prepare (sampleRate);

    dryBuffer.setSize (2, currentBlockSize);
    dryBuffer.clear();

    // The ramp length in samples: at 48 kHz, 0.02 s gives 960.
    const int rampSamples = std::max (0, int (std::floor (smootherSeconds * sampleRate)));
    for (auto* smoother : {&inputGain, &outputGain, &onAmount, &tunerMuteGain})
        smoother->reset (rampSamples);
    // Current and target values are set together, so playback starts at the right level instead of
    // ramping towards it.
    inputGain.setCurrentAndTargetValue (gainOf (fx::raw::read (globals.inputGain)));
    outputGain.setCurrentAndTargetValue (gainOf (fx::raw::read (globals.outputGain)));
    onAmount.setCurrentAndTargetValue (fx::raw::isOn (globals.on) ? 1.0f : 0.0f);
    tunerMuteGain.setCurrentAndTargetValue (tunerSilences() ? 0.0f : 1.0f);

    // Only these two units add to the latency. The host is told only of a change, but the dry
    // delay gets its length every time and must equal the reported figure, or the dry and
    // processed signals would comb when mixed.
    const int latency = glitchen.getLatencySamples() + modulation.getLatencySamples();
    if (latency != getLatencySamples())
        setLatencySamples (latency);
    dryDelay.setLength (latency);
    updateTail();
}

void KestruneTalvikProcessor::releaseResources()
{
    dryDelay.clear();
    glitchen.reset();
    modulation.reset();
    delay.reset();
    reverb.reset();
}

double KestruneTalvikProcessor::getTailLengthSeconds() const
{
    // The host may ask from another thread. The value stands alone, so relaxed order is enough.
    return tailSeconds.load (std::memory_order_relaxed);
}

void KestruneTalvikProcessor::updateTail() noexcept
{
    // Whether the units are on or not: a unit switched on again rings with these settings.
    tailSeconds.store (double (delay.tailSeconds()) + reverb.tailSeconds(), std::memory_order_relaxed);
}

//======================================================================================================================
void KestruneTalvikProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Bypass is an ordinary block with the on amount heading for 0: it fades instead of clicking,
    // and the dry signal keeps the reported latency.
    bypassed = true;
    processBlock (buffer, midi);
    bypassed = false;
}

void KestruneTalvikProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int totalChannels = buffer.getNumChannels(), numSamples = buffer.getNumSamples();
    const int ins = std::min (totalChannels, getTotalNumInputChannels());
    const int outs = std::min (totalChannels, getTotalNumOutputChannels());
    if (outs == 0 || numSamples == 0)
        return;

    // Outputs without an input may hold leftovers, so they are cleared first. A mono input is then
    // copied to the other outputs, so the units get the same signal on both sides.
    for (int c = std::max (ins, 0); c < outs; ++c)
        buffer.clear (c, 0, numSamples);
    if (ins == 1)
        for (int c = 1; c < outs; ++c)
            buffer.copyFrom (c, 0, buffer, 0, 0, numSamples);
    // Everything from here on handles at most two channels.
    const int k = std::min (outs, 2);

    // A sample that is not finite reaches nothing but as silence: no filter, meter or unit can be left stuck by it.
    if (! buffer.hasBeenCleared())
        for (int c = 0; c < k; ++c)
        {
            float* x = buffer.getWritePointer (c);
            for (int i = 0; i < numSamples; ++i)
                x[i] = fx::finiteOrZero (x[i]);
        }

    pullParameters (updateHostTempo());

    // Both taps come before the input gain, so they read the level as it arrives. With a mono
    // input the second channel is null, although the buffer now holds a copy there.
    meter.process (buffer.getReadPointer (0), ins > 1 ? buffer.getReadPointer (1) : nullptr, numSamples);
    tuner.push (buffer.getReadPointer (0), ins > 1 ? buffer.getReadPointer (1) : nullptr, numSamples);

    // A block longer than announced enlarges the dry buffer. Its old content need not be kept,
    // because it is filled again right below.
    if (numSamples > dryBuffer.getNumSamples())
        dryBuffer.setSize (2, numSamples, false, false, true);
    for (int c = 0; c < k; ++c)
    {
        if (buffer.hasBeenCleared())
            dryBuffer.clear (c, 0, numSamples);
        else
            dryBuffer.copyFrom (c, 0, buffer, c, 0, numSamples);
    }
    // Runs in every block, even when no dry signal is heard, so that a fade to dry finds an
    // unbroken history in the delay.
    dryDelay.process (dryBuffer, k, numSamples);

    inputGain.setTargetValue (gainOf (fx::raw::read (globals.inputGain)));
    outputGain.setTargetValue (gainOf (fx::raw::read (globals.outputGain)));
    onAmount.setTargetValue (fx::raw::isOn (globals.on) && ! bypassed ? 1.0f : 0.0f);

    // Fetching the write pointers drops the buffer's cleared flag, so the tests of that flag have
    // to stand above this line.
    float* const* channels = buffer.getArrayOfWritePointers();
    if (inputGain.isSmoothing())
        for (int i = 0; i < numSamples; ++i)
        {
            // Taken once per sample and shared by the channels; a call per channel would run a
            // stereo ramp at twice the speed and give the two sides different gains.
            const float g = inputGain.getNextValue();
            for (int c = 0; c < k; ++c)
                channels[c][i] *= g;
        }
    else if (const float g = inputGain.getTargetValue(); g != 1.0f)
        for (int c = 0; c < k; ++c)
            juce::FloatVectorOperations::multiply (channels[c], g, numSamples);

    // The spectrum view shows the signal right after the EQ that is in use.
    const bool post = eqParameters.isPost();
    // Both EQ positions are processed in every block; here isPost only chooses the point at which
    // the spectrum is captured.
    eqBefore.process (channels, k, numSamples);
    if (! post)
        captureSpectrum (buffer, k, numSamples);
    // Comes before the chain, so the modulation unit has this block's transport position when it
    // runs.
    modulationBinding.syncToPlayHead (modulation, playHeadSync, getPlayHead(), hostTempo(), numSamples);
    processChain (buffer, k, numSamples);
    eqAfter.process (channels, k, numSamples);
    if (post)
        captureSpectrum (buffer, k, numSamples);

    readout.modL.store (modulation.filter().modLeft(), std::memory_order_relaxed);
    readout.modR.store (modulation.filter().modRight(), std::memory_order_relaxed);
    readout.semitones.store (modulation.pitch().currentSemitones(), std::memory_order_relaxed);
    readout.phase.store (float (modulation.pitch().wavePhase()), std::memory_order_relaxed);

    // The mute follows the mix so that it silences the dry signal too, and the sanitiser comes
    // last so that it sees exactly what leaves the plugin.
    mixWithDry (buffer, k, numSamples);
    applyTunerMute (buffer, k, numSamples);

    sanitiseOutput (buffer, k, numSamples);
    updateTail();
}

void KestruneTalvikProcessor::sanitiseOutput (juce::AudioBuffer<float>& buffer, int numChannels,
                                              int numSamples) noexcept
{
    // When the sanitiser answers true, both EQs and all four units are reset, so nothing they hold
    // carries over into the next block.
    if (sanitiser.process (buffer, numChannels, numSamples))
        resetUnits();
}

void KestruneTalvikProcessor::captureSpectrum (const juce::AudioBuffer<float>& buffer, int numChannels,
                                               int numSamples) noexcept
{
    spectrum.captureSpectrum (buffer.getReadPointer (0), numChannels > 1 ? buffer.getReadPointer (1) : nullptr,
                              numSamples);
}

void KestruneTalvikProcessor::processChain (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    // The on amount advances only later, in mixWithDry, so this describes the start of the block.
    // The block in which a fade-out ends still counts as fading, and its processed signal is still
    // needed.
    const bool offAndFaded = onAmount.getCurrentValue() == 0.0f && ! onAmount.isSmoothing();
    const int wanted = fx::raw::choiceIndex (globals.chainOrder, chainOrderCount - 1);
    chain.process (buffer, numChannels, numSamples, wanted, offAndFaded,
                   [this] (int unit, juce::AudioBuffer<float>& view, int channels, int samples)
                   { runUnit (unit, view, channels, samples); });
}

// Called back by the chain for each unit it wants to run, with the view to process in place. An
// unknown index leaves the view unchanged.
void KestruneTalvikProcessor::runUnit (int unit, juce::AudioBuffer<float>& view, int numChannels,
                                       int numSamples) noexcept
{
    switch (unit)
    {
    case glitchenUnit:
        glitchen.process (view, numChannels, numSamples);
        break;
    case modulationUnit:
        modulation.process (view, numChannels, numSamples);
        break;
    case delayUnit:
        delay.process (view, numChannels, numChannels, numSamples);
        break;
    case reverbUnit:
        reverb.process (view, numChannels, numSamples);
        break;
    default:
        break;
    }
}

void KestruneTalvikProcessor::mixWithDry (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    // The output gain acts on the processed path only; switched off, the output is the aligned dry signal.
    float* const* channels = buffer.getArrayOfWritePointers();
    const float* const* dry = dryBuffer.getArrayOfReadPointers();
    const auto mixSample = [] (float wet, float aligned, float og, float on) noexcept
    {
        // With on at 0.25, an output gain of 0.5, wet 0.8 and dry 0.4 this gives 0.75 * 0.4 + 0.5
        // * 0.8 * 0.25 = 0.4. The check below matters even with on at 0, because 0 times a
        // non-finite wet sample is NaN.
        const float y = (1.0f - on) * aligned + og * wet * on;
        return std::isfinite (y) ? y : 0.0f;
    };
    if (! outputGain.isSmoothing() && ! onAmount.isSmoothing())
    {
        const float og = outputGain.getTargetValue(), on = onAmount.getTargetValue();
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                channels[c][i] = mixSample (channels[c][i], dry[c][i], og, on);
        return;
    }
    // If either value is moving, both are read per sample; the settled one just repeats its
    // target.
    for (int i = 0; i < numSamples; ++i)
    {
        const float og = outputGain.getNextValue();
        const float on = onAmount.getNextValue();
        for (int c = 0; c < numChannels; ++c)
            channels[c][i] = mixSample (channels[c][i], dry[c][i], og, on);
    }
}

bool KestruneTalvikProcessor::tunerSilences() const noexcept
{
    return tuner.isEnabled() && tunerMute.load (std::memory_order_relaxed);
}

void KestruneTalvikProcessor::applyTunerMute (juce::AudioBuffer<float>& buffer, int numChannels,
                                              int numSamples) noexcept
{
    tunerMuteGain.setTargetValue (tunerSilences() ? 0.0f : 1.0f);
    // Leaves early only when fully open. Once settled at 0 the loop must go on, since it is what
    // keeps the output silent.
    if (! tunerMuteGain.isSmoothing() && tunerMuteGain.getTargetValue() >= 1.0f)
        return;
    float* const* channels = buffer.getArrayOfWritePointers();
    for (int i = 0; i < numSamples; ++i)
    {
        const float g = tunerMuteGain.getNextValue();
        for (int c = 0; c < numChannels; ++c)
            channels[c][i] *= g;
    }
}

// The dry delay is left out on purpose of alignment: its history continues, so the dry signal has
// no gap.
void KestruneTalvikProcessor::resetUnits() noexcept
{
    eqBefore.reset();
    eqAfter.reset();
    glitchen.reset();
    modulation.reset();
    delay.reset();
    reverb.reset();
}
} // namespace qel::talvik
