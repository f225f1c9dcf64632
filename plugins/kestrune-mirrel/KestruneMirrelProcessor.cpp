/*
 * Runs the Mirrel effect from the host's block to its output. Each block first takes tempo,
 * position and settings, then passes through the pre EQ and is cut into sub-blocks, in which the
 * grain engine, drive, compressor, delay and reverb run in that order, followed by the post EQ
 * where it is needed. Level, limiter, loop capture, recorder and tuner mute then work on the whole
 * block. prepareToPlay must come first, as it sizes the scratch buffers and sets the ramps. The
 * tail length and meter peaks leave the audio code as atomics.
 */
#include "KestruneMirrelProcessor.h"

#include "FactoryPresets.h"
#include "editor/KestruneMirrelWebEditor.h"
#include "layout/MirrelDivisions.h"
#include "layout/MirrelIds.h"
#include "layout/MirrelLayout.h"
#include "layout/MirrelTexts.h"
#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/SampleRate.h"
#include "state/Randomiser.h"

#include <cmath>

namespace qel::mirrel
{
namespace
{
    using namespace fx::raw;

    constexpr double rampSeconds = 0.02;
    // At 48 kHz this is a refresh about every 1.3 ms.
    constexpr int longestRoutedSubBlock = 64; // samples between refreshes of what an LFO route moves
    constexpr int leadFlushesPerSecond = 20;
    // A time constant: without new peaks a meter falls to 1/e, about 37 %, in this time.
    constexpr double meterFallSeconds = 0.12;

    // The output limiter, and the loop recorder's own, which limits what it records alike.
    void setUpLimiter (LookaheadLimiter& limiter, bool enabled)
    {
        limiter.lookaheadMs = 1.5f;
        limiter.holdMs = 30.0f;
        limiter.ceiling = std::pow (10.0f, -0.015f); // -0.3 dB
        limiter.releaseMs = 60.0f;
        limiter.enabled = enabled;
    }

    // The compressor's one setting, in the terms of the compressor's own controls.
    void setUpCompressor (fx::CompressorEngine& compressor)
    {
        constexpr float sensitivityDb = 26.7f, ratioIndex = 4.0f; // 4:1
        constexpr float attackMs = 0.01f, releaseMs = 30.0f, makeupDb = 6.19f;
        constexpr float sideChainFilterOn = 1.0f, autoMakeupOff = 0.0f, sideChainHz = 80.0f;
        compressor.setKnobs (sensitivityDb, ratioIndex, attackMs, releaseMs, makeupDb, sideChainFilterOn,
                             autoMakeupOff);
        compressor.setSideChainFrequency (sideChainHz);
    }

    /** The post EQ still sounds after a switch to Pre until every band has faded out. */
    bool isAudible (const fx::EqSection& eq) noexcept
    {
        // A band counts while any of its wet signal is left, or while it is active with its chosen
        // type already applied. Only when no band meets either test may the section be skipped
        // without cutting off a fade.
        for (const auto& band : eq.bands)
            if (band.wetAmount() > 0.0f || (band.isActive() && band.appliedType() == band.type))
                return true;
        return false;
    }
} // namespace

KestruneMirrelProcessor::KestruneMirrelProcessor()
    : KestruneMirrelProcessor (plugin::makerFolder())
{
}

// The base comes first because it builds the parameter state, which the LFO store, the value
// readers, the routes and the EQ parameters all take in their own construction.
KestruneMirrelProcessor::KestruneMirrelProcessor (juce::File makerFolder)
    : ProcessorBase ({"Kestrune Mirrel", "kestrune-mirrel", plugin::ProcessorKind::audioEffect},
                     createParameterLayout(), mirrelFactoryPresets(), std::move (makerFolder))
    , lfoStore (parameterState(), treeLock())
    , sizeRange (grainSizeRange())
    , rateRange (grainRateRange())
    , delayRange (grainDelayRange())
    , offsetRange (grainOffsetRange())
    , values (parameterState())
    , routed (bindRoutedParameters (parameterState()))
    , eqParameters (parameterState())
{
    presetStore().randomiser = [] (juce::Random& random) { return randomiseParameters (random); };
    // The destructor must remove the listener from these same six parameters, so the two lists
    // have to stay alike.
    for (const char* id : {ids::leftTime, ids::rightTime, ids::delayLink, ids::dry, ids::grains, ids::mixerLink})
        parameterState().addParameterListener (id, this);
    restoreLfoFromState();
    // Gives the host a tail length to read even before the first prepareToPlay.
    updateTail();
    startTimerHz (leadFlushesPerSecond);
    // Loaded last, when the listeners are in place for the parameter changes it makes.
    loadInitPreset();
}

KestruneMirrelProcessor::~KestruneMirrelProcessor()
{
    // The timer stops before anything its callback could use is destroyed. The listeners go next,
    // because the parameter state belongs to the base and outlives this class's members.
    stopTimer();
    for (const char* id : {ids::leftTime, ids::rightTime, ids::delayLink, ids::dry, ids::grains, ids::mixerLink})
        parameterState().removeParameterListener (id, this);
}

juce::AudioProcessorValueTreeState::ParameterLayout KestruneMirrelProcessor::createParameterLayout()
{
    return createMirrelParameterLayout();
}

juce::AudioProcessorEditor* KestruneMirrelProcessor::createEditor()
{
    return new KestruneMirrelWebEditor (*this);
}

juce::String KestruneMirrelProcessor::grainSizeText() const
{
    return mirrel::grainSizeText (read (values.size));
}

//======================================================================================================================
void KestruneMirrelProcessor::prepareToPlay (double hostRate, int maximumExpectedSamplesPerBlock)
{
    const double fs = fx::usableSampleRate (hostRate);
    currentRate = fs;
    // At least 1, since processBlock steps by this length and a step of 0 would never end its
    // loop.
    maximumSubBlock = std::max (1, maximumExpectedSamplesPerBlock);
    const bool on = isOn (values.on);

    // A loop that plays on through a new prepare resumes where it was.
    const bool looping = engine.freezeState() == FreezeState::looping && engine.loopLength() > 0;
    // The phase has to be read before the engine is prepared and reset below; -1 stands for no
    // loop to resume.
    handover.savedLoopPhase.exchange (looping ? engine.loopPhase() : -1);
    engine.prepare (fs);
    engine.reset();
    handover.prepare (engine, fs);

    for (auto* d : {&drive, &sendDrive})
    {
        d->prepare (fs);
        d->reset();
    }
    setUpCompressor (compressor);
    compressor.prepare (fs);

    delay.prepare (fs);
    delay.reset();
    delay.setDrift (0.0f);
    delay.setMode (delayModeOf (values.delayType));
    delaySnapPending = true;

    lfoStore.lfo.sampleRate = fs;
    lfoStore.lfo.resetPhase();

    reverb.prepare (fs);
    reverb.reset();
    // Decay and low cut follow their parameters, while the damping, pre-delay, high cut and size
    // below are given fixed values.
    reverb.setDecay (read (values.decay));
    reverb.setLowCut (read (values.reverbLowCut));
    reverb.setDamping (0.25f);
    reverb.setPredelay (0.0f);
    reverb.setHighCut (20000.0f);
    reverb.setSize (1.0f);

    scratch.prepare (maximumSubBlock);

    // The levels start at their raw percentages and reach the mix curve within the first 20 ms.
    mixer.prepare (fs);
    auto start = mixTargets (on);
    // While the effect is off the dry level starts at full, whatever its knob says.
    start.dry = on ? unitPercent (values.dry) : 1.0f;
    start.grains = unitPercent (values.grains);
    mixer.settle (start);

    // 0.02 s is 960 samples at 48 kHz; the output level and the tuner mute share this ramp length.
    const int ramp = int (std::lround (rampSeconds * fs));
    levelSmoother.reset (ramp);
    // Current and target value are set together, so playback starts at the right level without a
    // ramp.
    levelSmoother.setCurrentAndTargetValue (levelGain());

    setUpLimiter (limiter, on);
    limiter.prepare (fs);
    // The latency is known only once the limiter is prepared with its look-ahead, and the host is
    // told only when it differs from the last one reported.
    if (limiter.latencySamples() != getLatencySamples())
        setLatencySamples (limiter.latencySamples());
    setUpLimiter (recorder.limiter, on);
    recorder.prepareToPlay (fs, levelGain());

    updateHostTempo();

    applyEqParameters (on);
    preEq.prepare (fs);
    postEq.prepare (fs);

    tuner.prepare (fs);
    spectrum.prepare (fs);
    tunerMuteGain.reset (ramp);
    tunerMuteGain.setCurrentAndTargetValue (tunerSilences() ? 0.0f : 1.0f);
    // The tail is worked out from the engine, delay and reverb, so it is refreshed after they have
    // their new settings.
    updateTail();
    // Stored last, when everything above is ready for this rate.
    preparedRate.store (fs);
}

void KestruneMirrelProcessor::releaseResources()
{
    engine.reset();
    // The next block installs the stored loop again.
    handover.lock();
    handover.restorePending.store (true);
    handover.unlock();
    drive.reset();
    sendDrive.reset();
    compressor.reset();
    delay.reset();
    reverb.reset();
    limiter.reset();
    recorder.reset();
}

double KestruneMirrelProcessor::getTailLengthSeconds() const
{
    // Relaxed order is enough, as the number stands alone and no other data is read on the
    // strength of it.
    return tailSeconds.load (std::memory_order_relaxed);
}

void KestruneMirrelProcessor::updateTail() noexcept
{
    // The reverb and the delay count while switched off: switched on again, they ring with these settings.
    const float reverbTail = reverb.getDecay() * 1.2f + 0.1f + reverb.getPredelayMs() * 0.001f;
    // The tails are added up because the stages feed one another and can ring in turn. With a
    // decay of 2 and no pre-delay, the reverb's part is 2 * 1.2 + 0.1 = 2.5 s.
    tailSeconds.store (reverbTail + delay.tailSeconds() + engine.tailSeconds(), std::memory_order_relaxed);
}

//======================================================================================================================
void KestruneMirrelProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Bypass runs the whole chain instead of returning early, so the limiter and the effects'
    // states keep moving with the sound. The flag holds for this one call and makes levelGain
    // answer 1.
    bypassed = true;
    processBlock (buffer, midi);
    bypassed = false;
}

void KestruneMirrelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();

    BlockTiming timing;
    timing.inputs = std::min (buffer.getNumChannels(), getTotalNumInputChannels());
    timing.outputs = std::min (buffer.getNumChannels(), getTotalNumOutputChannels());
    // An output without an input of its own may hold anything on entry: with mono in and stereo
    // out, channel 1 is cleared.
    if (timing.outputs > 0 && numSamples > 0)
        for (int c = std::max (timing.inputs, 0); c < timing.outputs; ++c)
            buffer.clear (c, 0, numSamples);

    // A sample that is not finite reaches the tuner, the EQ and the chain as silence, so none is left stuck by it.
    const int usedInputs = std::min (timing.inputs, 2);
    for (int c = 0; c < usedInputs; ++c)
    {
        float* x = buffer.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
            x[i] = fx::finiteOrZero (x[i]);
    }
    if (usedInputs >= 1)
        tuner.push (buffer.getReadPointer (0), usedInputs > 1 ? buffer.getReadPointer (1) : nullptr, numSamples);

    timing.tempo = updateHostTempo();
    readHostPosition (timing);
    updateTransport (timing);
    pushBlockSettings (timing);

    const int capacity = scratch.capacity();
    // An empty block has still brought in the tempo, position and settings above; from here on
    // there must be samples to render and room to render them in.
    if (capacity < 1 || numSamples < 1 || timing.outputs < 1)
        return;

    timing.post = applyEqParameters (timing.active);
    if (usedInputs >= 1)
    {
        // The pre EQ works in place, so the spectrum taken after it shows its effect. In the post
        // position the spectrum is taken in mixOutputWithPostEq instead.
        preEq.process (buffer.getArrayOfWritePointers(), usedInputs, numSamples);
        if (! timing.post)
            spectrum.captureSpectrum (buffer.getReadPointer (0), usedInputs > 1 ? buffer.getReadPointer (1) : nullptr,
                                      numSamples);
    }

    routesPresent = lfoStore.routes.hasRoutes();
    // If prepared for 512 samples and given 1200, the block runs as 512, 512 and 176. With an LFO
    // route the step falls to 64: eighteen full steps and one of 48.
    int subBlock = std::min (capacity, maximumSubBlock);
    if (routesPresent)
        subBlock = std::min (subBlock, longestRoutedSubBlock);
    timing.postEqRuns = timing.post || isAudible (postEq);

    const bool recorderPauses =
        handover.held && engine.freezeState() == FreezeState::looping && engine.loopLength() > 0;
    // The recorder gets the level gain separately, because it records the wet signal before
    // finishBlock applies the level.
    recorder.startBlock (recorderPauses, levelGain());

    for (int start = 0; start < numSamples; start += subBlock)
        processSubBlock (buffer, timing, start, std::min (subBlock, numSamples - start));

    finishBlock (buffer, timing);
    // The mute comes after finishBlock, so it silences the output without changing what the
    // limiter, the loop capture and the recorder work on.
    applyTunerMute (buffer, timing.outputs);
    updateMeters (timing, numSamples);
    updateTail();
}

void KestruneMirrelProcessor::processSubBlock (juce::AudioBuffer<float>& buffer, BlockTiming& timing, int start,
                                               int length) noexcept
{
    auto s = scratch.subBlock (buffer, timing.inputs, timing.outputs, start, length);
    for (int i = 0; i < length; ++i)
    {
        // The on/off envelope moves one step per sample and is kept in the scratch, so later steps
        // can use the same values without advancing it again. It scales the input of the engine,
        // so switching off fades the feed instead of cutting it.
        const float a = mixer.active.getNextValue();
        s.activeEnvelope[i] = a;
        s.wetLeft[i] = a * s.inLeft[i];
        s.wetRight[i] = a * s.inputRight (i);
    }

    updateGrainTargets (timing, s);
    // Each sub-block gets the beat of its own first sample. At 120 BPM and 48 kHz a beat is 24000
    // samples, so a start of 64 adds about 0.0027 beats.
    timing.grains.beat = timing.beat + start * timing.grains.beatsPerSample;
    engine.process (s.wetLeft, s.wetRight, s.grainSend, length, timing.grains);
    // This drive works on the wet pair alone. The grain send passes through sendDrive further
    // down, after routeSends, so each path keeps its own drive state.
    drive.process (s.wetLeft, s.wetRight, length);
    compressor.process (s.wetLeft, s.wetRight, length, s.grainSend);

    sends::routeSends (s, mixer, timing.peaks);
    sendDrive.process (s.grainSend, nullptr, length);
    processDelayStage (s);
    // The one send feeds both reverb inputs; the stereo result goes to buffers of its own.
    reverb.process (s.grainSend, s.grainSend, s.reverbLeft, s.reverbRight, length);

    if (timing.postEqRuns)
        mixOutputWithPostEq (s, timing);
    else
        mixOutput (s);
}

void KestruneMirrelProcessor::processDelayStage (SubBlock& s) noexcept
{
    delay.process (s.delayInLeft, s.delayInRight, s.delayOutLeft, s.delayOutRight, s.length);
    sends::mixDelay (s, mixer);
}

bool KestruneMirrelProcessor::applyEqParameters (bool enabled) noexcept
{
    // Only the section the position switch names follows the bands; the other one is switched off and fades out.
    const bool post = eqParameters.isPost();
    eqParameters.applyTo (preEq, enabled && ! post);
    eqParameters.applyTo (postEq, enabled && post);
    // The position is returned even while the EQ is disabled, so the spectrum is still taken at
    // the chosen place.
    return post;
}

void KestruneMirrelProcessor::mixOutputWithPostEq (SubBlock& s, const BlockTiming& timing) noexcept
{
    // The wet mix must be complete before the EQ works on it in place; the output and the recorder
    // follow, so both carry the EQ. A section that is only fading out after a switch to Pre is
    // processed too, but leaves the spectrum alone.
    sends::mixWet (s, mixer);
    float* wet[] = {s.wetLeft, s.wetRight};
    postEq.process (wet, 2, s.length);
    if (timing.post)
        spectrum.captureSpectrum (s.wetLeft, s.wetRight, s.length);
    sends::writeOutput (s);
    recorder.record (s.wetLeft, s.wetRight, s.length);
}

void KestruneMirrelProcessor::mixOutput (SubBlock& s) noexcept
{
    sends::mixWet (s, mixer);
    sends::writeOutput (s);
    recorder.record (s.wetLeft, s.wetRight, s.length);
}

//======================================================================================================================
float KestruneMirrelProcessor::levelGain() const noexcept
{
    constexpr float silentBelowDb = -100.0f;
    if (bypassed)
        return 1.0f;
    const float db = read (values.level);
    // -6 dB gives about 0.5; at -100 dB and below the gain is exactly 0, not merely very small.
    return db > silentBelowDb ? std::pow (10.0f, db / 20.0f) : 0.0f;
}

void KestruneMirrelProcessor::finishBlock (juce::AudioBuffer<float>& buffer, BlockTiming& timing) noexcept
{
    const int n = buffer.getNumSamples();
    float* const* out = buffer.getArrayOfWritePointers();
    const int channels = std::min (timing.outputs, 2);

    // The level comes before the limiter, so peaks raised by it still meet the ceiling.
    levelSmoother.setTargetValue (levelGain());
    for (int i = 0; i < n; ++i)
    {
        const float g = levelSmoother.getNextValue();
        for (int c = 0; c < channels; ++c)
            out[c][i] *= g;
    }

    limiter.enabled = timing.active;
    limiter.process (out[0], channels > 1 ? out[1] : out[0], n);

    const double beatsPerSample = timing.grains.beatsPerSample;
    // The engine has already rendered this block, so the capture step gets the beat at the block's
    // end, while the recorder below gets the beat at its start together with the length.
    handover.captureStep (engine, isOn (values.freeze), timing.synced(), timing.beat + n * beatsPerSample,
                          beatsPerSample);
    recorder.finishBlock (engine, n, timing.synced(), timing.beat, timing.grains.stretchBeats, beatsPerSample,
                          limiter.latencySamples());
}

bool KestruneMirrelProcessor::tunerSilences() const noexcept
{
    return tuner.isEnabled() && tunerMute.load (std::memory_order_relaxed);
}

void KestruneMirrelProcessor::applyTunerMute (juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    tunerMuteGain.setTargetValue (tunerSilences() ? 0.0f : 1.0f);
    // Only a gain resting at 1 may be skipped. Resting at 0 it must still be applied to every
    // block, or the sound would come back.
    if (! tunerMuteGain.isSmoothing() && tunerMuteGain.getCurrentValue() >= 1.0f)
        return;
    float* const* out = buffer.getArrayOfWritePointers();
    const int channels = std::min (numChannels, 2);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float g = tunerMuteGain.getNextValue();
        for (int c = 0; c < channels; ++c)
            out[c][i] *= g;
    }
}

void KestruneMirrelProcessor::updateMeters (const BlockTiming& timing, int numSamples) noexcept
{
    // The fall depends on the time passed and not on the block size: 512 samples at 48 kHz give
    // exp(-0.089) = 0.915, the same as two blocks of 256.
    const float fall = float (std::exp (-numSamples / (meterFallSeconds * currentRate)));
    // A higher peak shows at once, a lower one lets the old value fall. The load and store are
    // separate steps, so this relies on a single writing thread.
    grainPeak.store (std::max (timing.peaks.grains, grainPeak.load (std::memory_order_relaxed) * fall),
                     std::memory_order_relaxed);
    dryPeak.store (std::max (timing.peaks.dry, dryPeak.load (std::memory_order_relaxed) * fall),
                   std::memory_order_relaxed);
}
} // namespace qel::mirrel
