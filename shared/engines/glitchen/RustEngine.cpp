/*
 * Degrades a stereo buffer in place by an amount that follows the input level. Each channel tracks
 * a fast envelope per sample; once per control interval updateDamage turns it into a slow damage
 * value and derives hold length, quantiser step and cut-off from that. wander, degrade and the
 * low-pass then use these for every sample. The cut-off glide, random walk and wander sine are
 * shared by both channels, so process computes them first for each piece. prepare must run before
 * process, which does nothing while the rings are empty.
 */
#include "shared/engines/glitchen/RustEngine.h"

#include "shared/engines/dsp/ExpTanh.h"
#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/OnePole.h"
#include "shared/engines/dsp/SampleRate.h"
#include "shared/engines/dsp/TurnSine.h"
#include "shared/engines/glitchen/KnobCurves.h"
#include "shared/engines/glitchen/Quantise.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qel::fx
{
namespace
{
    // A fixed seed makes the random walk repeat identically after every reset.
    constexpr std::uint32_t walkSeed = 0x9e3779b9u;
    constexpr float fixedTone = 0.65f;
    constexpr float lowestCutoffHz = 300.0f, highestCutoffHz = 20000.0f, cutoffCurve = 0.4f;

    // Damage sets in between these envelope levels (about -44 and -20 dBFS).
    constexpr float damageFloor = 0.006f, damageSpan = 0.094f;
    constexpr float activeThreshold = 0.0001f;

    // Expects 0..1 and is flat at both ends, so damage sets in and saturates gradually: 0.25 gives
    // 2.5 * 0.0625 = 0.156, and 0.5 gives 0.5.
    float smoothstep (float v) noexcept
    {
        return (3.0f - 2.0f * v) * v * v;
    }
} // namespace

// Leaves bypassLowPass and the coefficients alone; reset sets the cut-off straight afterwards. A
// holdLength of 1 means no sample hold.
void RustEngine::Channel::clearState() noexcept
{
    ring.clear();
    envelope = damage = held = quantStep = inverseQuantStep = 0.0f;
    holdCount = 0;
    holdLength = 1;
    lowPass.reset();
}

void RustEngine::prepare (double newSampleRate)
{
    constexpr double envelopeAttackHz = 100.0, envelopeReleaseHz = 10.0 / 3.0;
    constexpr double damageAttackSeconds = 0.4, damageReleaseSeconds = 1.5;
    constexpr double wanderRateHz = 0.7;
    constexpr double ringSeconds = 0.024;
    constexpr int shortestRing = 4, longestRing = 8192;

    tone = fixedTone;
    setParameters();
    sampleRate = usableSampleRate (newSampleRate);
    // Damage moves once per control interval, so its time constants are worked out at this lower
    // rate, unlike the per-sample envelope's.
    const double controlRate = sampleRate / glitchen::controlInterval;
    envelopeAttack = onePoleCoefficient (envelopeAttackHz, sampleRate);
    envelopeRelease = onePoleCoefficient (envelopeReleaseHz, sampleRate);
    smoothing = glitchen::controlRateSmoothing (sampleRate);
    damageAttack = timeConstantCoefficient (damageAttackSeconds, controlRate);
    damageRelease = timeConstantCoefficient (damageReleaseSeconds, controlRate);
    wanderIncrement = static_cast<float> (wanderRateHz / sampleRate);
    samplesPerMs = static_cast<float> (sampleRate * 0.001);
    // At 44100 Hz this gives 4 + 1058 = 1062 samples, well beyond the longest delay wander asks
    // for, which is 9 ms.
    ringLength = std::clamp (shortestRing + static_cast<int> (ringSeconds * sampleRate), shortestRing, longestRing);
    for (auto& c : channels)
        c.ring.resize (ringLength);
    setParameters();
    // Starts on the target without a glide. reset applies cutoff but does not move it, so this has
    // to come first.
    cutoff = cutoffTarget;
    reset();
}

void RustEngine::reset() noexcept
{
    for (auto& c : channels)
    {
        c.clearState();
        setCutoff (c, cutoff);
    }
    noiseState = Xorshift32 (walkSeed);
    walk = 0.0f;
    wanderPhase = 0.0f;
    counter = 0;
}

void RustEngine::setKnobs (float grindKnob, float modeChoice) noexcept
{
    grind = std::clamp (grindKnob, 0.0f, 1.0f);
    mode = static_cast<int> (modeChoice) == 1 ? Mode::contact : Mode::oxide;
    setParameters();
}

// Moves just the target; process glides cutoff towards it at each control step. Contact lowers the
// tone from 0.65 to about 0.43 and so sounds darker.
void RustEngine::setParameters() noexcept
{
    constexpr float contactToneScale = 0.667f;
    const float v = std::clamp (tone * (mode == Mode::contact ? contactToneScale : 1.0f), 0.0f, 1.0f);
    cutoffTarget = glitchen::sweptFrequency (v, lowestCutoffHz, highestCutoffHz, cutoffCurve);
}

void RustEngine::setCutoff (Channel& channel, float hz) noexcept
{
    // While bypassed the old coefficients stay in place unused, which saves the design work.
    channel.bypassLowPass = hz >= glitchen::lowPassBypassHz;
    if (! channel.bypassLowPass)
        channel.coefficients = svfCoefficients (hz, sampleRate);
}

// Once every control interval: the slow damage envelope and everything that follows from it.
void RustEngine::updateDamage (Channel& c) noexcept
{
    constexpr float fullDamageBits = 11.0f, contactHoldScale = 1.8f;
    constexpr float activeDamage = 0.001f, quantiseBelowBits = 15.5f;
    constexpr float oxideDarkening = 0.65f;

    // An envelope of 0.053 lies halfway through the span: (0.053 - 0.006) / 0.094 = 0.5.
    const float v = smoothstep (std::clamp ((c.envelope - damageFloor) / damageSpan, 0.0f, 1.0f));
    c.damage += (v - c.damage) * (v > c.damage ? damageAttack : damageRelease);

    // Grind scales drive, sample hold and bit loss. The wander, the Oxide darkening and the
    // Contact clip follow the damage alone, so they act even at grind 0.
    const float amount = c.damage * grind;
    const float bitsLost = fullDamageBits * amount;
    const float holdAmount = mode == Mode::contact ? bitsLost * contactHoldScale : bitsLost;
    const bool active = amount > activeDamage;
    // At full damage and grind, Oxide holds each value for 11 + 1 = 12 samples, Contact for lround
    // (19.8) + 1 = 21.
    c.holdLength = active ? static_cast<int> (std::lround (holdAmount)) + 1 : 1;
    const float remainingBits = 16.0f - bitsLost;
    const bool quantises = active && remainingBits < quantiseBelowBits;
    // The step divides the range -1..1 into 2^bits parts. With 5 bits left it is 2 / 32 = 0.0625,
    // and its reciprocal is 2^4 = 16.
    c.quantStep = quantises ? 2.0f / std::exp2 (remainingBits) : 0.0f;
    c.inverseQuantStep = quantises ? std::exp2 (remainingBits - 1.0f) : 0.0f;
    // Full damage in Oxide brings the cut-off down to 35 % of its undamaged value.
    setCutoff (c, mode == Mode::oxide ? cutoff * (1.0f - oxideDarkening * c.damage) : cutoff);
}

// A short delay that wanders between 6 - 5 C and 6 + 5 C ms, blended in by C.
float RustEngine::wander (Channel& c, float x, float side, float wanderSine) const noexcept
{
    constexpr float contactWander = 0.15f, oxideWander = 0.6f;
    constexpr float sideSpread = 0.35f;
    constexpr float centreMs = 6.0f, swingMs = 5.0f;

    const float amount = c.damage * (mode == Mode::contact ? contactWander : oxideWander);
    if (amount <= activeThreshold)
        return x;

    // The side offset is at most 0.175 and the walk at most 0.825, so position stays within -1..1
    // and the swing within swingMs * amount.
    const float position = sideSpread * side + walk;
    // At full damage amount is 0.6 in Oxide, giving 3 to 9 ms, and 0.15 in Contact, giving 5.25 to
    // 6.75 ms. The upper limit leaves room for the read at whole + 1.
    const float delay =
        std::clamp (((0.5f * position + 0.5f * wanderSine) * swingMs * amount + centreMs) * samplesPerMs, 1.0f,
                    static_cast<float> (ringLength - 3));
    const auto whole = static_cast<int> (delay);
    const float fraction = delay - static_cast<float> (whole);
    const float older = c.ring.readWhole (whole + 1), newer = c.ring.readWhole (whole);
    const float delayed = older + (newer - older) * (1.0f - fraction);
    return x + (delayed - x) * amount;
}

// Soft clipper, sample hold, bit reduction and, in Contact, a hard clip, each by the damage.
float RustEngine::degrade (Channel& c, float x) noexcept
{
    constexpr float driveRange = 7.0f, driveLoss = 0.8f, contactClip = 0.7f;

    // The gain falls as the drive rises, to keep the level in check: at drive 1 the result is tanh
    // (8x) * 0.2.
    const float drive = c.damage * grind;
    if (drive > activeThreshold)
        x = tanhByExp ((driveRange * drive + 1.0f) * x) * (1.0f - driveLoss * drive);

    if (c.holdLength > 1)
    {
        // With holdLength 3 a sample is taken and holdCount goes 2, 1, 0 before the next one is
        // taken. A new holdLength applies from the next sample taken.
        if (c.holdCount < 1)
        {
            c.held = x;
            c.holdCount = c.holdLength - 1;
        }
        else
        {
            --c.holdCount;
        }
        x = c.held;
    }

    if (c.quantStep > 0.0f)
        x = glitchen::quantiseToStep (x, c.quantStep, c.inverseQuantStep);

    if (mode == Mode::contact)
    {
        // Damage stays within 0..1, so the limit runs from 1 down to 0.3 and the clamp's bounds
        // keep their order.
        const float limit = 1.0f - contactClip * c.damage;
        x = std::clamp (x, -limit, limit);
    }
    return x;
}

void RustEngine::process (float* left, float* right, int numSamples) noexcept
{
    if (numSamples < 1 || channels[0].ring.isEmpty())
        return;

    constexpr float walkStep = 0.015f, walkLimit = 0.825f;
    constexpr float sides[2] = {-0.5f, 0.5f};
    float* const io[2] = {left, right};

    // In pieces: first what both channels share (the control updates, the walk and the wander's sine), then each
    // channel through the whole piece on its own, so that its state stays in registers.
    constexpr int piece = 64;
    std::array<float, piece> walks{}, wanderSines{}, cutoffs{};
    std::array<bool, piece> updates{};
    for (int start = 0; start < numSamples; start += piece)
    {
        const int n = std::min (piece, numSamples - start);
        for (int i = 0; i < n; ++i)
        {
            const auto k = static_cast<std::size_t> (i);
            // Records where control steps fall, so that both channels update on the same samples.
            // counter runs on across pieces and calls, so the piece size does not shift the steps.
            updates[k] = counter == 0;
            if (updates[k])
            {
                cutoff += (cutoffTarget - cutoff) * smoothing;
                walk = std::clamp (walk + (2.0f * noiseState.nextUnipolar() - 1.0f) * walkStep, -walkLimit, walkLimit);
                counter = 1;
            }
            else if (++counter == glitchen::controlInterval)
            {
                counter = 0;
            }
            cutoffs[k] = cutoff;
            walks[k] = walk;
            wanderPhase = wrapTurns (wanderPhase + wanderIncrement);
            wanderSines[k] = turnSine (wanderPhase);
        }

        const float lastWalk = walk, lastCutoff = cutoff;
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& c = channels[static_cast<size_t> (ch)];
            float* const samples = io[ch] + start;
            for (int i = 0; i < n; ++i)
            {
                const auto k = static_cast<std::size_t> (i);
                float x = finiteOrZero (samples[i]);

                const float magnitude = std::abs (x);
                c.envelope += (magnitude - c.envelope) * (magnitude > c.envelope ? envelopeAttack : envelopeRelease);
                // wander and updateDamage read the members walk and cutoff, so the recorded values
                // are put back into them for each channel in turn.
                walk = walks[k];
                if (updates[k])
                {
                    cutoff = cutoffs[k];
                    updateDamage (c);
                }

                // Written even while there is no damage, so that wander finds real history as soon
                // as damage sets in. The write comes before wander's reads and the advance after
                // them.
                c.ring.write (x);
                if (c.damage > activeThreshold)
                    x = degrade (c, wander (c, x, sides[ch], wanderSines[k]));
                if (! c.bypassLowPass)
                    x = c.lowPass.process (x, c.coefficients);
                samples[i] = x;
                c.ring.advance();
            }
        }
        walk = lastWalk;
        cutoff = lastCutoff;
    }

    for (auto& c : channels)
    {
        c.lowPass.clearIfNotFinite();
        // Both values are updated from their own previous ones and would never recover from a
        // non-finite value.
        if (! std::isfinite (c.envelope) || ! std::isfinite (c.damage))
            c.envelope = c.damage = 0.0f;
    }
}
} // namespace qel::fx
