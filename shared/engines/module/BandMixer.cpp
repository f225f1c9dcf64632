#include "shared/engines/module/BandMixer.h"

#include "shared/engines/dsp/SampleRate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qel::fx
{
namespace
{
    constexpr double historySeconds = 0.06; // warm-up that the crossovers get each time banding starts
    constexpr double amountRampSeconds = 0.02;
    constexpr double splitGlideSeconds = 0.03;
    constexpr int glideUpdateSamples = 16; // coefficient update interval while a split frequency glides

    constexpr float defaultSplitLowHz = 250.0f;
    constexpr float defaultSplitHighHz = 2500.0f;
    constexpr float lowestSplitHz = 40.0f;
    constexpr float highestSplitHz = 12000.0f;
    constexpr float highestSplitRatio = 0.45f; // of the sample rate
    constexpr float splitSpacing = 1.5f;       // the high split lies at least this factor above the low one
    constexpr double highestCoefficientRatio = 0.499;
} // namespace

//==============================================================================
bool BandMixer::ChannelSplit::isFinite() const noexcept
{
    for (const auto* crossover : {&atHigh, &lowSideAtLow, &highSideAtLow})
        for (const auto* section : {&crossover->first, &crossover->lowSecond, &crossover->highSecond})
            if (! std::isfinite (section->s1) || ! std::isfinite (section->s2))
                return false;
    return true;
}

//==============================================================================
BandMixer::SectionCoefficients BandMixer::coefficientsFor (double hz, double rate) noexcept
{
    const auto c = std::tan (std::numbers::pi * std::min (hz, highestCoefficientRatio * rate) / rate);
    const auto a1 = 1.0 / (1.0 + std::numbers::sqrt2 * c + c * c);
    return {1.4142135f, static_cast<float> (a1), static_cast<float> (c * a1), static_cast<float> (c * c * a1)};
}

void BandMixer::resetFilters() noexcept
{
    bank.channels = {};
    updateSplits();
}

void BandMixer::updateSplits() noexcept
{
    bank.lowSplit = coefficientsFor (bank.splitLowHz, bank.sampleRate);
    bank.highSplit = coefficientsFor (bank.splitHighHz, bank.sampleRate);
}

//==============================================================================
void BandMixer::prepare (double newSampleRate, int newBlockSize)
{
    sampleRate = usableSampleRate (newSampleRate);
    blockSize = std::max (1, newBlockSize);
    bank.sampleRate = sampleRate;
    resetFilters();
    bank.splitLowHz = defaultSplitLowHz;
    bank.splitHighHz = defaultSplitHighHz;
    updateSplits();

    inBand.setSize (2, blockSize);
    outOfBand.setSize (2, blockSize);
    inBand.clear();
    outOfBand.clear();
    for (auto* values : {&activeValues, &lowValues, &midValues, &highValues})
        values->assign ((size_t)blockSize, 0.0f);

    const auto historyLength = (size_t)std::ceil (historySeconds * sampleRate) + 1;
    for (auto& ring : history)
        ring.assign (historyLength, 0.0f);

    const auto amountRamp = (int)std::floor (amountRampSeconds * sampleRate);
    for (auto* smoother : {&active, &lowSmoothed, &midSmoothed, &highSmoothed})
        smoother->reset (amountRamp);
    const auto splitRamp = (int)std::floor (splitGlideSeconds * sampleRate);
    splitLowSmoothed.reset (splitRamp);
    splitHighSmoothed.reset (splitRamp);

    reset();
}

void BandMixer::reset() noexcept
{
    for (auto& ring : history)
        std::fill (ring.begin(), ring.end(), 0.0f);
    historyPosition = 0;
    primed = false;
    active.setCurrentAndTargetValue (0.0f);
    lowSmoothed.setCurrentAndTargetValue (lowAmount);
    midSmoothed.setCurrentAndTargetValue (midAmount);
    highSmoothed.setCurrentAndTargetValue (highAmount);
    resetFilters();
}

void BandMixer::setTargets (float low, float mid, float high, float splitLowHz, float splitHighHz) noexcept
{
    lowAmount = low;
    midAmount = mid;
    highAmount = high;
    splitLowTargetHz = splitLowHz;
    splitHighTargetHz = splitHighHz;
}

void BandMixer::snapSmoothersToTargets (float splitLowHz, float splitHighHz) noexcept
{
    lowSmoothed.setCurrentAndTargetValue (lowAmount);
    midSmoothed.setCurrentAndTargetValue (midAmount);
    highSmoothed.setCurrentAndTargetValue (highAmount);
    splitLowSmoothed.setCurrentAndTargetValue (splitLowHz);
    splitHighSmoothed.setCurrentAndTargetValue (splitHighHz);
}

//==============================================================================
bool BandMixer::process (const float* const* input, int numChannels, int numSamples, bool unitOn) noexcept
{
    const auto channels = std::min (numChannels, 2);
    const auto samples = std::min (numSamples, blockSize);
    if (channels < 1 || samples < 1 || history[0].empty())
        return false;

    const auto anyBandHeldBack = lowAmount < 1.0f || midAmount < 1.0f || highAmount < 1.0f;
    active.setTargetValue (unitOn && anyBandHeldBack ? 1.0f : 0.0f);
    const auto needed = active.getTargetValue() > 0.0f || active.isSmoothing() || active.getCurrentValue() != 0.0f;

    const auto highestHz = std::min (highestSplitRatio * (float)sampleRate, highestSplitHz);
    auto splitLowHz = std::isfinite (splitLowTargetHz) ? splitLowTargetHz : defaultSplitLowHz;
    splitLowHz = std::min (std::max (splitLowHz, lowestSplitHz), highestHz / splitSpacing);
    auto splitHighHz = std::isfinite (splitHighTargetHz) ? splitHighTargetHz : defaultSplitHighHz;
    splitHighHz = std::min (std::max (splitHighHz, splitSpacing * splitLowHz), highestHz);

    if (! needed)
    {
        snapSmoothersToTargets (splitLowHz, splitHighHz);
        primed = false;
        pushHistory (input, numChannels, samples);
        return false;
    }

    if (! primed)
    {
        snapSmoothersToTargets (splitLowHz, splitHighHz);
        resetFilters();
        bank.splitLowHz = splitLowHz;
        bank.splitHighHz = splitHighHz;
        updateSplits();
        warmUp();
        primed = true;
    }

    lowSmoothed.setTargetValue (lowAmount);
    midSmoothed.setTargetValue (midAmount);
    highSmoothed.setTargetValue (highAmount);
    splitLowSmoothed.setTargetValue (splitLowHz);
    splitHighSmoothed.setTargetValue (splitHighHz);

    for (size_t i = 0; i < (size_t)samples; ++i)
    {
        activeValues[i] = active.getNextValue();
        lowValues[i] = lowSmoothed.getNextValue();
        midValues[i] = midSmoothed.getNextValue();
        highValues[i] = highSmoothed.getNextValue();
    }

    auto* const* engineSide = inBand.getArrayOfWritePointers();
    auto* const* bypassSide = outOfBand.getArrayOfWritePointers();
    for (int start = 0; start < samples;)
    {
        const auto gliding = splitLowSmoothed.isSmoothing() || splitHighSmoothed.isSmoothing();
        const auto chunk = gliding ? std::min (glideUpdateSamples, samples - start) : samples - start;
        if (gliding)
        {
            splitLowSmoothed.skip (chunk);
            splitHighSmoothed.skip (chunk);
        }

        const auto lowHz = gliding ? splitLowSmoothed.getCurrentValue() : splitLowHz;
        const auto highHz = gliding ? splitHighSmoothed.getCurrentValue() : splitHighHz;
        if (lowHz != bank.splitLowHz || highHz != bank.splitHighHz)
        {
            bank.splitLowHz = lowHz;
            bank.splitHighHz = highHz;
            updateSplits();
        }

        for (int i = start; i < start + chunk; ++i)
        {
            const auto weight = activeValues[(size_t)i];
            const auto lowAmt = lowValues[(size_t)i];
            const auto midAmt = midValues[(size_t)i];
            const auto highAmt = highValues[(size_t)i];

            for (int channel = 0; channel < channels; ++channel)
            {
                const auto x = input[channel][i];
                float low = 0.0f, mid = 0.0f, high = 0.0f;
                bank.channels[(size_t)channel].process (x, bank.lowSplit, bank.highSplit, low, mid, high);
                engineSide[channel][i] = (lowAmt * low + midAmt * mid + highAmt * high - x) * weight + x;
                bypassSide[channel][i] =
                    ((1.0f - lowAmt) * low + (1.0f - midAmt) * mid + (1.0f - highAmt) * high) * weight;
            }
        }
        start += chunk;
    }

    for (int channel = 0; channel < channels; ++channel)
        if (! bank.channels[(size_t)channel].isFinite())
            bank.channels[(size_t)channel] = {};

    pushHistory (input, numChannels, samples);
    return true;
}

void BandMixer::warmUp() noexcept
{
    const auto length = history[0].size();
    float low = 0.0f, mid = 0.0f, high = 0.0f;
    for (size_t channel = 0; channel < history.size(); ++channel)
        for (size_t i = 0; i < length; ++i)
            bank.channels[channel].process (history[channel][(historyPosition + i) % length], bank.lowSplit,
                                            bank.highSplit, low, mid, high);
}

void BandMixer::pushHistory (const float* const* input, int numChannels, int numSamples) noexcept
{
    const auto length = history[0].size();
    if (length == 0)
        return;

    for (size_t channel = 0; channel < history.size(); ++channel)
    {
        auto& ring = history[channel];
        const auto* x = (int)channel < numChannels ? input[channel] : nullptr;
        auto position = historyPosition;
        for (int i = 0; i < numSamples; ++i)
        {
            ring[position] = x != nullptr ? x[i] : 0.0f;
            if (++position == length)
                position = 0;
        }
    }
    historyPosition = (historyPosition + (size_t)numSamples) % length;
}
} // namespace qel::fx
