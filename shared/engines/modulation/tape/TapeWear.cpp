/*
 * Delays the signal through a ring by a base delay plus filtered noise, then bends it with a
 * biased tanh and filters the result. process works in chunks: it draws all delays first, then
 * makes separate passes for the ring reads, the curve and the filters. prepare must run before
 * process, which otherwise returns with the buffers untouched. setAmount derives the curve's
 * constants at once, whereas the wobble follows the amount through a smoother, so the two react at
 * different speeds.
 */
#include "shared/engines/modulation/tape/TapeWear.h"

#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/LaneMaths.h"
#include "shared/engines/dsp/SampleRate.h"
#include "shared/engines/modulation/tape/StereoLanes.h"

#include <algorithm>
#include <cmath>

namespace qel::fx
{
namespace
{
    constexpr double ringSeconds = 0.0045;
    constexpr double baseDelaySeconds = 0.0015;
    constexpr double wobbleSecondsPerUnit = 0.000195;
    constexpr std::array<double, 3> wobbleCornersHz{2.0, 12.0, 70.0};
    constexpr double lowestWobbleCornerHz = 0.05;
    constexpr float wobbleLimitSamples = 48.0f;
    constexpr float wobbleNormaliser = 0.57735027f; // 1 / sqrt 3: three unit-variance sources

    constexpr float driveSlope = 5.53f;
    constexpr float biasSlope = 0.0126f;
    constexpr float smallSignalGainSlope = 0.086f;
    constexpr double levelReference = 0.1; // RMS of the Gaussian signal whose level the saturation keeps
    constexpr double blendLowPassHz = 1600.0;
    constexpr float blendSlope = 0.04f;
    constexpr double dcBlockerHz = 18.0;
    constexpr double outputLowPassHz = 6830.0;
    constexpr double outputLowPassQ = 0.53;
    constexpr double amountSmoothingHz = 12.0;
    constexpr float stateLimit = 64.0f;
} // namespace

bool TapeWear::SaturationState::isFinite (int channel) const noexcept
{
    using tape_lanes::laneIsFinite;
    return laneIsFinite (blend, channel) && laneIsFinite (dcBlocker, channel) && laneIsFinite (lowPass.s1, channel) &&
           laneIsFinite (lowPass.s2, channel);
}

void TapeWear::SaturationState::clear (int channel) noexcept
{
    using tape_lanes::withLaneCleared;
    for (auto* state : {&blend, &dcBlocker, &lowPass.s1, &lowPass.s2})
        *state = withLaneCleared (*state, channel);
}

// The ring goes too: a bad sample left in it would come back through the delay and spoil the
// filters again.
void TapeWear::clearChannel (int channel) noexcept
{
    ring.clearChannel (channel);
    saturation.clear (channel);
}

void TapeWear::prepare (double newSampleRate)
{
    sampleRate = usableSampleRate (newSampleRate);
    baseDelay = static_cast<float> (std::round (baseDelaySeconds * sampleRate));
    // At 44.1 kHz this is 202 samples, against a longest read of 66 + 48 = 114.
    ring.resize (4 + static_cast<int> (ringSeconds * sampleRate));

    wobbleScale = static_cast<float> (wobbleSecondsPerUnit * sampleRate);
    for (size_t k = 0; k < wobble.size(); ++k)
    {
        const double corner = k == 0 ? std::max (wobbleCornersHz[k], lowestWobbleCornerHz) : wobbleCornersHz[k];
        wobble[k].coefficient = onePoleCoefficient (corner, sampleRate);
        // Low-passing shrinks the noise, and more so the lower the corner. This factor, taken from
        // the coefficient just set, undoes that, so the three sources weigh equally in the sum.
        wobble[k].unitVariance = unitVarianceFactor (wobble[k].coefficient);
    }
    amountCoefficient = onePoleCoefficient (amountSmoothingHz, sampleRate);
    blendCoefficient = onePoleCoefficient (blendLowPassHz, sampleRate);
    dcCoefficient = onePoleCoefficient (dcBlockerHz, sampleRate);

    const double cutoff = std::clamp (outputLowPassHz, 200.0, 0.45 * sampleRate);
    const double w0 = rbj::omega (cutoff, sampleRate);
    lowPassCoefficients =
        LaneBiquad::Coefficients::of (rbj::lowPass (w0, std::sin (w0) / (2.0 * std::max (outputLowPassQ, 0.1))));

    // Run even if the amount has not changed, so that gain and the curve's other constants fit the
    // amount before the first block.
    setAmount (amount);
    reset();
}

// Restarting from the fixed seed makes the wobble repeat exactly after each reset, and it fades in
// again because the smoothed amount starts at 0. The amount and all coefficients stay.
void TapeWear::reset() noexcept
{
    noise = Xorshift32{noiseSeed};
    smoothedAmount = 0.0f;
    for (auto& w : wobble)
        w.lowPass.reset();
    ring.clear();
    saturation.clear (0);
    saturation.clear (1);
}

void TapeWear::setAmount (float newAmount) noexcept
{
    // An infinite amount counts as 0, not as 1, because the finite test comes before the clamp.
    amount = std::isfinite (newAmount) ? std::clamp (newAmount, 0.0f, 1.0f) : 0.0f;
    drive = 1.0f + driveSlope * amount;
    bias = biasSlope * amount;
    float offsets[FloatLanes::size];
    lanesTanh (FloatLanes::broadcast (bias)).store (offsets);
    biasOffset = offsets[0];
    blendShare = blendSlope * amount;

    // Start from the gain that makes the small-signal slope k; then match the level of a Gaussian signal of RMS 0.1
    // (times k), weighing 64 points of its density over ±4 standard deviations.
    const double k = 1.0 + smallSignalGainSlope * amount;
    const double d = drive, b = bias, offset = std::tanh (b);
    // The slope of tanh (d x + b) at 0 is d (1 - tanh² b), so this gain makes the overall slope k.
    // At amount 1, d is 6.53 and k is 1.086, which gives about 0.166. It stands only if the level
    // match below cannot be made.
    gain = static_cast<float> (k / ((1.0 - offset * offset) * d));

    double inputPower = 0.0, outputPower = 0.0;
    for (int i = 0; i < 64; ++i)
    {
        // Midpoints in steps of 1/8, from -3.9375 to 3.9375. The constant factors of the density
        // are left out, since they cancel in the ratio of the two powers.
        const double t = (i + 0.5) / 8.0 - 4.0;
        const double weight = std::exp (-t * t / 2.0);
        const double x = levelReference * t;
        const double y = std::tanh (x * d + b) - offset;
        inputPower += x * x * weight;
        outputPower += y * y * weight;
    }
    if (inputPower > 0.0 && outputPower > 0.0)
        gain = static_cast<float> (std::sqrt (inputPower / outputPower) * k);
}

// Call it once per sample, as it steps the smoother and draws three values from the one shared
// generator. At 44.1 kHz and full amount the wobble has a standard deviation of about 8.6 samples,
// so the limit of 48 is reached only by rare peaks.
float TapeWear::nextWobble() noexcept
{
    smoothedAmount += amountCoefficient * (amount - smoothedAmount);
    float sum = 0.0f;
    for (auto& w : wobble)
        sum += w.next (noise);
    const float samples = sum * wobbleNormaliser * smoothedAmount * wobbleScale;
    return std::clamp (samples, -wobbleLimitSamples, wobbleLimitSamples);
}

FloatLanes TapeWear::curve (FloatLanes x) const noexcept
{
    const auto c = [] (float k) { return FloatLanes::broadcast (k); };
    // For x = 0 the tanh equals biasOffset and the difference is exactly 0, because both come from
    // lanesTanh; std::tanh could differ in the last bits and leave a small constant.
    return (lanesTanh (x * c (drive) + c (bias)) - c (biasOffset)) * c (gain);
}

FloatLanes TapeWear::filter (FloatLanes y) noexcept
{
    const auto c = [] (float k) { return FloatLanes::broadcast (k); };
    auto& s = saturation;
    s.blend = s.blend + c (blendCoefficient) * (y - s.blend);
    y = c (1.0f - blendShare) * y + c (blendShare) * s.blend;
    // The low-pass tracks the slow mean that the biased curve produces, and subtracting it leaves
    // a high-pass at about 18 Hz.
    s.dcBlocker = s.dcBlocker + c (dcCoefficient) * (y - s.dcBlocker);
    y = y - s.dcBlocker;

    const FloatLanes lp = s.lowPass.process (y, lowPassCoefficients);
    // Bounds what the next sample starts from, so that a burst cannot leave the filter with a huge
    // state.
    s.lowPass.s1 = min (max (s.lowPass.s1, c (-stateLimit)), c (stateLimit));
    s.lowPass.s2 = min (max (s.lowPass.s2, c (-stateLimit)), c (stateLimit));
    // Crossfades from the unfiltered to the low-passed signal: at amount 0.25 a quarter of the
    // way.
    return y + c (amount) * (lp - y);
}

void TapeWear::process (float* left, float* right, int numSamples) noexcept
{
    if (ring.isEmpty())
        return;

    // Tested once per call. Bad values that arise later in the call are caught at the output.
    for (int channel = 0; channel < 2; ++channel)
        if (! saturation.isFinite (channel))
            clearChannel (channel);

    // Both channels read the ring at the same wobbling delay and saturate side by side in lanes 0 and 1 (a missing
    // right channel leaves its lane at silence), in passes over each chunk: the reads, the curve, then the filters,
    // so that the curve of one sample does not wait for the filters of the one before.
    const bool hasRight = right != nullptr;
    std::array<float, chunk> delays;
    std::array<FloatLanes, chunk> frames;
    for (int offset = 0; offset < numSamples; offset += chunk)
    {
        const int n = std::min (chunk, numSamples - offset);
        bool resting = amount == 0.0f;
        for (int i = 0; i < n; ++i)
        {
            delays[static_cast<size_t> (i)] = baseDelay + nextWobble();
            // Holds as soon as the wobble is too small to change the float sum. Near 66 samples
            // that is below about 0.000004, so the chunk can rest although the smoothed amount has
            // not reached 0.
            resting &= delays[static_cast<size_t> (i)] == baseDelay;
        }

        float* const l = left + offset;
        float* const r = hasRight ? right + offset : nullptr;
        if (resting) // no saturation and no wobble: a pure delay, whose reads land on whole frames
        {
            delayThroughRing (ring, static_cast<int> (baseDelay), l, r, n);
            continue;
        }
        for (int i = 0; i < n; ++i)
        {
            // The write comes before the read and the advance after it, so the delay counts from
            // the current sample. Non-finite input is stored as 0 and cannot reach the
            // interpolation.
            ring.write (finiteOrZero (l[i]), hasRight ? finiteOrZero (r[i]) : 0.0f);
            frames[static_cast<size_t> (i)] = ring.readCubic (delays[static_cast<size_t> (i)]);
            ring.advance();
        }
        // The amount can be 0 here while the wobble is still dying away; the frames then go out
        // straight from the ring.
        if (amount > 0.0f)
        {
            for (int i = 0; i < n; ++i)
                frames[static_cast<size_t> (i)] = curve (frames[static_cast<size_t> (i)]);
            for (int i = 0; i < n; ++i)
                frames[static_cast<size_t> (i)] = filter (frames[static_cast<size_t> (i)]);
        }

        for (int i = 0; i < n; ++i)
        {
            float y[FloatLanes::size];
            frames[static_cast<size_t> (i)].store (y);
            for (int channel = 0; channel < (hasRight ? 2 : 1); ++channel)
                if (! std::isfinite (y[channel]))
                {
                    // The rest of the chunk is already computed, so clearing helps from the next
                    // chunk on, and each remaining bad sample is zeroed in its turn.
                    clearChannel (channel);
                    y[channel] = 0.0f;
                }
            l[i] = y[0];
            if (hasRight)
                r[i] = y[1];
        }
    }
}
} // namespace qel::fx
