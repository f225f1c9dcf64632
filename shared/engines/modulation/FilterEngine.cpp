/*
 * Filters one or two channels in place through a resonant low-pass whose cut-off an LFO moves. For
 * each sample, the mono mix feeds a level follower and an onset detector, which speed up and
 * restart the LFO; the LFO value gives each channel a cut-off target, and the circuits are retuned
 * from the smoothed cut-off. prepare works out every rate-dependent coefficient and ends in reset,
 * so it must run again when the sample rate changes. reset keeps the smoothed settings but makes
 * the next processed sample jump to the current ones.
 */
#include "shared/engines/modulation/FilterEngine.h"

#include "shared/engines/dsp/ExpTanh.h"
#include "shared/engines/dsp/SampleRate.h"
#include "shared/engines/modulation/LfoShape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qel::fx
{
namespace
{
    constexpr double pi = std::numbers::pi;

    constexpr float inductanceHenries = 0.5f;
    constexpr float lowestCutoffHz = 20.0f;
    constexpr float maxCutoffShare = 0.45f; // of the sample rate

    constexpr float sweepBase = 5.0f; // range 1 sweeps the cut-off from centre / 5 to centre * 5
    // The speed-up is full once the slow envelope reaches 1/3; the LFO then runs at 1.15 times its
    // set rate.
    constexpr float maxSpeedUp = 0.15f;
    constexpr float levelToSpeedUp = 3.0f;
    // Subtracted from the detector signal, so that anything quieter counts as silence.
    constexpr float detectorFloor = 0.0016f;

    // 4.5 dB, a factor of about 1.68.
    const float driveGain = static_cast<float> (std::pow (10.0, 0.225));
    constexpr float driveCurve = 0.9f;

    constexpr double highPassHz = 90.0;
} // namespace

//==============================================================================
FilterEngine::FilterCircuit::FilterCircuit()
{
    // Only a valid starting point: the engine's constructor runs prepare, which sets the real rate
    // and tunes R and C through reset.
    constexpr double initialRateHz = 48000.0;
    resistor().setResistance (1000.0f);
    inductor() = wdf::Inductor (inductanceHenries, initialRateHz);
    capacitor() = wdf::Capacitor (1.0e-8f, initialRateHz);
    tree.updateImpedance();
}

void FilterEngine::FilterCircuit::setSampleRate (double sampleRate) noexcept
{
    // The port impedances of L and C depend on the sample rate, so the tree is updated once both
    // have changed.
    inductor().setSampleRate (sampleRate);
    capacitor().setSampleRate (sampleRate);
    tree.updateImpedance();
}

void FilterEngine::FilterCircuit::tune (float cutoffHz, float q) noexcept
{
    // 1 / (2 pi sqrt (L C)) = f, and the series circuit's Q = sqrt (L / C) / R.
    const double w = 2.0 * pi * std::max (cutoffHz, lowestCutoffHz);
    // With 400 Hz and q = 3, w is about 2513, which gives C = 0.317 µF, sqrt (L / C) = 1257 ohms
    // and R = 419 ohms. R is kept at 1 ohm or more, so some damping is left however large q gets.
    const auto farads = static_cast<float> (1.0 / (w * w * inductanceHenries));
    const auto ohms =
        static_cast<float> (std::max (std::sqrt (inductanceHenries / static_cast<double> (farads)) / q, 1.0));

    // The impedances are worked out again only when a part has really changed; a settled cut-off
    // and q cost two comparisons.
    bool changed = false;
    if (farads != capacitor().getCapacitance())
    {
        capacitor().setCapacitance (farads);
        changed = true;
    }
    if (ohms != resistor().resistance())
    {
        resistor().setResistance (ohms);
        changed = true;
    }
    if (changed)
        tree.updateImpedance();
}

void FilterEngine::FilterCircuit::reset() noexcept
{
    tree.reset();
}

float FilterEngine::FilterCircuit::process (float input) noexcept
{
    tree.setVoltage (input);
    tree.process();
    // The inner adaptor presents L and C to the loop turned round, so the capacitor's voltage in the loop's own
    // sense (the one in which the source voltage is the sum over R, L and C) is its port voltage negated: a low-pass
    // of gain +1, in phase with the dry signal.
    return -capacitor().voltage();
}

//==============================================================================
void FilterEngine::Channel::reset (float cutoffHz) noexcept
{
    circuit.reset();
    cutoff.reset (cutoffHz);
    dcBlocker.reset();
    highPass.reset();
    outputLowPass.reset();
}

float FilterEngine::Channel::shape (float circuitOutput, const FilterEngine& engine) noexcept
{
    const auto& c = engine.coefficients;
    // Dividing by the curve factor undoes it for small signals, which are simply amplified by
    // about 1.68; loud ones level off near ±1.11 (1 / 0.9).
    const float driven = tanhByExp (circuitOutput * driveGain * driveCurve) * (1.0f / driveCurve);
    const float centred = dcBlocker.highPass (driven, c.dcBlocker);
    return outputLowPass.process (highPass.process (centred), c.outputLowPass);
}

//==============================================================================
FilterEngine::FilterEngine()
{
    // The smoothers must hold real settings before prepare, because the reset at its end tunes the
    // circuits from their states.
    smoothedRange.reset (range);
    smoothedQ.reset (q);
    smoothedCentre.reset (centre);
    prepare (defaultRateHz);
}

void FilterEngine::prepare (double newSampleRate)
{
    sampleRate = usableSampleRate (newSampleRate);
    const double fs = sampleRate;
    maxCutoffHz = static_cast<float> (maxCutoffShare * fs);

    // The one-pole corners are in Hz, the time constants in seconds. The fast envelope rises in 3
    // ms but takes 3 s to fall and feeds only the onset detector; the slow one (5 ms, 180 ms) sets
    // the LFO's speed-up.
    auto& c = coefficients;
    c.detectorLowPass = onePoleCoefficient (30.0, fs);
    c.dcBlocker = onePoleCoefficient (12.0, fs);
    c.outputLowPass = onePoleCoefficient (8000.0, fs);
    c.fastAttack = timeConstantCoefficient (0.003, fs);
    c.fastRelease = timeConstantCoefficient (3.0, fs);
    c.cutoff = timeConstantCoefficient (0.004, fs);
    c.slowAttack = timeConstantCoefficient (0.005, fs);
    c.slowRelease = timeConstantCoefficient (0.18, fs);
    c.settings = timeConstantCoefficient (0.015, fs);
    c.restartOffset = timeConstantCoefficient (0.012, fs);

    // The corner stays below half the sample rate even at very low rates. Dividing the sine by
    // sqrt (2) gives a Q of 0.707, the flattest response without a peak.
    const double w = rbj::omega (std::min (highPassHz, maxCutoffShare * fs), fs);
    const auto highPass = rbj::highPass (w, std::sin (w) / 1.4142135);
    for (auto& channel : channels)
    {
        channel.highPass.coefficients = highPass;
        channel.circuit.setSampleRate (fs);
    }

    // Release 120 ms, window 15 ms, rise ratio 0.55, rearm ratio 0.15, smallest rise 0.005 and
    // hold 90 ms, so at most about 11 restarts a second.
    onsets.prepare (static_cast<float> (fs), 120.0f, 15.0f, 0.55f, 0.15f, 0.005f, 90.0f);
    reset();
}

void FilterEngine::reset() noexcept
{
    detectorLowPass.reset();
    fastEnvelope = slowEnvelope = 0.0f;
    onsets.reset();
    restartOffsetLeft = restartOffsetRight = 0.0f;
    modulationLeft = modulationRight = 0.0f;
    phase = 0.0;
    updateCounter = 0;
    for (auto& channel : channels)
    {
        channel.reset (smoothedCentre.state);
        channel.circuit.tune (channel.cutoff.state, smoothedQ.state);
    }
    firstSample = true;
}

void FilterEngine::setLfoPhase (double newPhase) noexcept
{
    // Wraps either way, 2.25 to 0.25 and -0.25 to 0.75; a phase that is not finite leaves the old
    // one in place.
    if (std::isfinite (newPhase))
        phase = newPhase - std::floor (newPhase);
}

void FilterEngine::jumpToSettings() noexcept
{
    // Called from process once the settings have been made finite. The cut-offs start at the bare
    // centre and glide to the modulated target from there.
    smoothedRange.reset (range);
    smoothedQ.reset (q);
    smoothedCentre.reset (centre);
    for (auto& channel : channels)
        channel.cutoff.reset (centre);
    firstSample = false;
}

float FilterEngine::followLevel (float x) noexcept
{
    const auto& c = coefficients;
    // Input minus its low-passed self is a high-pass, so slow drift and DC do not register as
    // level.
    const float residue =
        std::max (std::abs (x - detectorLowPass.process (x, c.detectorLowPass)) - detectorFloor, 0.0f);
    fastEnvelope += (residue > fastEnvelope ? c.fastAttack : c.fastRelease) * (residue - fastEnvelope);
    slowEnvelope += (residue > slowEnvelope ? c.slowAttack : c.slowRelease) * (residue - slowEnvelope);
    return std::clamp (levelToSpeedUp * slowEnvelope, 0.0f, 1.0f);
}

void FilterEngine::restartLfo() noexcept
{
    // Both offsets take up the step that the restart would make, then fade it out.
    const double rightLag = stereo ? 0.5 : 0.0;
    // Example: a triangle at phase 0.25 stands at 0 and restarts at +1, so the offset becomes -1
    // and the sum stays 0. It is added to, not set, because an earlier offset may still be fading.
    restartOffsetLeft += lfoShapeMorph (phase, wave) - lfoShapeMorph (0.0, wave);
    restartOffsetRight += lfoShapeMorph (phase + rightLag, wave) - lfoShapeMorph (rightLag, wave);
    phase = 0.0;
}

void FilterEngine::runLfo (float speedUp, bool hasRight) noexcept
{
    const float valueLeft = lfoShapeMorph (phase, wave) + restartOffsetLeft;
    const float valueRight = stereo ? lfoShapeMorph (phase + 0.5, wave) + restartOffsetRight : valueLeft;
    restartOffsetLeft -= restartOffsetLeft * coefficients.restartOffset;
    restartOffsetRight -= restartOffsetRight * coefficients.restartOffset;

    // A speed-up of 0.6 advances the phase 1.09 times as fast. Taking off the floor also wraps
    // steps longer than a cycle.
    phase += (1.0 + maxSpeedUp * speedUp) * increment;
    if (phase >= 1.0)
        phase -= std::floor (phase);

    modulationLeft = smoothedRange.state * valueLeft;
    modulationRight = hasRight ? smoothedRange.state * valueRight : modulationLeft;
}

void FilterEngine::process (float* left, float* right, int numSamples) noexcept
{
    if (left == nullptr)
        return;

    // A setting that is not a number keeps the smoothed value, so that it cannot poison the smoothers; the module
    // clamps the rest.
    const auto keepFinite = [] (float& setting, float fallback)
    {
        // Overwrites the public setting itself, so the replacement stays until the owner writes a
        // new value. wave has no smoother and falls back to the triangle.
        if (! std::isfinite (setting))
            setting = fallback;
    };
    keepFinite (centre, smoothedCentre.state);
    keepFinite (q, smoothedQ.state);
    keepFinite (range, smoothedRange.state);
    keepFinite (wave, 0.5f);
    if (! std::isfinite (increment) || increment < 0.0)
        increment = 0.0;

    const auto& c = coefficients;
    const bool hasRight = right != nullptr;
    const float lnSweepBase = std::log (sweepBase);

    // The circuits run first, sample by sample with everything that steers them; their outputs then pass the soft
    // drive and the output filters in a run of their own, so that neither waits on the other's chain.
    std::array<float, outputRun> circuitLeft{}, circuitRight{};
    int pending = 0, pendingStart = 0; // samples whose circuit outputs wait for the output stage
    const auto shapePending = [&]
    {
        // Writing back in place is possible because the inputs at these positions have already
        // been read into the circuits.
        for (int k = 0; k < pending; ++k)
        {
            const auto at = static_cast<std::size_t> (k);
            left[pendingStart + k] = channels[0].shape (circuitLeft[at], *this);
            if (hasRight)
                right[pendingStart + k] = channels[1].shape (circuitRight[at], *this);
        }
        pending = 0;
    };

    for (int i = 0; i < numSamples; ++i)
    {
        if (pending == outputRun)
            shapePending();
        if (pending == 0)
            pendingStart = i;
        if (firstSample)
            jumpToSettings();

        const float inLeft = left[i];
        const float inRight = hasRight ? right[i] : inLeft;
        const float x = hasRight ? 0.5f * (inLeft + inRight) : inLeft;
        // One test covers both channels: a NaN or an infinity in either makes the mix non-finite
        // too.
        if (! std::isfinite (x))
        {
            // The waiting samples came before the bad one and need the output filters' present
            // states, which reset clears.
            shapePending();
            reset();
            left[i] = 0.0f;
            if (hasRight)
                right[i] = 0.0f;
            continue;
        }

        smoothedRange.process (range, c.settings);
        smoothedQ.process (q, c.settings);
        smoothedCentre.process (centre, c.settings);

        const float speedUp = followLevel (x);
        // The restart must come before runLfo, so that this sample already reads phase 0 together
        // with the offset that hides the step.
        if (onsets.process (fastEnvelope))
            restartLfo();
        runLfo (speedUp, hasRight);

        const auto glide = [&] (Channel& channel, float modulation)
        {
            // The exponential is 5^modulation: from a centre of 400 Hz, +1 gives 2000 Hz and -0.5
            // about 179 Hz, equal distances in pitch for equal LFO values up and down.
            const float target =
                std::clamp (smoothedCentre.state * std::exp (modulation * lnSweepBase), lowestCutoffHz, maxCutoffHz);
            channel.cutoff.process (target, c.cutoff);
        };
        glide (channels[0], modulationLeft);
        if (hasRight)
            glide (channels[1], modulationRight);

        // The circuits follow every 16 samples; the 4 ms glide keeps the steps inaudible.
        if (updateCounter == 0)
            for (auto& channel : channels)
                channel.circuit.tune (channel.cutoff.state, smoothedQ.state);
        // The mask wraps 15 to 0. The counter lives on between calls, so the retuning rhythm does
        // not depend on the block size.
        updateCounter = (updateCounter + 1) & 15;

        const auto at = static_cast<std::size_t> (pending++);
        circuitLeft[at] = channels[0].circuit.process (inLeft);
        if (hasRight)
            circuitRight[at] = channels[1].circuit.process (inRight);
    }
    // Flushes the last, possibly partial run, so nothing waits between calls and the run adds no
    // latency.
    shapePending();
}
} // namespace qel::fx
