/*
 * Runs a block in place through flutter, smear, saturation, wear and finally hiss with DC
 * blocking, in that order. The public settings are targets: smoothed values follow them, and
 * updateSettings turns those for saturation and noise into the curve and noise gain that the later
 * stages read. prepare has to come first, since it sets the coefficients and makes the first
 * curve. Saturator or DC blocker state that has become non-finite is cleared for the channel
 * concerned before a block, and a non-finite result is caught again at the last stage.
 */
#include "shared/engines/modulation/tape/TapeEngine.h"

#include "shared/engines/dsp/SampleRate.h"
#include "shared/engines/modulation/tape/StereoLanes.h"

#include <algorithm>
#include <cmath>

namespace qel::fx
{
namespace
{
    constexpr double settingSmoothingHz = 12.0;
    constexpr double dcBlockerHz = 12.0;
    constexpr float snapDistance = 0.00001f;
    constexpr float recordedHissGain = 0.4f;     // per unit of noise
    constexpr float synthesisedHissGain = 0.02f; // per unit of noise squared
} // namespace

// Moves by a fixed share of the remaining distance: with a coefficient of 0.1, a change from 0 to
// 1 goes 0.1, 0.19, 0.271. The exact landing matters, because smoothAndSaturate compares with ==
// to find out that nothing moves any more.
float TapeEngine::SettingSmoother::step (float target, float coefficient) noexcept
{
    value += coefficient * (target - value);
    if (std::abs (target - value) < snapDistance)
        value = target;
    return value;
}

void TapeEngine::prepare (double newSampleRate)
{
    const double sampleRate = usableSampleRate (newSampleRate);
    saturator.prepare (sampleRate);

    // Set before the stage's prepare, which takes the amount over without smoothing.
    flutterStage.amount = flutter;
    flutterStage.prepare (sampleRate);
    smear.prepare (sampleRate);
    wearStage.prepare (sampleRate);

    smoothingCoefficient = onePoleCoefficient (settingSmoothingHz, sampleRate);
    dcCoefficient = onePoleCoefficient (dcBlockerHz, sampleRate);
    hiss.prepare (sampleRate);

    // The smoothers start on their settings, so these do not fade in after prepare; updateSettings
    // reads them and must come after.
    smoothedWear.value = wear;
    smoothedNoise.value = noise;
    smoothedSaturation.value = saturation;
    smear.target = stereo;
    smear.snapToTarget();
    updateSettings();
    reset();
}

// Clears audio history only; the smoothed settings and the curve stay, so a reset starts no new
// fade.
void TapeEngine::reset() noexcept
{
    for (int c = 0; c < 2; ++c)
        clearChannel (c);
    flutterStage.reset();
    smear.reset();
    wearStage.reset();
    hiss.reset();
    silentRight.fill (0.0f);
}

void TapeEngine::clearChannel (int channel) noexcept
{
    saturator.clearChannel (channel);
    dcBlockers[static_cast<size_t> (channel)].reset();
    hiss.clearChannel (channel);
}

void TapeEngine::setNoiseRecording (const float* const* data, int numChannels, int numSamples,
                                    double recordingRate) noexcept
{
    hiss.setRecording (data, numChannels, numSamples, recordingRate);
    updateNoiseSample();
    updateSettings();
}

void TapeEngine::updateNoiseSample() noexcept
{
    hiss.updatePlayback();
}

// Notes the values it worked from, so that smoothAndSaturate can tell when the curve is out of
// date. At noise 0.5 the gain is 0.4 × 0.5 = 0.2 with a recording, but 0.02 × 0.25 = 0.005 with
// synthesised hiss.
void TapeEngine::updateSettings() noexcept
{
    lastSaturation = smoothedSaturation.value;
    lastNoise = smoothedNoise.value;
    curve = TapeSaturationCurve::forSaturation (lastSaturation);
    noiseOn = lastNoise > 0.0f;
    noiseGain = hiss.playsRecording() ? recordedHissGain * lastNoise : synthesisedHissGain * lastNoise * lastNoise;
}

void TapeEngine::process (float* left, float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    float* io[] = {left, right};
    const int numChannels = right != nullptr ? 2 : 1;

    for (int c = 0; c < numChannels; ++c)
    {
        if (! saturator.isFinite (c) || ! std::isfinite (dcBlockers[static_cast<size_t> (c)].state))
            clearChannel (c);
    }

    flutterStage.amount = flutter;
    flutterStage.process (left, right, numSamples);

    smear.target = stereo;
    smear.process (left, right, numSamples);

    // Has to run before the two stages below: it moves smoothedWear, which applyWear reads, and
    // leaves noiseOn, noiseGain and curve as of the block's last sample, which the hiss stage then
    // uses for the whole block.
    smoothAndSaturate (io, numChannels, numSamples);
    applyWear (left, right, numSamples);
    addHissAndBlockDc (io, numChannels, numSamples);
}

void TapeEngine::smoothAndSaturate (float* const* io, int numChannels, int numSamples) noexcept
{
    // Once every setting has arrived and the curve was made for it, a smoothing step changes nothing, and the block
    // is saturated as a whole.
    const bool settled = smoothedWear.value == wear && smoothedNoise.value == noise &&
                         smoothedSaturation.value == saturation && lastSaturation == saturation && lastNoise == noise;
    if (settled)
    {
        if (curve.on)
            saturateSettled (io, numChannels, numSamples);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        smoothedWear.step (wear, smoothingCoefficient);
        const float n = smoothedNoise.step (noise, smoothingCoefficient);
        const float s = smoothedSaturation.step (saturation, smoothingCoefficient);
        if (s != lastSaturation || n != lastNoise)
            updateSettings();

        if (! curve.on)
            continue;
        float sides[FloatLanes::size];
        saturator.process (tape_lanes::stereo (io[0][i], numChannels > 1 ? io[1][i] : 0.0f), curve).store (sides);
        for (int c = 0; c < numChannels; ++c)
            io[c][i] = sides[c];
    }
}

void TapeEngine::saturateSettled (float* const* io, int numChannels, int numSamples) noexcept
{
    std::array<FloatLanes, monoChunk> frames;
    for (int offset = 0; offset < numSamples; offset += monoChunk)
    {
        const int n = std::min (monoChunk, numSamples - offset);
        for (int i = 0; i < n; ++i)
            frames[static_cast<size_t> (i)] =
                tape_lanes::stereo (io[0][offset + i], numChannels > 1 ? io[1][offset + i] : 0.0f);
        saturator.process (frames.data(), n, curve);
        for (int i = 0; i < n; ++i)
        {
            float sides[FloatLanes::size];
            frames[static_cast<size_t> (i)].store (sides);
            for (int c = 0; c < numChannels; ++c)
                io[c][offset + i] = sides[c];
        }
    }
}

void TapeEngine::applyWear (float* left, float* right, int numSamples) noexcept
{
    const float amount = std::clamp (smoothedWear.value, 0.0f, 1.0f);
    if (amount != wearStage.getAmount())
        wearStage.setAmount (amount);

    if (right != nullptr)
    {
        wearStage.process (left, right, numSamples);
        return;
    }
    for (int offset = 0; offset < numSamples; offset += monoChunk)
    {
        // Refilled for each chunk, as the stage works on this buffer as its right channel and may
        // leave output in it.
        silentRight.fill (0.0f);
        wearStage.process (left + offset, silentRight.data(), std::min (monoChunk, numSamples - offset));
    }
}

void TapeEngine::addHissAndBlockDc (float* const* io, int numChannels, int numSamples) noexcept
{
    // The channels side by side in each sample, so that their DC blockers' recursions overlap.
    for (int i = 0; i < numSamples; ++i)
        for (int c = 0; c < numChannels; ++c)
        {
            float y = io[c][i];
            if (noiseOn)
                y += hiss.next (c) * noiseGain;
            // Asymmetric saturation shifts the mean of the signal, and this takes the offset out;
            // with the curve off the signal passes without the filter's loss of lows.
            if (curve.on)
                y = dcBlockers[static_cast<size_t> (c)].highPass (y, dcCoefficient);
            if (! std::isfinite (y))
            {
                // Otherwise one NaN would live on in the DC blocker's state and spoil every later
                // sample.
                clearChannel (c);
                y = 0.0f;
            }
            io[c][i] = y;
        }
}
} // namespace qel::fx
