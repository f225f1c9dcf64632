// What the processor takes from the host and the parameters once per block and once per sub-block.

#include "KestruneMirrelProcessor.h"
#include "layout/MirrelDivisions.h"

#include <cmath>

namespace qel::mirrel
{
namespace
{
    using namespace fx::raw;

    // The tempo limits keep later divisions by the tempo bounded: a host that reports 0 BPM is
    // taken as 20, one that reports 999 as 300.
    constexpr double defaultTempo = 120.0, slowestTempo = 20.0, fastestTempo = 300.0;
    constexpr float shortestLfoPeriodSeconds = 0.0001f;
    // Floor for a division's length before its reciprocal is taken, so a length of zero gives
    // 10000 per beat instead of infinity.
    constexpr double shortestDivisionBeats = 0.0001;
    // At 120 BPM this is about 7.8 ms, or 375 samples at 48 kHz.
    constexpr double loopDriftBeats = 1.0 / 64.0; // a host position further off than this re-aligns the loop

    float clampUnit (float x) noexcept
    {
        // std::clamp hands a NaN back unchanged because its comparisons are false, so NaN is
        // turned into 0 first. Infinities are caught by the clamp.
        return std::isnan (x) ? 0.0f : std::clamp (x, 0.0f, 1.0f);
    }

    /** The gain of the grain feedback: -41.5 dB at the bottom of the travel rising to unity, faded in over the
        first 5 % and never above 0.92. */
    float feedbackGain (float amount) noexcept
    {
        // At 0.5 the curve gives -20.75 dB, a gain of about 0.092. At 0.025 the fade-in is only
        // half open, and from about 0.983 upwards the cap takes over.
        constexpr float bottomDb = -41.5f, fadeInSpan = 20.0f, most = 0.92f;
        if (amount <= 0.0f)
            return 0.0f;
        return std::min (std::pow (10.0f, (1.0f - amount) * bottomDb / 20.0f) * std::min (fadeInSpan * amount, 1.0f),
                         most);
    }

    /** How many samples the grain bus holds each value: the bit-crush rate falls from the sample rate at 0 to
        1500 Hz at 1. */
    int holdFactor (float amount, double engineRate) noexcept
    {
        // At 48 kHz an amount of 0 gives t = 1 and a hold of 1 sample, 0.5 a rate of about 9.5 kHz
        // and a hold of 5, and 1 a rate of 1500 Hz and a hold of 32. The min keeps t at 1 or below
        // even for an engine rate under 1500 Hz, and the fallback rate avoids dividing by zero.
        constexpr double lowestRateHz = 1500.0;
        const double r = engineRate > 0.0 ? engineRate : 48000.0;
        const double t = std::pow (std::min (r, lowestRateHz) / r, std::pow (double (amount), 1.1));
        return std::max (1, int (std::lround (r / std::max (t * r, 1.0))));
    }
} // namespace

double KestruneMirrelProcessor::updateHostTempo() noexcept
{
    // Without a usable host tempo the block runs at 120 BPM; no earlier tempo is kept.
    double tempo = defaultTempo;
    // The playhead, the position and the tempo can each be absent, and a tempo that is not finite
    // counts as absent. JUCE's playhead is valid only during the processBlock call, so this
    // belongs on the audio thread.
    if (auto* host = getPlayHead())
        if (const auto position = host->getPosition())
            if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm))
                tempo = std::clamp (*bpm, slowestTempo, fastestTempo);
    // Published for currentTempo(), which other threads read without a lock.
    tempoInUse.exchange (tempo);
    return tempo;
}

// Writes just the fields the host reports; the others keep the values the timing arrived with.
// Playing is taken even when the host gives no beat position, so playing does not imply
// hasPosition.
void KestruneMirrelProcessor::readHostPosition (BlockTiming& timing) const noexcept
{
    auto* host = getPlayHead();
    if (host == nullptr)
        return;
    const auto position = host->getPosition();
    if (! position.hasValue())
        return;
    if (const auto ppq = position->getPpqPosition(); ppq.hasValue() && std::isfinite (*ppq))
    {
        timing.hasPosition = true;
        timing.beat = *ppq;
    }
    if (const auto bar = position->getPpqPositionOfLastBarStart(); bar.hasValue() && std::isfinite (*bar))
        timing.barStart = *bar;
    // Beats are quarter notes whatever the signature: 6/8 gives 4 * 6 / 8 = 3 beats per bar, 7/8
    // gives 3.5. A zero numerator or denominator is ignored.
    if (const auto signature = position->getTimeSignature();
        signature.hasValue() && signature->numerator > 0 && signature->denominator > 0)
        timing.beatsPerBar = 4.0 * signature->numerator / signature->denominator;
    timing.playing = position->getIsPlaying();
}

// Needs the tempo and the host position already in the timing, and fills in the beatsPerSample
// that alignLoop() and updateGrainTargets() read later.
void KestruneMirrelProcessor::updateTransport (BlockTiming& timing) noexcept
{
    // 120 BPM at 48 kHz gives 1/24000 beat per sample.
    const double beatsPerSample = timing.tempo / (currentRate * 60.0);

    auto& grains = timing.grains;
    grains.synced = timing.synced();
    grains.playing = timing.playing;
    // Block-level value from the unmodulated density; updateGrainTargets() replaces it per
    // sub-block with the modulated one.
    grains.grainsPerBeat =
        1.0 / std::max (double (rateRange.divisionBeats (read (values.density))), shortestDivisionBeats);
    grains.beatsPerSample = beatsPerSample;
    grains.tempoValid = true;
    grains.barStart = timing.barStart;
    grains.beatsPerBar = timing.beatsPerBar;
    grains.stretchBeats = stretchLengthBeats (read (values.stretchLength), timing.beatsPerBar);

    const float rate = read (values.lfoRate);
    const float syncBeats = lfoSyncBeats (rate);
    auto& lfo = timing.lfo;
    float period = 0.0f;
    if (isOn (values.lfoSync))
    {
        // One beat at 120 BPM makes a period of 0.5 s.
        period = float (syncBeats * 60.0 / std::max (timing.tempo, 1.0));
        // Takes over the grains' sync state, so it has to follow the assignment to grains.synced
        // above. The free-running branch leaves lfo.synced as it came.
        lfo.synced = grains.synced;
    }
    else
        period = lfoPeriodMs (rate) * 0.001f;
    lfoStore.lfo.period = std::max (period, shortestLfoPeriodSeconds);
    lfo.playing = timing.playing;
    lfo.beat = timing.beat;
    lfo.cyclesPerBeat = 1.0 / std::max (double (syncBeats), shortestDivisionBeats);
    lfo.beatsPerSample = beatsPerSample;
}

void KestruneMirrelProcessor::pushBlockSettings (BlockTiming& timing) noexcept
{
    constexpr float readDelayMs = 300.0f;
    engine.readDelayMs = readDelayMs;
    engine.updateReadDelay();
    engine.setScale (int (std::lround (read (values.scale))), int (std::lround (read (values.root))));
    engine.setFreeze (isOn (values.freeze));
    restoreFrozenLoop();

    timing.idle = ! isOn (values.on) || bypassed;
    timing.active = ! timing.idle;
    // With loop sync on, a stopped host holds the loop, but only if it reports a position; a host
    // without one does not hold it.
    const bool held = timing.idle || (isOn (values.loopSync) && timing.hasPosition && ! timing.playing);
    // Compares against the previous block's held state, so it must run before that is overwritten.
    // A release while the host plays asks alignLoop() below to put the loop back on the beat.
    if (handover.held && ! held && timing.playing)
        handover.realign = true;
    handover.held = held;
    engine.loopHold = held;
    loopWaiting.store (held && engine.freezeState() != FreezeState::idle, std::memory_order_relaxed);
    alignLoop (timing);

    pushDelaySettings (timing.tempo);
    reverb.setDecay (read (values.decay));
    reverb.setLowCut (read (values.reverbLowCut));
    mixer.setTargets (mixTargets (timing.active));
}

// Hands a saved loop to the engine on the audio thread. tryLock() does not wait; on failure
// restorePending stays set and the next block tries again.
void KestruneMirrelProcessor::restoreFrozenLoop() noexcept
{
    // The state's thread holds the lock while it replaces the snapshot: then the loop waits for a later block.
    if (! handover.restorePending.load() || ! handover.tryLock())
        return;
    if (isOn (values.freeze) && handover.snapshotValid && engine.applyFreezeLoop (handover.snapshot))
    {
        handover.appliedGeneration = engine.captureGeneration();
        handover.applied = true;
        // A saved phase of 0 or more resumes the loop exactly there. A negative one means none was
        // saved, so the position is worked out from the host's beat instead.
        const int savedPhase = handover.savedLoopPhase.load();
        if (savedPhase >= 0)
            engine.setLoopPhase (savedPhase);
        handover.realign = savedPhase < 0;
    }
    // A request gets one attempt: it is cleared even if freeze is off, the snapshot is invalid or
    // the engine refuses it. Clearing before the unlock means it cannot land after a replacement
    // made under the lock.
    handover.savedLoopPhase.exchange (-1);
    handover.restorePending.store (false);
    handover.unlock();
}

void KestruneMirrelProcessor::alignLoop (BlockTiming& timing) noexcept
{
    const double b = timing.grains.beatsPerSample;
    // A length of 0 stands for "no loop playing" and makes running false.
    const int w = engine.freezeState() == FreezeState::looping ? engine.loopLength() : 0;
    const bool running = timing.synced() && w > 0;
    // A negative expected beat means there is nothing to compare with, so no drift is detected.
    if (running && handover.expectedBeat >= 0.0 && std::abs (handover.expectedBeat - timing.beat) > loopDriftBeats)
        handover.realign = true;
    // A realign request stays pending while the loop is not running or the beat does not advance,
    // and is served in a later block.
    if (! handover.realign || ! running || b <= 0.0)
        return;

    handover.realign = false;
    // A negative anchor means the loop has no known starting beat; the request is then dropped and
    // the loop keeps its phase.
    const double anchor = handover.anchorBeat.load();
    if (anchor < 0.0)
        return;
    // With 1/24000 beat per sample, a 48000-sample loop spans 2 beats. Anchored at beat 1, beat
    // 5.5 is 4.5 beats on, which leaves 0.5 beat or sample 12000. At beat 0.5 fmod yields -0.5,
    // and adding the span gives 1.5 beats or sample 36000.
    const double span = w * b;
    double phase = std::fmod (timing.beat - anchor, span);
    if (phase < 0.0)
        phase += span;
    engine.setLoopPhase (int (std::lround (phase / b)));
}

void KestruneMirrelProcessor::pushDelaySettings (double tempo) noexcept
{
    float left = read (values.leftTime), right = read (values.rightTime);
    // Linked sides share the normalised value of the leading side, before it is converted to a
    // time.
    if (read (values.delayLink) >= 0.5f)
        left = right = leadingDelaySide() == 1 ? right : left;
    const bool synced = isOn (values.delaySync);
    delay.setTimes (delayRange.valueFromNormalised (left, synced, tempo) * 0.001f,
                    delayRange.valueFromNormalised (right, synced, tempo) * 0.001f);
    delay.setMode (delayModeOf (values.delayType));
    delay.setFeedback (read (values.delayFeedback) * 0.01f);
    delay.setDrift (0.0f);
    // Jumps to the targets set above, so it has to come after them. The flag is consumed here, so
    // later blocks glide unless it is set again.
    if (std::exchange (delaySnapPending, false))
        delay.snapToTargets();
}

MixTargets KestruneMirrelProcessor::mixTargets (bool active) const noexcept
{
    MixTargets t;
    // While inactive the dry level is unity, so the input passes at full level whatever the dry
    // control says.
    t.dry = active ? mixLevelCurve (read (values.dry)) : 1.0f;
    t.grains = mixLevelCurve (read (values.grains));
    t.setDelayMix (isOn (values.delayOn) ? unitPercent (values.delayMix) : 0.0f, active);
    t.setReverbMix (isOn (values.reverbOn) ? unitPercent (values.reverbMix) : 0.0f, active);
    t.active = active ? 1.0f : 0.0f;
    t.delayRoute = routeGainsOf (read (values.delayRoute));
    t.reverbRoute = routeGainsOf (read (values.reverbRoute));
    return t;
}

//======================================================================================================================
float KestruneMirrelProcessor::modulated (Routed which) const noexcept
{
    // Relies on routesPresent, the block's copy of whether routes exist, and on the LFO value last
    // advanced by updateGrainTargets(). Without a route the raw value comes back in the
    // parameter's own units.
    const auto& p = routed[size_t (which)];
    const float value = read (p.value);
    if (! routesPresent || ! isOn (values.lfoOn) || p.parameter == nullptr)
        return value;
    return routedValue (p.parameter->getNormalisableRange(), value, lfoStore.routes.amountFor (p.id),
                        lfoStore.lfo.value());
}

float KestruneMirrelProcessor::applyLfoRouting (const juce::String& parameterId, float value) noexcept
{
    if (! lfoStore.routes.hasRoutes() || ! isOn (values.lfoOn))
        return value;
    // An amount of 0 skips the parameter lookup, and an unknown id returns the value unchanged.
    const float amount = lfoStore.routes.amountFor (parameterId);
    const auto* parameter = amount != 0.0f ? parameterState().getParameter (parameterId) : nullptr;
    if (parameter == nullptr)
        return value;
    return routedValue (parameter->getNormalisableRange(), value, amount, lfoStore.lfo.value());
}

void KestruneMirrelProcessor::updateGrainTargets (BlockTiming& timing, SubBlock& s) noexcept
{
    // Moves the LFO's beat from the block start to this sub-block's start. The LFO is advanced
    // before the first modulated() call, so the targets below share one LFO value; while idle it
    // stands still.
    timing.lfo.beat = timing.beat + s.start * timing.lfo.beatsPerSample;
    if (! timing.idle)
        lfoStore.lfo.advance (s.length, timing.lfo);

    const auto percent = [this] (Routed which) { return clampUnit (modulated (which) * 0.01f); };

    engine.sizeMs = std::clamp (sizeRange.range.convertFrom0to1 (clampUnit (modulated (Routed::size))), 30.0f, 1000.0f);
    const float density = modulated (Routed::density);
    engine.rate = std::clamp (rateRange.valueFromNormalised (density, true, timing.tempo), 1.0f, 200.0f);
    timing.grains.grainsPerBeat = 1.0 / std::max (double (rateRange.divisionBeats (density)), shortestDivisionBeats);
    timing.grains.offsetBeats = offsetRange.divisionBeats (modulated (Routed::offset));
    engine.onsetWindow = 0.2f;

    // Short windows get a punch: full at 0, none from 25 % on.
    constexpr float punchBelow = 0.25f;
    const float shape = percent (Routed::shape);
    engine.shape = shape;
    // A shape of 0.1 gives a punch of (0.25 - 0.1) / 0.25 = 0.6.
    engine.setPunch (shape >= punchBelow ? 0.0f : (punchBelow - shape) / punchBelow);
    const int family = int (std::lround (read (values.shapeFamily)));
    engine.shapeFamily = family >= 0 && family <= 3 ? family : 0;
    // Comes after shape, punch and family are set, so that it works from this sub-block's values.
    engine.updateShape();

    engine.feedback = feedbackGain (percent (Routed::feedback));
    engine.stretch = percent (Routed::stretch);
    engine.scatter = percent (Routed::scatter);
    engine.reverse = percent (Routed::reverse);
    engine.width = percent (Routed::stereo);
    engine.chance = percent (Routed::chance);
    engine.randomMod = percent (Routed::randomMod);
    engine.holdFactor = holdFactor (percent (Routed::bit), engine.sampleRate());
    // Filter and resonance bypass the 0 to 1 clamp, so a negative value reaches the engine with
    // its sign.
    engine.setFilter (modulated (Routed::filter) * 0.01f);
    engine.setResonance (modulated (Routed::resonance) * 0.01f);
    const float driveAmount = percent (Routed::drive);
    drive.setDrive (driveAmount);
    sendDrive.setDrive (driveAmount);

    // A level that a route moves follows the LFO on its fast ramp; the dry level only while the plug-in is on.
    const bool levelsRouted = routesPresent && isOn (values.lfoOn);
    const auto routesLevel = [&] (Routed which)
    { return levelsRouted && lfoStore.routes.amountFor (routed[size_t (which)].id) != 0.0f; };
    // Tied to active because mixTargets() holds the dry level at unity while the plug-in is off,
    // and a route would pull it away from there.
    s.dryFast = MixerSmoothers::applyRoutedMixLevel (mixer.dry, mixer.dryFast, mixer.dryRouted,
                                                     timing.active && routesLevel (Routed::dry),
                                                     mixLevelCurve (modulated (Routed::dry)));
    s.grainsFast =
        MixerSmoothers::applyRoutedMixLevel (mixer.grains, mixer.grainsFast, mixer.grainsRouted,
                                             routesLevel (Routed::grains), mixLevelCurve (modulated (Routed::grains)));

    // The pitch normalisation sums a few hundred powers, so it is worked out again only when one of its inputs moves
    // (a change of scale works it out itself).
    const float pitchMix = isOn (values.scaleOn) ? percent (Routed::pitchMix) : 0.0f;
    const float pitchLow = std::max (modulated (Routed::pitchLow), 0.0f);
    const float pitchUnison = std::max (modulated (Routed::pitchUnison), 0.0f);
    const float pitchHigh = std::max (modulated (Routed::pitchHigh), 0.0f);
    // Exact comparison is intended: the engine's own fields serve as the memory of the last
    // inputs. They must be stored before the update, which would otherwise use the old ones.
    if (pitchMix != engine.pitchMix || pitchLow != engine.pitchLow || pitchUnison != engine.pitchUnison ||
        pitchHigh != engine.pitchHigh)
    {
        engine.pitchMix = pitchMix;
        engine.pitchLow = pitchLow;
        engine.pitchUnison = pitchUnison;
        engine.pitchHigh = pitchHigh;
        engine.updatePitchNormalisation();
    }
}
} // namespace qel::mirrel
