#pragma once

#include "shared/engines/dsp/FloatLanes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace qel::fx
{
/** Splits a unit's input into low, mid and high bands with two Linkwitz-Riley crossovers and divides it into an
    in-band part, which the engine processes, and an out-of-band part, which passes around the engine. Each band has
    its own amount, so that for example only the lows are distorted. Costs only a history write while every amount
    is 1 (or the unit is off) and the split has faded out. */
class BandMixer
{
public:
    /** Sizes the work buffers and the 60 ms warm-up history (allocates). */
    void prepare (double sampleRate, int blockSize);
    void reset() noexcept;

    /** Target amounts 0..1 of each band sent to the engine, and the two crossover frequencies in Hz. */
    void setTargets (float lowAmount, float midAmount, float highAmount, float splitLowHz, float splitHighHz) noexcept;

    /** Splits min(numSamples, block size) samples of min(2, numChannels) channels into the in-band and out-of-band
        buffers. Returns false, and writes neither, when no banding is needed for this block. */
    bool process (const float* const* input, int numChannels, int numSamples, bool unitOn) noexcept;

    [[nodiscard]] juce::AudioBuffer<float>& getInBand() noexcept { return inBand; }
    [[nodiscard]] juce::AudioBuffer<float>& getOutOfBand() noexcept { return outOfBand; }

    /** The crossover frequencies in use after the last process call, in Hz. */
    [[nodiscard]] float getSplitLowHz() const noexcept { return bank.splitLowHz; }
    [[nodiscard]] float getSplitHighHz() const noexcept { return bank.splitHighHz; }

private:
    /** {k, a1, a2, a3} of a two-state topology-preserving state-variable filter with Butterworth damping. */
    struct SectionCoefficients
    {
        float k = 1.4142135f;
        float a1 = 1.0f;
        float a2 = 0.0f;
        float a3 = 0.0f;
    };

    /** A section's coefficients in every lane. */
    struct LaneCoefficients
    {
        FloatLanes k = FloatLanes::broadcast (0.0f), a1 = k, a2 = k, a3 = k;

        static LaneCoefficients of (const SectionCoefficients& c) noexcept
        {
            return {FloatLanes::broadcast (c.k), FloatLanes::broadcast (c.a1), FloatLanes::broadcast (c.a2),
                    FloatLanes::broadcast (c.a3)};
        }
    };

    /** Four sections side by side, one signal in each lane. */
    struct SectionLanes
    {
        FloatLanes s1 = FloatLanes::broadcast (0.0f), s2 = FloatLanes::broadcast (0.0f);

        /** Returns the low-pass outputs and writes the high-pass outputs. */
        FloatLanes process (FloatLanes input, const LaneCoefficients& c, FloatLanes& highPass) noexcept
        {
            const auto two = FloatLanes::broadcast (2.0f);
            const auto t = input - s2;
            const auto band = c.a1 * s1 + c.a2 * t;
            const auto low = s2 + c.a2 * s1 + c.a3 * t;
            s1 = two * band - s1;
            s2 = two * low - s2;
            highPass = input - c.k * band - low;
            return low;
        }
    };

    /** Lanes 0 and 1 of a, lanes 2 and 3 of b. */
    static FloatLanes lowerPairOf (FloatLanes a, FloatLanes b) noexcept
    {
        static constexpr std::array<float, FloatLanes::size> laneIndices{0.0f, 1.0f, 2.0f, 3.0f};
        return whereBelow (FloatLanes::load (laneIndices.data()), FloatLanes::broadcast (2.0f), a, b);
    }

    /** The low, mid and high band of both channels at one sample. */
    struct Bands
    {
        std::array<float, 2> low, mid, high;
    };

    /** Both channels' fourth-order Linkwitz-Riley crossovers, worked side by side. Each crossover is a section, then a
        second one on each of its two outputs. The high split runs first (on the two channels, each twice over, so
        that its second sections take the low side of both channels and the high side of both in one go); then the
        low split runs on the four signals it gives, each channel's side below and above it, so that the high band
        passes the same all-pass phase as the two lower ones. Lane for lane, the arithmetic of one section. */
    struct CrossoverLanes
    {
        SectionLanes highFirst, highSecond, lowFirst, lowSecondOfLow, lowSecondOfHigh;

        Bands process (float left, float right, const LaneCoefficients& lowSplit,
                       const LaneCoefficients& highSplit) noexcept
        {
            const std::array<float, FloatLanes::size> input{left, right, left, right};
            FloatLanes firstHigh, secondHigh, lowFirstHigh, lowSecondHigh, unused;

            // The high split: below it on lanes 0 and 1, above it on lanes 2 and 3.
            const auto firstLow = highFirst.process (FloatLanes::load (input.data()), highSplit, firstHigh);
            const auto secondLow = highSecond.process (lowerPairOf (firstLow, firstHigh), highSplit, secondHigh);
            const auto belowAndAbove = lowerPairOf (secondLow, secondHigh);

            // The low split of each side: the low and the mid band below the high split, two parts of the high band
            // above it.
            const auto lowFirstLow = lowFirst.process (belowAndAbove, lowSplit, lowFirstHigh);
            std::array<float, FloatLanes::size> lows{}, highs{};
            lowSecondOfLow.process (lowFirstLow, lowSplit, unused).store (lows.data());
            lowSecondOfHigh.process (lowFirstHigh, lowSplit, lowSecondHigh);
            lowSecondHigh.store (highs.data());
            return {{lows[0], lows[1]}, {highs[0], highs[1]}, {lows[2] + highs[2], lows[3] + highs[3]}};
        }
        [[nodiscard]] bool isFinite() const noexcept;
    };

    struct CrossoverBank
    {
        double sampleRate = 44100.0;
        float splitLowHz = 250.0f;
        float splitHighHz = 2500.0f;
        LaneCoefficients lowSplit, highSplit;
        CrossoverLanes lanes;
    };

    static SectionCoefficients coefficientsFor (double hz, double sampleRate) noexcept;
    void resetFilters() noexcept;
    void updateSplits() noexcept;
    void pushHistory (const float* const* input, int numChannels, int numSamples) noexcept;
    void warmUp() noexcept;
    void snapSmoothersToTargets (float splitLowHz, float splitHighHz) noexcept;

    double sampleRate = 44100.0;
    int blockSize = 512;
    CrossoverBank bank;

    float lowAmount = 1.0f;
    float midAmount = 1.0f;
    float highAmount = 1.0f;
    float splitLowTargetHz = 250.0f;
    float splitHighTargetHz = 2500.0f;

    bool primed = false;
    juce::SmoothedValue<float> active{0.0f};
    juce::SmoothedValue<float> lowSmoothed{1.0f}, midSmoothed{1.0f}, highSmoothed{1.0f};
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> splitLowSmoothed{1.0f},
        splitHighSmoothed{1.0f};
    std::vector<float> activeValues, lowValues, midValues, highValues;

    juce::AudioBuffer<float> inBand, outOfBand;

    std::array<std::vector<float>, 2> history;
    size_t historyPosition = 0;
};
} // namespace qel::fx
