#include "shared/engines/glitchen/DriveEngine.h"

#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/OnePole.h"
#include "shared/engines/dsp/SampleRate.h"
#include "shared/engines/dsp/SilentBlock.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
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

    /** Bilinear first-order section with a zero at zeroHz and a pole at poleHz; k = 2 fs. */
    auto shelf (double k, double zeroHz, double poleHz) noexcept
    {
        const double zero = k / (twoPi * zeroHz), pole = k / (twoPi * poleHz);
        return std::array<float, 3>{static_cast<float> ((1.0 + zero) / (1.0 + pole)),
                                    static_cast<float> ((1.0 - zero) / (1.0 + pole)),
                                    static_cast<float> ((1.0 - pole) / (1.0 + pole))};
    }
} // namespace

DriveEngine::LaneShaping::LaneShaping (const Shaping& s, const std::array<BiquadCoefficients, 2>& limit) noexcept
    : preGain (FloatLanes::broadcast (s.preGain))
    , bias (FloatLanes::broadcast (s.bias))
    , biasOffset (FloatLanes::broadcast (s.biasOffset))
    , outputGain (FloatLanes::broadcast (s.outputGain))
    , bandLimit{LaneBiquad::Coefficients::of (limit[0]), LaneBiquad::Coefficients::of (limit[1])}
{
    const auto lanes = [] (const FirstOrderCoefficients& c) -> FirstOrder {
        return {FloatLanes::broadcast (c.b0), FloatLanes::broadcast (c.b1), FloatLanes::broadcast (c.a1)};
    };
    preEmphasis = lanes (s.preEmphasis);
    deEmphasis = lanes (s.deEmphasis);
    dcBlocker = lanes (s.dcBlocker);
}

namespace
{
    /** The value of one lane. */
    float laneOf (FloatLanes x, int lane) noexcept
    {
        std::array<float, FloatLanes::size> v{};
        x.store (v.data());
        return v[static_cast<std::size_t> (lane)];
    }

    void clearLane (FloatLanes& x, int lane) noexcept
    {
        std::array<float, FloatLanes::size> v{};
        x.store (v.data());
        v[static_cast<std::size_t> (lane)] = 0.0f;
        x = FloatLanes::load (v.data());
    }

    /** y = b0 x + s; s = b1 x - a1 y, on every lane. */
    template <typename Coefficients>
    FloatLanes firstOrder (FloatLanes x, FloatLanes& state, const Coefficients& c) noexcept
    {
        const FloatLanes y = c.b0 * x + state;
        state = c.b1 * x - c.a1 * y;
        return y;
    }

    /** shape of every lane. */
    FloatLanes shapeLanes (FloatLanes x) noexcept
    {
        const auto zero = FloatLanes::broadcast (0.0f);
        const auto knee = FloatLanes::broadcast (negativeKnee), minusKnee = FloatLanes::broadcast (-negativeKnee);
        const FloatLanes below = whereBelow (x, zero, (zero - x) / knee, x);
        const FloatLanes r = lanesAsinhOfMagnitude (below);
        return whereBelow (x, zero, minusKnee * r, r);
    }
} // namespace

void DriveEngine::Channels::clearChannel (int lane) noexcept
{
    for (auto* x : {&preEmphasis, &deEmphasis, &dcBlocker})
        clearLane (*x, lane);
    for (auto* chain : {&upSampler, &downSampler})
        for (auto& section : *chain)
        {
            clearLane (section.s1, lane);
            clearLane (section.s2, lane);
        }
}

void DriveEngine::Channels::clear() noexcept
{
    *this = {};
}

std::array<float, DriveEngine::Channels::stateCount> DriveEngine::Channels::states() const noexcept
{
    std::array<float, stateCount> values{};
    float* to = values.data();
    const auto take = [&to] (const FloatLanes& x)
    {
        x.store (to);
        to += FloatLanes::size;
    };
    for (const auto* x : {&preEmphasis, &deEmphasis, &dcBlocker})
        take (*x);
    for (const auto* chain : {&upSampler, &downSampler})
        for (const auto& section : *chain)
        {
            take (section.s1);
            take (section.s2);
        }
    return values;
}

void DriveEngine::Channels::clearChannelsNotFinite() noexcept
{
    for (int lane = 0; lane < 2; ++lane)
        if (! std::isfinite (laneOf (preEmphasis, lane)) || ! std::isfinite (laneOf (deEmphasis, lane)) ||
            ! std::isfinite (laneOf (dcBlocker, lane)))
            clearChannel (lane);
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
    channels.clear();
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
    channels.clear();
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
    s.biasOffset = laneOf (shapeLanes (FloatLanes::broadcast (s.bias)), 0); // as the lanes shape the signal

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

FloatLanes DriveEngine::Channels::upsample (FloatLanes x, const LaneShaping& s) noexcept
{
    const FloatLanes p = firstOrder (x, preEmphasis, s.preEmphasis);

    // Twice the rate by zero insertion. Both samples of both channels go on together, the second in lanes 2 and 3.
    const auto& limit = s.bandLimit;
    const FloatLanes u1 =
        upSampler[1].process (upSampler[0].process (FloatLanes::broadcast (2.0f) * p, limit[0]), limit[1]);
    const FloatLanes u2 = upSampler[1].process (upSampler[0].processSilence (limit[0]), limit[1]);
    return lanesJoinLow (u1, u2) * s.preGain + s.bias;
}

FloatLanes DriveEngine::Channels::downsample (FloatLanes shaped, const LaneShaping& s) noexcept
{
    // The second shaped sample only feeds the down-sampling filter.
    const auto& limit = s.bandLimit;
    const FloatLanes y1 = downSampler[1].process (downSampler[0].process (shaped, limit[0]), limit[1]);
    downSampler[1].process (downSampler[0].process (lanesHigh (shaped), limit[0]), limit[1]);

    FloatLanes z = firstOrder (firstOrder (y1 * s.outputGain, deEmphasis, s.deEmphasis), dcBlocker, s.dcBlocker);
    if ((z - z).sum() == 0.0f) // every lane finite
        return z;
    for (int lane = 0; lane < FloatLanes::size; ++lane)
        if (! std::isfinite (laneOf (z, lane)))
        {
            clearChannel (lane);
            clearLane (z, lane);
        }
    return z;
}

void DriveEngine::processRun (float* left, float* right, int numSamples) noexcept
{
    channels.clearChannelsNotFinite();

    // The states and settings are worked on as locals, which stay in registers while the samples are written. The
    // saturator runs in three passes over pieces of the block: the recursions of the two filters each on their own,
    // and the shaper, which has none, in between; so no sample waits for the whole chain of the one before.
    const LaneShaping s (shaping, bandLimit);
    const auto wet = FloatLanes::broadcast (wetRamp);
    const bool blending = wetRamp < 1.0f;
    Channels c = channels;
    std::array<FloatLanes, piece> inputs, stage;
    for (int start = 0; start < numSamples; start += piece)
    {
        const int n = std::min (piece, numSamples - start);
        for (int i = 0; i < n; ++i)
        {
            const float l = finiteOrZero (left[start + i]);
            const float r = right != nullptr ? finiteOrZero (right[start + i]) : 0.0f;
            const auto k = static_cast<std::size_t> (i);
            inputs[k] = FloatLanes::load (std::array<float, FloatLanes::size>{l, r, 0.0f, 0.0f}.data());
            stage[k] = c.upsample (inputs[k], s);
        }
        for (int i = 0; i < n; ++i)
            stage[static_cast<std::size_t> (i)] = shapeLanes (stage[static_cast<std::size_t> (i)]) - s.biasOffset;
        for (int i = 0; i < n; ++i)
        {
            const auto k = static_cast<std::size_t> (i);
            FloatLanes z = c.downsample (stage[k], s);
            if (blending)
                z = inputs[k] + (z - inputs[k]) * wet;
            std::array<float, FloatLanes::size> out{};
            z.store (out.data());
            left[start + i] = out[0];
            if (right != nullptr)
                right[start + i] = out[1];
        }
    }
    channels = c;
}

// Silence into filters that hold nothing: the shaper sees its bias alone, which the offset takes out again, so every
// stage passes +0 on, and all that can change are the signs of the zeros in the states. Once one sample leaves them
// exactly as they were, every further sample of the silence repeats it (the settled engine has no clock), and the rest
// of the block is left as it is. Running one sample and then the others is running the block: every recursion goes
// sample by sample.
void DriveEngine::processSettled (float* left, float* right, int numSamples) noexcept
{
    const auto isPositiveZero = [] (float x) { return std::bit_cast<std::uint32_t> (x) == 0; };
    const auto before = channels.states();
    if (numSamples > 1 && std::all_of (before.begin(), before.end(), [] (float x) { return x == 0.0f; }) &&
        isSilentBlock (left, numSamples) && isSilentBlock (right, numSamples))
    {
        processRun (left, right, 1);
        const auto after = channels.states();
        if (std::equal (before.begin(), before.end(), after.begin(), sameBits) && isPositiveZero (left[0]) &&
            (right == nullptr || isPositiveZero (right[0])))
            return;
        processRun (left + 1, right != nullptr ? right + 1 : nullptr, numSamples - 1);
        return;
    }
    processRun (left, right, numSamples);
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
        channels.clear();
        needsClear = false;
    }

    const auto run = [&] (int offset, int count)
    { processRun (left + offset, right != nullptr ? right + offset : nullptr, count); };

    for (int i = 0; i < numSamples; ++i)
    {
        if (isSettled())
        {
            processSettled (left + i, right != nullptr ? right + i : nullptr, numSamples - i);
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
