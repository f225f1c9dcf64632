#include "shared/engines/glitchen/DriveEngine.h"

#include "shared/engines/dsp/AsinhByLog.h"
#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/OnePole.h"
#include "shared/engines/dsp/SampleRate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qel::fx
{
namespace
{
    constexpr double twoPi = 2.0 * std::numbers::pi;
    constexpr double smoothingSeconds = 0.01; // both drive one-poles and the wet ramp
    constexpr float settleTolerance = 0.00001f;
    constexpr float rampHoldDrive = 0.02f; // the ramp stays up until the smoothed drive falls below this
    constexpr float negativeKnee = 0.961f; // the negative half of the shaper saturates slightly earlier

    // Output level in dB over the drive, at tenths.
    constexpr std::array<float, 11> levelTableDb{0.0f,   -1.63f, -2.14f, -2.18f, -1.82f, -1.12f,
                                                 -0.18f, 0.95f,  2.19f,  3.52f,  4.89f};

    /** The shaper: asinh, with the negative half saturating slightly earlier. */
    float shape (float x) noexcept
    {
        return x >= 0.0f ? asinhByLog (x) : -negativeKnee * asinhByLog (-x / negativeKnee);
    }

    /** Bilinear first-order section with a zero at zeroHz and a pole at poleHz; k = 2 fs. */
    auto shelf (double k, double zeroHz, double poleHz) noexcept
    {
        const double zero = k / (twoPi * zeroHz), pole = k / (twoPi * poleHz);
        return std::array<float, 3>{static_cast<float> ((1.0 + zero) / (1.0 + pole)),
                                    static_cast<float> ((1.0 - zero) / (1.0 + pole)),
                                    static_cast<float> ((1.0 - pole) / (1.0 + pole))};
    }
} // namespace

bool DriveEngine::Channel::firstOrderStatesFinite() const noexcept
{
    return std::isfinite (preEmphasis.state) && std::isfinite (deEmphasis.state) && std::isfinite (dcBlocker.state);
}

void DriveEngine::Channel::clear() noexcept
{
    preEmphasis.state = deEmphasis.state = dcBlocker.state = 0.0f;
    upSampler.reset();
    downSampler.reset();
}

DriveEngine::DriveEngine() noexcept
{
    prepare (44100.0);
}

void DriveEngine::prepare (double newSampleRate) noexcept
{
    constexpr double highestBandLimitHz = 19000.0;
    constexpr double bandLimitFraction = 0.49; // of the doubled rate
    constexpr double dcCornerHz = 8.43;

    sampleRate = usableSampleRate (newSampleRate);
    const double doubledRate = 2.0 * sampleRate;
    bandLimit = butterworthLowpass4 (std::min (bandLimitFraction * doubledRate, highestBandLimitHz), doubledRate);
    for (auto& c : channels)
    {
        setCoefficients (c.upSampler, bandLimit);
        setCoefficients (c.downSampler, bandLimit);
        c.clear();
    }
    smoothing = timeConstantCoefficient (smoothingSeconds, sampleRate);
    rampStep = static_cast<float> (1.0 / (smoothingSeconds * sampleRate));

    // A high-pass at dcCornerHz: zero at DC, so only the pole of the shelf form remains.
    const double m = doubledRate / (twoPi * dcCornerHz);
    shaping.dcBlocker = {static_cast<float> (m / (m + 1.0)), static_cast<float> (-m / (m + 1.0)),
                         static_cast<float> ((1.0 - m) / (m + 1.0))};
    reset();
}

void DriveEngine::reset() noexcept
{
    for (auto& c : channels)
        c.clear();
    driveSmoothA = driveSmoothB = driveTarget;
    wetRamp = driveTarget > 0.0f ? 1.0f : 0.0f;
    needsClear = false;
    updateCoefficients();
}

void DriveEngine::setDrive (float amount) noexcept
{
    driveTarget = std::clamp (amount, 0.0f, 1.0f);
}

void DriveEngine::updateCoefficients() noexcept
{
    constexpr float lowestPreGain = 0.25f, preGainSpread = 79.6f; // 0.25 .. 19.9
    constexpr float biasDepth = 0.461f;
    constexpr double preEmphasisZeroHz = 164.9, preEmphasisPoleSpread = 9.812008; // up to +19.8 dB
    constexpr double deEmphasisPoleHz = 344.0, deEmphasisZeroSpread = 5.5901165;  // up to -14.95 dB

    const float d = std::clamp (driveSmoothB, 0.0f, 1.0f);
    const float e = std::pow (d, 0.6f);
    auto& s = shaping;
    s.preGain = lowestPreGain * std::pow (preGainSpread, e);
    s.bias = -biasDepth * e;
    s.biasOffset = shape (s.bias);

    const double k = 2.0 * sampleRate;
    const auto pre = shelf (k, preEmphasisZeroHz, preEmphasisZeroHz * std::pow (preEmphasisPoleSpread, double (e)));
    s.preEmphasis = {pre[0], pre[1], pre[2]};
    const auto de = shelf (k, deEmphasisPoleHz * std::pow (deEmphasisZeroSpread, double (e)), deEmphasisPoleHz);
    s.deEmphasis = {de[0], de[1], de[2]};

    const float position = 10.0f * d;
    const int i = std::min (static_cast<int> (position), 9);
    const auto index = static_cast<size_t> (i);
    const float levelDb =
        levelTableDb[index] + (levelTableDb[index + 1] - levelTableDb[index]) * (position - static_cast<float> (i));

    // Divides out the shaper's small-signal slope at the bias point.
    const float slopeAtBias = 1.0f / std::sqrt (1.0f + (s.bias / negativeKnee) * (s.bias / negativeKnee));
    s.outputGain = std::pow (10.0f, levelDb / 20.0f) / (slopeAtBias * s.preGain);
}

float DriveEngine::rampTarget() const noexcept
{
    return driveTarget > 0.0f || driveSmoothB > rampHoldDrive ? 1.0f : 0.0f;
}

bool DriveEngine::isSettled() const noexcept
{
    return driveSmoothA == driveTarget && driveSmoothB == driveTarget && wetRamp == rampTarget();
}

void DriveEngine::advanceSmoothers() noexcept
{
    const float a = driveSmoothA + (driveTarget - driveSmoothA) * smoothing;
    const float b = driveSmoothB + (a - driveSmoothB) * smoothing;
    // In float a one-pole can stall short of its target; a step that changes nothing has arrived.
    const bool stalled = a == driveSmoothA && b == driveSmoothB;
    driveSmoothA = a;
    driveSmoothB = b;
    if (stalled || (std::abs (a - driveTarget) <= settleTolerance && std::abs (b - driveTarget) <= settleTolerance))
        driveSmoothA = driveSmoothB = driveTarget;
}

float DriveEngine::Channel::process (float x, const Shaping& s) noexcept
{
    const float p = preEmphasis.process (x, s.preEmphasis);

    // Twice the rate by zero insertion; the second shaped sample only feeds the down-sampling filter.
    const float u1 = upSampler.process (2.0f * p);
    const float u2 = upSampler.process (0.0f);
    const float y1 = downSampler.process (shape (u1 * s.preGain + s.bias) - s.biasOffset);
    downSampler.process (shape (u2 * s.preGain + s.bias) - s.biasOffset);

    const float z = dcBlocker.process (deEmphasis.process (y1 * s.outputGain, s.deEmphasis), s.dcBlocker);
    if (std::isfinite (z))
        return z;
    clear();
    return 0.0f;
}

void DriveEngine::processRun (float* left, float* right, int numSamples) noexcept
{
    for (auto& c : channels)
        if (! c.firstOrderStatesFinite())
            c.clear();

    // The states and settings are worked on as locals, which stay in registers while the samples are written; the
    // two channels go side by side, as two independent chains for the processor to overlap.
    const Shaping s = shaping;
    const float wet = wetRamp;
    const auto blend = [wet] (float x, float z) noexcept { return wet < 1.0f ? x + (z - x) * wet : z; };
    Channel l = channels[0], r = channels[1];
    if (right == nullptr)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float x = finiteOrZero (left[i]);
            left[i] = blend (x, l.process (x, s));
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float xl = finiteOrZero (left[i]), xr = finiteOrZero (right[i]);
            const float zl = l.process (xl, s), zr = r.process (xr, s);
            left[i] = blend (xl, zl);
            right[i] = blend (xr, zr);
        }
    }
    channels = {l, r};
}

void DriveEngine::process (float* left, float* right, int numSamples) noexcept
{
    if (driveTarget <= 0.0f && driveSmoothA <= 0.0f && driveSmoothB <= 0.0f && wetRamp <= 0.0f)
    {
        needsClear = true;
        return;
    }
    if (needsClear)
    {
        for (auto& c : channels)
            c.clear();
        needsClear = false;
    }

    const auto run = [&] (int offset, int count)
    { processRun (left + offset, right != nullptr ? right + offset : nullptr, count); };

    for (int i = 0; i < numSamples; ++i)
    {
        if (isSettled())
        {
            run (i, numSamples - i);
            return;
        }

        const float target = rampTarget();
        wetRamp = wetRamp < target ? std::min (target, wetRamp + rampStep) : std::max (target, wetRamp - rampStep);
        if (driveSmoothA != driveTarget || driveSmoothB != driveTarget)
        {
            advanceSmoothers();
            updateCoefficients();
        }
        run (i, 1);
    }
}
} // namespace qel::fx
