/*
 * Splits up to two channels into low, mid and high bands and divides each band between two
 * buffers: inBand gets the share given by the band's amount, outOfBand the remainder. setTargets
 * only stores values, which process takes up at its next block and smooths. process returns true
 * when it has filled the buffers, and false when no banding is needed or possible, in which case
 * they must not be used. Recent input is recorded in either state, so that the crossovers can be
 * run in before banding starts. prepare allocates everything and must come first.
 */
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
bool BandMixer::CrossoverLanes::isFinite() const noexcept
{
    // Each section has two states in every lane. One non-finite value anywhere fails the whole
    // bank, because process clears it as a whole.
    for (const auto* section : {&highFirst, &highSecond, &lowFirst, &lowSecondOfLow, &lowSecondOfHigh})
    {
        std::array<float, FloatLanes::size> s1{}, s2{};
        section->s1.store (s1.data());
        section->s2.store (s2.data());
        for (std::size_t lane = 0; lane < s1.size(); ++lane)
            if (! std::isfinite (s1[lane]) || ! std::isfinite (s2[lane]))
                return false;
    }
    return true;
}

//==============================================================================
BandMixer::SectionCoefficients BandMixer::coefficientsFor (double hz, double rate) noexcept
{
    // The tangent prewarps the frequency so that the digital corner lands on hz, and √2 is the
    // damping of a Butterworth section. The cap keeps the argument below π/2, where the tangent
    // blows up. For 250 Hz at 44.1 kHz, c is about 0.0178 and a1 about 0.975.
    const auto c = std::tan (std::numbers::pi * std::min (hz, highestCoefficientRatio * rate) / rate);
    const auto a1 = 1.0 / (1.0 + std::numbers::sqrt2 * c + c * c);
    return {1.4142135f, static_cast<float> (a1), static_cast<float> (c * a1), static_cast<float> (c * c * a1)};
}

void BandMixer::resetFilters() noexcept
{
    bank.lanes = {};
    updateSplits();
}

// Needed after every change of the bank's frequencies or rate, since the crossovers read only
// these coefficients.
void BandMixer::updateSplits() noexcept
{
    bank.lowSplit = LaneCoefficients::of (coefficientsFor (bank.splitLowHz, bank.sampleRate));
    bank.highSplit = LaneCoefficients::of (coefficientsFor (bank.splitHighHz, bank.sampleRate));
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

    // These sizes are the limit for process, which cuts longer blocks to blockSize and so never
    // allocates.
    inBand.setSize (2, blockSize);
    outOfBand.setSize (2, blockSize);
    inBand.clear();
    outOfBand.clear();
    for (auto* values : {&activeValues, &lowValues, &midValues, &highValues})
        values->assign ((size_t)blockSize, 0.0f);

    const auto historyLength = (size_t)std::ceil (historySeconds * sampleRate) + 1;
    for (auto& ring : history)
        ring.assign (historyLength, 0.0f);

    // About 882 samples at 44.1 kHz, and about 1323 for the split glide below.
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
    // Forces the next banded block to snap the splits and warm up the crossovers, which is why the
    // split smoothers need no reset here.
    primed = false;
    // Banding starts from weight 0, so after a reset it fades in from the plain input.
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
    // After the target falls to 0 the bands keep running until the fade-out has ended; stopping at
    // once would click.
    const auto needed = active.getTargetValue() > 0.0f || active.isSmoothing() || active.getCurrentValue() != 0.0f;

    const auto highestHz = std::min (highestSplitRatio * (float)sampleRate, highestSplitHz);
    auto splitLowHz = std::isfinite (splitLowTargetHz) ? splitLowTargetHz : defaultSplitLowHz;
    // Capping the low split at highestHz / 1.5 leaves room for the spacing, so the high split can
    // meet both of its limits. At 44.1 kHz highestHz is 12000: a request for 10000 and 9000 Hz
    // becomes 8000 and 12000 Hz.
    splitLowHz = std::min (std::max (splitLowHz, lowestSplitHz), highestHz / splitSpacing);
    auto splitHighHz = std::isfinite (splitHighTargetHz) ? splitHighTargetHz : defaultSplitHighHz;
    splitHighHz = std::min (std::max (splitHighHz, splitSpacing * splitLowHz), highestHz);

    if (! needed)
    {
        // While idle, the smoothers sit on their targets, so that banding later starts with the
        // current settings rather than gliding from old ones.
        snapSmoothersToTargets (splitLowHz, splitHighHz);
        primed = false;
        pushHistory (input, numChannels, samples);
        return false;
    }

    if (! primed)
    {
        snapSmoothersToTargets (splitLowHz, splitHighHz);
        // The order matters: clear the states, set the frequencies, compute the coefficients, and
        // only then run the history through. The history ends just before this block, so the
        // filters continue into it as if they had been running all along.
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

    // A smoother at rest gives its target every sample.
    const auto fillValues = [samples] (auto& smoother, std::vector<float>& values)
    {
        if (smoother.isSmoothing())
            for (size_t i = 0; i < (size_t)samples; ++i)
                values[i] = smoother.getNextValue();
        else
            std::fill_n (values.begin(), samples, smoother.getTargetValue());
    };
    fillValues (active, activeValues);
    fillValues (lowSmoothed, lowValues);
    fillValues (midSmoothed, midValues);
    fillValues (highSmoothed, highValues);

    auto* const* engineSide = inBand.getArrayOfWritePointers();
    auto* const* bypassSide = outOfBand.getArrayOfWritePointers();
    for (int start = 0; start < samples;)
    {
        const auto gliding = splitLowSmoothed.isSmoothing() || splitHighSmoothed.isSmoothing();
        // During a glide the work goes in steps of 16 samples, each with one coefficient set. Once
        // both splits have arrived, the remainder of the block is a single chunk.
        const auto chunk = gliding ? std::min (glideUpdateSamples, samples - start) : samples - start;
        if (gliding)
        {
            // Skipping first gives the whole chunk the frequency that the glide reaches at its
            // end, so the last chunk lands on the target itself.
            splitLowSmoothed.skip (chunk);
            splitHighSmoothed.skip (chunk);
        }

        const auto lowHz = gliding ? splitLowSmoothed.getCurrentValue() : splitLowHz;
        const auto highHz = gliding ? splitHighSmoothed.getCurrentValue() : splitHighHz;
        // An exact comparison is enough: resting splits repeat the same float and save the
        // tangents, while any change brings new coefficients.
        if (lowHz != bank.splitLowHz || highHz != bank.splitHighHz)
        {
            bank.splitLowHz = lowHz;
            bank.splitHighHz = highHz;
            updateSplits();
        }

        // The crossovers run on copies: in the bank, every store to the outputs could change them.
        auto lanes = bank.lanes;
        const auto lowSplit = bank.lowSplit, highSplit = bank.highSplit;
        for (int i = start; i < start + chunk; ++i)
        {
            const auto weight = activeValues[(size_t)i];
            const auto lowAmt = lowValues[(size_t)i];
            const auto midAmt = midValues[(size_t)i];
            const auto highAmt = highValues[(size_t)i];

            // A single channel leaves the second channel's crossovers to run on silence.
            const auto left = input[0][i];
            const auto right = channels > 1 ? input[1][i] : 0.0f;
            const auto bands = lanes.process (left, right, lowSplit, highSplit);
            for (int channel = 0; channel < channels; ++channel)
            {
                const auto c = (size_t)channel;
                const auto x = input[channel][i];
                const auto low = bands.low[c], mid = bands.mid[c], high = bands.high[c];
                // At weight 0 this is exactly x. With weight 1 and amounts 1, 0.5 and 0, the
                // engine side gets low + mid / 2 and the bypass side mid / 2 + high. The two sides
                // always add up to weight × (low + mid + high) + (1 - weight) × x, whatever the
                // amounts.
                engineSide[channel][i] = (lowAmt * low + midAmt * mid + highAmt * high - x) * weight + x;
                bypassSide[channel][i] =
                    ((1.0f - lowAmt) * low + (1.0f - midAmt) * mid + (1.0f - highAmt) * high) * weight;
            }
        }
        // The copy must be stored back before the next chunk, which starts from the bank again.
        bank.lanes = lanes;
        start += chunk;
    }

    // A non-finite state would feed back into every later sample, so all crossovers restart from
    // silence while the split coefficients stay.
    if (! bank.lanes.isFinite())
        bank.lanes = {};

    // Recorded while banding too, and only after the warm-up has read the earlier samples;
    // otherwise this block would pass through the filters twice.
    pushHistory (input, numChannels, samples);
    return true;
}

void BandMixer::warmUp() noexcept
{
    const auto length = history[0].size();
    auto lanes = bank.lanes;
    for (size_t i = 0; i < length; ++i)
    {
        // historyPosition is the next place to write and therefore holds the oldest sample. With
        // length 5 and position 2 the order is 2, 3, 4, 0, 1, oldest to newest. The bands that
        // come out are dropped, as only the filter states matter.
        const auto at = (historyPosition + i) % length;
        lanes.process (history[0][at], history[1][at], bank.lowSplit, bank.highSplit);
    }
    bank.lanes = lanes;
}

// Both channels start from the same position, which moves on once at the end, so they stay
// aligned. A missing channel is written as zeros rather than keeping stale samples.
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
    // With length 5, position 3 and 4 samples, places 3, 4, 0 and 1 are written and the position
    // becomes 7 mod 5 = 2. This also holds for blocks longer than the ring, of which the newest
    // samples remain.
    historyPosition = (historyPosition + (size_t)numSamples) % length;
}
} // namespace qel::fx
