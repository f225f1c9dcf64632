#pragma once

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

    struct Section
    {
        float s1 = 0.0f;
        float s2 = 0.0f;

        /** Returns the low-pass output and writes the high-pass output. */
        float process (float input, const SectionCoefficients& c, float& highPass) noexcept
        {
            const auto t = input - s2;
            const auto band = c.a1 * s1 + c.a2 * t;
            const auto low = s2 + c.a2 * s1 + c.a3 * t;
            s1 = 2.0f * band - s1;
            s2 = 2.0f * low - s2;
            highPass = input - c.k * band - low;
            return low;
        }
    };

    /** A fourth-order Linkwitz-Riley crossover: one section, then a second one on each of its two outputs. */
    struct Crossover
    {
        Section first, lowSecond, highSecond;

        void split (float input, const SectionCoefficients& c, float& low, float& high) noexcept
        {
            float firstHigh = 0.0f, unused = 0.0f;
            const auto firstLow = first.process (input, c, firstHigh);
            low = lowSecond.process (firstLow, c, unused);
            highSecond.process (firstHigh, c, high);
        }
    };

    /** One channel's three crossovers: the high split, then the low split on each of its two sides, so that the
        high band passes the same all-pass phase as the two lower ones. */
    struct ChannelSplit
    {
        Crossover atHigh, lowSideAtLow, highSideAtLow;

        void process (float input, const SectionCoefficients& lowSplit, const SectionCoefficients& highSplit,
                      float& low, float& mid, float& high) noexcept
        {
            float below = 0.0f, above = 0.0f, aboveLow = 0.0f, aboveHigh = 0.0f;
            atHigh.split (input, highSplit, below, above);
            lowSideAtLow.split (below, lowSplit, low, mid);
            highSideAtLow.split (above, lowSplit, aboveLow, aboveHigh);
            high = aboveLow + aboveHigh;
        }
        [[nodiscard]] bool isFinite() const noexcept;
    };

    struct CrossoverBank
    {
        double sampleRate = 44100.0;
        float splitLowHz = 250.0f;
        float splitHighHz = 2500.0f;
        SectionCoefficients lowSplit, highSplit;
        std::array<ChannelSplit, 2> channels;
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
