#include "shared/engines/modulation/tape/TapeWear.h"

#include "shared/engines/dsp/ExpTanh.h"
#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/SampleRate.h"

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

bool TapeWear::Channel::isFinite() const noexcept
{
    return std::isfinite (blend.state) && std::isfinite (dcBlocker.state) && lowPass.isFinite();
}

void TapeWear::Channel::clear() noexcept
{
    ring.clear();
    blend.reset();
    dcBlocker.reset();
    lowPass.reset();
}

void TapeWear::prepare (double newSampleRate)
{
    sampleRate = usableSampleRate (newSampleRate);
    baseDelay = static_cast<float> (std::round (baseDelaySeconds * sampleRate));
    for (auto& channel : channels)
        channel.ring.resize (4 + static_cast<int> (ringSeconds * sampleRate));

    wobbleScale = static_cast<float> (wobbleSecondsPerUnit * sampleRate);
    for (size_t k = 0; k < wobble.size(); ++k)
    {
        const double corner = k == 0 ? std::max (wobbleCornersHz[k], lowestWobbleCornerHz) : wobbleCornersHz[k];
        wobble[k].coefficient = onePoleCoefficient (corner, sampleRate);
        wobble[k].unitVariance = unitVarianceFactor (wobble[k].coefficient);
    }
    amountCoefficient = onePoleCoefficient (amountSmoothingHz, sampleRate);
    blendCoefficient = onePoleCoefficient (blendLowPassHz, sampleRate);
    dcCoefficient = onePoleCoefficient (dcBlockerHz, sampleRate);

    const double cutoff = std::clamp (outputLowPassHz, 200.0, 0.45 * sampleRate);
    const double w0 = rbj::omega (cutoff, sampleRate);
    lowPassCoefficients = rbj::lowPass (w0, std::sin (w0) / (2.0 * std::max (outputLowPassQ, 0.1)));
    for (auto& channel : channels)
        channel.lowPass.coefficients = lowPassCoefficients;

    setAmount (amount);
    reset();
}

void TapeWear::reset() noexcept
{
    noise = Xorshift32{noiseSeed};
    smoothedAmount = 0.0f;
    for (auto& w : wobble)
        w.lowPass.reset();
    for (auto& channel : channels)
        channel.clear();
}

void TapeWear::setAmount (float newAmount) noexcept
{
    amount = std::isfinite (newAmount) ? std::clamp (newAmount, 0.0f, 1.0f) : 0.0f;
    drive = 1.0f + driveSlope * amount;
    bias = biasSlope * amount;
    biasOffset = std::tanh (bias);
    blendShare = blendSlope * amount;

    // Start from the gain that makes the small-signal slope k; then match the level of a Gaussian signal of RMS 0.1
    // (times k), weighing 64 points of its density over ±4 standard deviations.
    const double k = 1.0 + smallSignalGainSlope * amount;
    const double d = drive, b = bias, offset = std::tanh (b);
    gain = static_cast<float> (k / ((1.0 - offset * offset) * d));

    double inputPower = 0.0, outputPower = 0.0;
    for (int i = 0; i < 64; ++i)
    {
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

float TapeWear::nextWobble() noexcept
{
    smoothedAmount += amountCoefficient * (amount - smoothedAmount);
    float sum = 0.0f;
    for (auto& w : wobble)
        sum += w.next (noise);
    const float samples = sum * wobbleNormaliser * smoothedAmount * wobbleScale;
    return std::clamp (samples, -wobbleLimitSamples, wobbleLimitSamples);
}

float TapeWear::saturate (Channel& channel, float x) const noexcept
{
    float y = (tanhByExp (x * drive + bias) - biasOffset) * gain;
    y = (1.0f - blendShare) * y + blendShare * channel.blend.process (y, blendCoefficient);
    y = channel.dcBlocker.highPass (y, dcCoefficient);

    const float lp = channel.lowPass.process (y);
    channel.lowPass.s1 = std::clamp (channel.lowPass.s1, -stateLimit, stateLimit);
    channel.lowPass.s2 = std::clamp (channel.lowPass.s2, -stateLimit, stateLimit);
    return y + amount * (lp - y);
}

void TapeWear::process (float* left, float* right, int numSamples) noexcept
{
    if (channels[0].ring.isEmpty())
        return;

    for (auto& channel : channels)
        if (! channel.isFinite())
            channel.clear();

    std::array<float, chunk> delays;
    float* io[] = {left, right};
    for (int offset = 0; offset < numSamples; offset += chunk)
    {
        const int n = std::min (chunk, numSamples - offset);
        for (int i = 0; i < n; ++i)
            delays[static_cast<size_t> (i)] = baseDelay + nextWobble();

        for (size_t c = 0; c < 2; ++c)
        {
            if (io[c] == nullptr)
                continue;
            auto& channel = channels[c];
            float* x = io[c] + offset;
            for (int i = 0; i < n; ++i)
            {
                channel.ring.write (finiteOrZero (x[i]));
                const float delayed = channel.ring.readCubic (delays[static_cast<size_t> (i)]);
                channel.ring.advance();

                if (amount <= 0.0f)
                {
                    x[i] = delayed;
                    continue;
                }
                const float y = saturate (channel, delayed);
                if (std::isfinite (y))
                    x[i] = y;
                else
                {
                    channel.clear();
                    x[i] = 0.0f;
                }
            }
        }
    }
}
} // namespace qel::fx
