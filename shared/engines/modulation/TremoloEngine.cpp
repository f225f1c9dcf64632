/*
 * Applies a tremolo in place: an LFO lowers the gain, a makeup factor restores the level, and an
 * optional tube stage saturates the result more as the gain falls. For each block process fixes
 * the phase increment, follows the host position, clears broken state and sets the ramp targets.
 * For each sample it then runs the onset ducker, the LFO, nextModulation and either a plain
 * multiplication or TubeStage. prepare has to come first, as it derives the coefficients and ramp
 * lengths from the sample rate.
 */
#include "shared/engines/modulation/TremoloEngine.h"

#include "shared/engines/dsp/FastLogExp.h"
#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/SampleRate.h"
#include "shared/engines/dsp/TanhByExp2.h"
#include "shared/engines/modulation/BeatLock.h"
#include "shared/engines/modulation/LfoShape.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qel::fx
{
namespace
{
    constexpr double rampSeconds = 0.02;
    constexpr double lfoSmoothingSeconds = 0.0025; // rounds the corners of the shapes without dulling them
    constexpr double tubeDcBlockerHz = 20.0;

    constexpr double onsetLowPassHz = 30.0; // the detector listens above the lows
    constexpr float onsetFloor = 0.0016f;
    constexpr double envelopeAttackSeconds = 0.003;
    constexpr double envelopeReleaseSeconds = 0.12;
    constexpr double duckSeconds = 0.015;
    constexpr float followerReleaseMs = 120.0f, followerWindowMs = 15.0f, followerRiseRatio = 0.55f,
                    followerRearmRatio = 0.15f, followerMinRise = 0.005f, followerHoldMs = 90.0f;

    // The tube stage: the bias, drive and level follow the modulation m = tube × depth × h.
    constexpr float tubeBiasPerUnit = 0.7f;
    // At m = 1 the drive is 10 + 1 = 11 and the level 1 / (5 + 1), so the louder drive is largely
    // offset; at m = 0 both are 1.
    constexpr float tubeDrivePerUnit = 10.0f;
    constexpr float tubeLevelPerUnit = 5.0f;
    constexpr float tubeCurvePerUnit = 0.6f; // how much the tube bends the LFO towards its bottom
} // namespace

float tremoloMakeup (float amount) noexcept
{
    const float a = std::clamp (amount, 0.0f, 1.0f);
    // The mean square of 1 - a h, for h spread evenly over 0..1, is 1 - a + a²/3, and this is the
    // inverse of its root. An amount of 0.5 gives 1.309 and 1 gives 1.732; the sum never falls
    // below 1/3, so the division is sound.
    return 1.0f / std::sqrt (a * a / 3.0f + (1.0f - a));
}

//==============================================================================
void TremoloEngine::OnsetDucker::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    lowPassCoefficient = onePoleCoefficient (onsetLowPassHz, sampleRate);
    attackCoefficient = timeConstantCoefficient (envelopeAttackSeconds, sampleRate);
    releaseCoefficient = timeConstantCoefficient (envelopeReleaseSeconds, sampleRate);
    duckStep = static_cast<float> (1.0 / (duckSeconds * sampleRate));
    onsets.prepare (static_cast<float> (sampleRate), followerReleaseMs, followerWindowMs, followerRiseRatio,
                    followerRearmRatio, followerMinRise, followerHoldMs);
    reset();
}

void TremoloEngine::OnsetDucker::reset() noexcept
{
    lowPass.reset();
    envelope = 0.0f;
    onsets.reset();
    gain = 1.0f;
    ducking = false;
}

bool TremoloEngine::OnsetDucker::isFinite() const noexcept
{
    // Both values feed back into themselves, so a single NaN would otherwise stay for good.
    return std::isfinite (lowPass.state) && std::isfinite (envelope);
}

// Returns the share of the modulation to keep. An onset pulls it to 0 in 15 ms, after which it
// climbs back to 1 over attackSeconds, which must be above 0; process calls this only then.
float TremoloEngine::OnsetDucker::next (float mono, float attackSeconds) noexcept
{
    const float rise = std::max (std::abs (lowPass.highPass (mono, lowPassCoefficient)) - onsetFloor, 0.0f);
    envelope += (rise > envelope ? attackCoefficient : releaseCoefficient) * (rise - envelope);
    // An onset during the climb turns the gain down again from where it stands; one during the
    // fall changes nothing.
    if (onsets.process (envelope))
        ducking = true;

    if (ducking)
    {
        gain -= duckStep;
        if (gain <= 0.0f)
        {
            gain = 0.0f;
            ducking = false;
        }
    }
    else
    {
        // At 44.1 kHz an attack of 0.5 s takes 22050 samples from 0 to 1.
        gain = std::min (1.0f, gain + static_cast<float> (1.0 / (sampleRate * attackSeconds)));
    }
    return gain;
}

//==============================================================================
void TremoloEngine::prepare (double newSampleRate)
{
    sampleRate = usableSampleRate (newSampleRate);
    reset();
    lfoCoefficient = timeConstantCoefficient (lfoSmoothingSeconds, sampleRate);
    tubeDcCoefficient = onePoleCoefficient (tubeDcBlockerHz, sampleRate);

    const int rampSteps = static_cast<int> (std::floor (rampSeconds * sampleRate));
    depthRamp.reset (rampSteps);
    makeupRamp.reset (rampSteps);
    tubeRamp.reset (rampSteps);
    // Starts the ramps at the current settings, so the first block does not glide in from old
    // values. reset leaves the ramps alone.
    seedRamps();

    ducker.prepare (sampleRate);
}

void TremoloEngine::seedRamps() noexcept
{
    depthRamp.setCurrentAndTargetValue (amount);
    makeupRamp.setCurrentAndTargetValue (tremoloMakeup (amount));
    tubeRamp.setCurrentAndTargetValue (tube);
}

void TremoloEngine::reset() noexcept
{
    phase = 0.0;
    predictedPosition = 0.0;
    wasSynced = false;
    wasPlaying = false;
    smoothedLfo = 0.0f;
    for (auto& dc : tubeDcBlockers)
        dc.reset();
    ducker.reset();
}

void TremoloEngine::lockToHost (int numSamples, const TremoloSyncInfo& sync) noexcept
{
    if (sync.synced)
    {
        const double target = sync.ppqPosition * sync.cyclesPerBeat;
        // Compares the host position with the one the previous block predicted, so this has to run
        // before the prediction and the two flags are overwritten.
        const bool jump = beat_lock::shouldJump (wasPlaying, wasSynced, sync.ppqPosition, predictedPosition);
        phase = beat_lock::follow (phase, target, jump);
        // Where the next block starts if the transport runs on steadily: 512 samples at 120 beats
        // per minute and 44.1 kHz add 0.0232 beats.
        predictedPosition = sync.ppqPosition + numSamples * sync.beatsPerSample;
    }
    wasSynced = sync.synced;
    wasPlaying = sync.playing;
}

float TremoloEngine::nextLfo (double increment) noexcept
{
    // Reads the shape before advancing, so the first sample of a block uses the phase that
    // lockToHost has just set.
    smoothedLfo += lfoCoefficient * (lfoShapeMorph (phase, shape) - smoothedLfo);
    phase += increment;
    phase -= std::floor (phase);
    return smoothedLfo;
}

void TremoloEngine::process (float* left, float* right, int numSamples, const TremoloSyncInfo& sync) noexcept
{
    if (numSamples <= 0)
        return;

    // period is in seconds: 0.5 s at 44.1 kHz gives 1/22050 per sample. A period that is 0,
    // negative or NaN gives an increment of 0, which holds the phase still.
    double increment = 1.0 / (static_cast<double> (period) * sampleRate);
    if (! std::isfinite (increment) || increment < 0.0)
        increment = 0.0;
    increment = std::min (increment, 1.0);

    lockToHost (numSamples, sync);

    // Checked after lockToHost, because the phase may have just been taken from the host's
    // position. These states are recursive, so a bad value would otherwise spoil each later block.
    if (! std::isfinite (phase))
        phase = 0.0;
    if (! std::isfinite (smoothedLfo))
        smoothedLfo = 0.0f;
    if (! ducker.isFinite())
        ducker.reset();
    for (auto& dc : tubeDcBlockers)
        if (! std::isfinite (dc.state))
            dc.reset();

    depthRamp.setTargetValue (amount);
    makeupRamp.setTargetValue (tremoloMakeup (amount));
    tubeRamp.setTargetValue (tube);

    const bool ducks = attack > 0.0f;
    float* channels[] = {left, right};
    const size_t numChannels = right != nullptr ? 2 : 1;

    for (int i = 0; i < numSamples; ++i)
    {
        // Cleaned before the detector reads the same samples, so neither it nor the tube stage
        // takes in a NaN from the input.
        for (size_t c = 0; c < numChannels; ++c)
            channels[c][i] = finiteOrZero (channels[c][i]);

        const float onsetGain =
            ducks ? ducker.next (right != nullptr ? (left[i] + right[i]) * 0.5f : left[i], attack) : 1.0f;
        const auto modulation = nextModulation (nextLfo (increment), onsetGain, ducks);

        // Without tube the DC blockers are skipped and keep their state. When the tube ramps up
        // again its share starts near 0, which hides their settling.
        if (modulation.tube <= 0.0f)
        {
            for (size_t c = 0; c < numChannels; ++c)
                channels[c][i] *= modulation.gain;
            continue;
        }
        const auto stage = TubeStage::at (modulation);
        for (size_t c = 0; c < numChannels; ++c)
            channels[c][i] = stage.process (channels[c][i], tubeDcBlockers[c], tubeDcCoefficient);
    }
}

TremoloEngine::Modulation TremoloEngine::nextModulation (float lfo, float onsetGain, bool ducks) noexcept
{
    // The three ramps advance once per sample on either path in process, so their length does not
    // depend on the tube or the ducking.
    float depth = depthRamp.getNextValue();
    float makeup = makeupRamp.getNextValue();
    const float tubeAmount = tubeRamp.getNextValue();
    if (ducks)
    {
        // After an onset the modulation, and with it its level compensation, fades out and back in.
        makeup = (makeup - 1.0f) * onsetGain + 1.0f;
        depth *= onsetGain;
    }

    // h is 0 at the LFO's top and 1 at its bottom; the tube bends it towards the bottom.
    float h = std::clamp (0.5f - 0.5f * lfo, 0.0f, 1.0f);
    // h^e as 2^(e log2 h); below the smallest normal float h^e (e is at least 0.4) is inaudibly close to 0.
    if (tubeAmount > 0.0f)
        h = h < std::numeric_limits<float>::min() ? 0.0f
                                                  : fastExp2 ((1.0f - tubeCurvePerUnit * tubeAmount) * fastLog2 (h));
    // With tube and depth at 1 and the LFO at 0.5, h is 0.25 and the exponent 0.4 lifts it to
    // 0.574, so the gain before makeup is 0.426.
    return {(1.0f - h * depth) * makeup, tubeAmount, tubeAmount * depth * h};
}

TremoloEngine::TubeStage TremoloEngine::TubeStage::at (const Modulation& modulation) noexcept
{
    // Rebuilt for each sample, since m moves with the LFO and the ramps.
    const float m = modulation.tubeDrive;
    const float bias = tubeBiasPerUnit * m;
    return {modulation.gain,  modulation.tube, bias, tubeDrivePerUnit * m + 1.0f, 1.0f / (tubeLevelPerUnit * m + 1.0f),
            tanhByExp2 (bias)};
}

float TremoloEngine::TubeStage::process (float x, OnePole& dcBlocker, float dcCoefficient) const noexcept
{
    const float clean = gain * x;
    // Subtracting the curve's value at the bias makes silence come out as 0 even while the bias
    // moves. The high-pass then removes the offset that the lopsided curve adds to a signal.
    const float driven = (tanhByExp2 (clean * drive + bias) - biasOffset) * level;
    // The tube works on the signal after the tremolo gain, and share blends from that clean signal
    // at 0 to the saturated one at 1.
    return clean + share * (dcBlocker.highPass (driven, dcCoefficient) - clean);
}
} // namespace qel::fx
