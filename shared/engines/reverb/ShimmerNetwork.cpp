/*
 * Feeds sixteen modulated delay lines back into each other, working in short runs. Each run has a
 * fixed order: runFor picks its length, readRun fetches every line through its all-passes into
 * returned, filterRun turns that into outputs and two taps, mixRun combines outputs with the
 * caller's returns and input into written, and writeRun puts written into the rings. The split
 * works because a run is kept shorter than the shortest reach, so no read needs a sample of its
 * own run. Delays, modulation phases, filter states and all-pass rings carry over, so each stage
 * is called once per run.
 */
#include "shared/engines/reverb/ShimmerNetwork.h"

#include "shared/engines/dsp/Hadamard.h"
#include "shared/engines/dsp/HadamardLanes.h"
#include "shared/engines/dsp/LaneMaths.h"
#include "shared/engines/dsp/OnePole.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qel::fx::shimmer
{
namespace
{
    struct LineDesign
    {
        float delayMs, modulationHz, firstAllpassMs, secondAllpassMs;
    };

    // setDecay scales only delayMs by size; the all-pass times stay as they stand and count in
    // full towards the loop's length. An entry's index is also its lane and its column in the
    // Hadamard rows.
    constexpr std::array<LineDesign, Network::numLines> lineDesigns{{
        {10.37f, 0.09f, 3.11f, 1.73f},
        {12.89f, 0.13f, 3.89f, 2.11f},
        {15.61f, 0.17f, 4.51f, 2.53f},
        {18.43f, 0.21f, 5.23f, 2.89f},
        {21.29f, 0.26f, 5.87f, 3.31f},
        {24.17f, 0.31f, 6.53f, 3.67f},
        {27.31f, 0.37f, 7.19f, 4.09f},
        {30.53f, 0.43f, 7.83f, 4.43f},
        {33.79f, 0.49f, 8.41f, 4.87f},
        {37.21f, 0.55f, 9.07f, 5.21f},
        {40.87f, 0.61f, 9.73f, 5.59f},
        {44.63f, 0.67f, 10.31f, 5.93f},
        {48.59f, 0.73f, 10.97f, 6.37f},
        {53.17f, 0.79f, 11.59f, 6.71f},
        {58.31f, 0.85f, 12.23f, 7.13f},
        {64.27f, 0.91f, 12.89f, 7.49f},
    }};

    // At size 1 the longest line takes 64.27 ms of these 84.27; readRun holds anything longer at
    // longestReach.
    constexpr double ringSeconds = 0.08427; // the longest line with room for its modulation
    constexpr int ringPadding = 4;
    constexpr double glideSeconds = 0.3;

    // Fixed voicing: the motion sets the depth of the line modulation and the line all-passes' gains.
    constexpr float motion = 0.5f;
    constexpr double modulationSamplesAt44k = 26.0; // at full motion
    constexpr float firstAllpassGain = 0.76f, secondAllpassGain = 0.7f, allpassMotionReduction = 0.3f;

    constexpr double highCutHz = 5000.0, lowBandHz = 450.0;
    // The upper limit stays below 1, so that a loop decays however long the reverb time; the lower
    // one stays above 0, as setDecay divides by the gain.
    constexpr float loudestLoopGain = 0.9995f, quietestLoopGain = 1e-6f;
    constexpr float leastBandKeep = 0.05f;

    constexpr float returnWidth = 1.4f;
    constexpr float injection = 0.35355339f; // 1 / sqrt 8

    constexpr auto lines = static_cast<size_t> (Network::numLines);
    constexpr auto groups = lines / FloatLanes::size;

    constexpr auto row5 = hadamardRow<lines> (5), row6 = hadamardRow<lines> (6), row10 = hadamardRow<lines> (10);

    [[nodiscard]] float samples (double milliseconds, double sampleRate) noexcept
    {
        return static_cast<float> (sampleRate * milliseconds / 1000.0);
    }

    // Four samples of the sixteen lines: four lanes of lines for each of four samples, per group of lines.
    using Block = std::array<std::array<FloatLanes, FloatLanes::size>, groups>;
    using Run = std::array<std::array<float, Network::maxRun>, lines>;
    // Blocks are loaded and stored whole even when a run ends inside one: a run of 6 touches
    // samples 0 to 7.
    static_assert (Network::maxRun % FloatLanes::size == 0, "a run's last block lies within its arrays");

    /** Samples start .. start + 3 of every line of a run, the lines side by side (start at most maxRun - 4). */
    [[nodiscard]] Block loadBlock (const Run& run, int start) noexcept
    {
        Block block;
        for (size_t g = 0; g < groups; ++g)
        {
            auto& b = block[g];
            const auto from = [&] (size_t r)
            { return FloatLanes::load (run[g * FloatLanes::size + r].data() + start); };
            b = {from (0), from (1), from (2), from (3)};
            transpose (b[0], b[1], b[2], b[3]); // from four samples of each line to four lines at each sample
        }
        return block;
    }

    /** The other way: the block's samples into samples start .. start + 3 of every line. */
    void storeBlock (Block block, Run& run, int start) noexcept
    {
        for (size_t g = 0; g < groups; ++g)
        {
            auto& b = block[g];
            // Transposing twice gives back the first layout, so this undoes loadBlock. It works in
            // place, which is why the block is taken by value.
            transpose (b[0], b[1], b[2], b[3]);
            for (size_t r = 0; r < b.size(); ++r)
                b[r].store (run[g * FloatLanes::size + r].data() + start);
        }
    }
} // namespace

void Network::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    glideSteps = static_cast<int> (std::floor (glideSeconds * sampleRate));

    // Only motion above 0.5 lowers the all-pass gains. At 0.5 the amount is 0 and they stay 0.76
    // and 0.7; at 1 they would be 0.532 and 0.49.
    const float motionAmount = std::clamp (2.0f * (motion - 0.5f), 0.0f, 1.0f);
    const float reduction = 1.0f - allpassMotionReduction * motionAmount;
    for (size_t k = 0; k < lines; ++k)
    {
        rings[k].resize (ringPadding + static_cast<int> (ringSeconds * sampleRate));
        // Taken from the ring's own length, so it must follow the resize.
        longestReach[k] = static_cast<float> (rings[k].getLength() - 3);
        firstAllpasses[k].prepare (sampleRate, lineDesigns[k].firstAllpassMs, firstAllpassGain * reduction);
        secondAllpasses[k].prepare (sampleRate, lineDesigns[k].secondAllpassMs, secondAllpassGain * reduction);
        phase[k] = static_cast<float> (k) / static_cast<float> (numLines);
        increment[k] = static_cast<float> (lineDesigns[k].modulationHz / sampleRate);
    }
    // Scaled with the sample rate to keep the sweep the same in time: 13 samples at 44.1 kHz, 26
    // at 88.2 kHz.
    modulationDepth = static_cast<float> ((1.0f - motion) * modulationSamplesAt44k * sampleRate / 44100.0);
    highCutCoefficient = onePoleCoefficient (highCutHz, sampleRate);
    lowBandCoefficient = onePoleCoefficient (lowBandHz, sampleRate);
    reset();
}

void Network::reset() noexcept
{
    // Only the sound is cleared. Line lengths, a glide under way, modulation phases and loop gains
    // stay as they are.
    for (size_t k = 0; k < lines; ++k)
    {
        rings[k].clear();
        firstAllpasses[k].ring.clear();
        secondAllpasses[k].ring.clear();
    }
    highCutState.fill (0.0f);
    lowBandState.fill (0.0f);
    for (auto& sampleOutputs : outputs)
        sampleOutputs.fill (0.0f);
}

void Network::setDecay (float size, float reverbTime, float highFactor, float lowFactor) noexcept
{
    Lanes targets{};
    for (size_t k = 0; k < lines; ++k)
    {
        const auto& design = lineDesigns[k];
        targets[k] = size * samples (design.delayMs, sampleRate);

        // The loop's length includes its two all-passes; each band's gain reaches -60 dB after its own time.
        const auto loopSeconds = static_cast<float> (
            (targets[k] + samples (design.firstAllpassMs + design.secondAllpassMs, sampleRate)) / sampleRate);
        // A gain per pass that reaches -60 dB after the given seconds. With size 1 the first
        // line's loop is 10.37 + 3.11 + 1.73 = 15.21 ms, so 2 s gives 10^(-0.0228), about 0.949.
        const auto gainFor = [loopSeconds] (float seconds) { return std::pow (10.0f, -3.0f * loopSeconds / seconds); };
        gain[k] = std::max (std::min (gainFor (reverbTime), loudestLoopGain), quietestLoopGain);
        // Both band factors are relative to the middle gain, since filterRun multiplies by that
        // gain as well. The limit of 1 means a factor above 1 cannot make a band outlast the
        // middle.
        blend[k] = std::clamp (gainFor (reverbTime * highFactor) / gain[k], leastBandKeep, 1.0f);
        highPassKeep[k] = std::clamp (gainFor (reverbTime * lowFactor) / gain[k], leastBandKeep, 1.0f);
    }

    // The gains above are already renewed; with unchanged lengths a glide under way keeps its
    // steps instead of starting over.
    if (targets == delayTarget)
        return;
    delayTarget = targets;
    // With no whole step to glide over, the division below would be by zero.
    if (glideSteps < 1)
    {
        jumpToTargets();
        return;
    }
    // Steps start from where the lines stand now, so a new target in mid-glide bends the path
    // without a jump. At 44.1 kHz, 264.6 samples over 13230 steps is 0.02 per sample.
    for (size_t k = 0; k < lines; ++k)
        delayStep[k] = (delayTarget[k] - delay[k]) / static_cast<float> (glideSteps);
    delayStepsLeft = glideSteps;
}

void Network::jumpToTargets() noexcept
{
    delay = delayTarget;
    delayStepsLeft = 0;
}

int Network::runFor (int n) const noexcept
{
    // Within a run the glide moves each delay by at most its step per sample and the modulation by its depth; a read
    // touches up to two samples after its position.
    float largestStep = 0.0f;
    // The steps stay set after a glide has landed, which can only make the run shorter, never
    // longer.
    for (const float step : delayStep)
        largestStep = std::max (largestStep, std::abs (step));
    const float shortest = *std::min_element (delay.begin(), delay.end()) - modulationDepth -
                           largestStep * static_cast<float> (maxRun) - 1.0f;
    // A shortest reach of 40.6 allows a run of 38. The result is at least 1 even when the delays
    // are still 0, and n must be at least 1 for the limits to be in order.
    return std::clamp (static_cast<int> (std::floor (shortest)) - 2, 1, std::min (n, maxRun));
}

void Network::readRun (int n) noexcept
{
    const auto at = [] (Lanes& values, size_t group) { return values.data() + group * FloatLanes::size; };
    const auto load = [&at] (Lanes& values, size_t group) { return FloatLanes::load (at (values, group)); };

    // The modulation over the run, then where each line reads at each sample of it, the lines side by side. Sample i
    // reads before the ring has advanced by i, hence i samples nearer.
    std::array<std::array<FloatLanes, maxRun>, groups> modulation;
    for (size_t g = 0; g < groups; ++g)
    {
        FloatLanes turns = load (phase, g);
        lanesSlowSineRun (turns, load (increment, g), modulation[g].data(), n);
        // Stored back so that the next run's modulation carries on where this one ends.
        turns.store (at (phase, g));
    }
    for (int start = 0; start < n; start += FloatLanes::size)
    {
        const int count = std::min (FloatLanes::size, n - start);
        Block reach{};
        for (int j = 0; j < count; ++j)
        {
            const int i = start + j;
            if (delayStepsLeft > 0)
            {
                // The last step lands on the target itself, dropping the rounding gathered by the
                // additions. The count is shared, so it falls once per sample, outside the loop
                // over the lines.
                if (--delayStepsLeft == 0)
                    delay = delayTarget;
                else
                    for (size_t k = 0; k < lines; ++k)
                        delay[k] += delayStep[k];
            }

            // Each delay limited as MirroredRing::readCubic limits it, then shortened by the samples not yet
            // advanced.
            const auto nearer = FloatLanes::broadcast (static_cast<float> (i));
            const auto lowest = FloatLanes::broadcast (2.0f);
            for (size_t g = 0; g < groups; ++g)
            {
                const FloatLanes r =
                    load (delay, g) + modulation[g][static_cast<size_t> (i)] * FloatLanes::broadcast (modulationDepth);
                // A NaN or an infinity fails the comparison and reads at 2 samples instead.
                const FloatLanes finite =
                    whereBelow (abs (r), FloatLanes::broadcast (std::numeric_limits<float>::infinity()), r, lowest);
                // The limit comes before the subtraction: with a longest reach of 3717, a delay of
                // 3800 at sample 5 reads at 3712, the same point of the ring's history that a
                // sample-by-sample read would take.
                reach[g][static_cast<size_t> (j)] = min (max (finite, lowest), load (longestReach, g)) - nearer;
            }
        }
        // Until the loop below replaces them with the samples read there, returned holds read
        // positions.
        storeBlock (reach, returned, start);
    }

    // Each line's reads four samples at a time, then its all-passes over the run.
    for (size_t k = 0; k < lines; ++k)
    {
        float* const run = returned[k].data();
        int i = 0;
        for (; i + FloatLanes::size <= n; i += FloatLanes::size)
            rings[k].readCubic (FloatLanes::load (run + i)).store (run + i);
        for (; i < n; ++i)
            run[i] = rings[k].readCubic (run[i]);

        firstAllpasses[k].processRun (run, n);
        secondAllpasses[k].processRun (run, n);
    }
}

// Each loop over the lines works four of them at a time.
void Network::filterRun (int n, float* leftTaps, float* rightTaps) noexcept
{
    const auto at = [] (Lanes& values, size_t group) { return values.data() + group * FloatLanes::size; };
    const auto load = [&at] (Lanes& values, size_t group) { return FloatLanes::load (at (values, group)); };

    // The loop filter: the highs keep only blend of themselves and the lows highPassKeep, on top of the loop gain.
    const auto one = FloatLanes::broadcast (1.0f);
    const auto highCut = FloatLanes::broadcast (highCutCoefficient),
               lowBand = FloatLanes::broadcast (lowBandCoefficient);
    for (int start = 0; start < n; start += FloatLanes::size)
    {
        const Block block = loadBlock (returned, start);
        // A last block may be partly filled; its lanes past the run's end are loaded but never
        // reach the filter states.
        const int count = std::min (FloatLanes::size, n - start);
        for (int j = 0; j < count; ++j)
        {
            const auto sample = static_cast<size_t> (start + j);
            auto left = FloatLanes::broadcast (0.0f), right = left;
            for (size_t g = 0; g < groups; ++g)
            {
                const FloatLanes x = block[g][static_cast<size_t> (j)], keepHighs = load (blend, g);
                // The one-pole holds what lies below the high cut, so x less this value is the
                // part that blend scales. With x = 1, a state of 0.4 and a blend of 0.5, darker is
                // 0.7.
                const FloatLanes highs = load (highCutState, g) + highCut * (x - load (highCutState, g));
                highs.store (at (highCutState, g));
                const FloatLanes darker = (one - keepHighs) * highs + keepHighs * x;
                const FloatLanes lows = load (lowBandState, g) + lowBand * (darker - load (lowBandState, g));
                lows.store (at (lowBandState, g));
                // For a steady input lows settles at darker, leaving highPassKeep times gain,
                // which is the low band's own gain from setDecay.
                const FloatLanes o = (darker - (one - load (highPassKeep, g)) * lows) * load (gain, g);
                // Kept per sample for mixRun, which needs all sixteen lines of a sample at once.
                o.store (at (outputs[sample], g));
                left = left + FloatLanes::load (row5.data() + g * FloatLanes::size) * o;
                right = right + FloatLanes::load (row10.data() + g * FloatLanes::size) * o;
            }
            leftTaps[sample] = left.sum();
            rightTaps[sample] = right.sum();
        }
    }
}

void Network::mixRun (int n, const float* returnsA, const float* returnsB, const float* inputs) noexcept
{
    const auto scale = FloatLanes::broadcast (injection);
    const auto row = [] (const Lanes& signs, size_t g)
    { return FloatLanes::load (signs.data() + g * FloatLanes::size); };
    for (int start = 0; start < n; start += FloatLanes::size)
    {
        const int count = std::min (FloatLanes::size, n - start);
        Block lineInputs{};
        for (int j = 0; j < count; ++j)
        {
            const auto sample = static_cast<size_t> (start + j);
            std::array<FloatLanes, groups> mixed;
            for (size_t g = 0; g < groups; ++g)
                mixed[g] = FloatLanes::load (outputs[sample].data() + g * FloatLanes::size);
            hadamardMix (mixed);

            const float returnA = returnsA[sample], returnB = returnsB[sample];
            const float mid = 0.5f * (returnA + returnB);
            // The sides are equal and opposite: returns of 1 and 0 give a mid of 0.5, sideA 0.7
            // and sideB -0.7. Equal returns leave only the mid, which enters by the same row as
            // the input.
            const float sideB = returnWidth * (returnB - mid), sideA = returnWidth * (returnA - mid);
            for (size_t g = 0; g < groups; ++g)
            {
                const FloatLanes returns = scale * (row (row6, g) * FloatLanes::broadcast (mid) +
                                                    row (row5, g) * FloatLanes::broadcast (sideB) +
                                                    row (row10, g) * FloatLanes::broadcast (sideA));
                const FloatLanes fed = scale * row (row6, g) * FloatLanes::broadcast (inputs[sample]);
                // The limit acts on the whole sum, so it covers the mix, the returns and the input
                // together.
                lineInputs[g][static_cast<size_t> (j)] = lanesClampFeedback (mixed[g] + returns + fed);
            }
        }
        storeBlock (lineInputs, written, start);
    }
}

void Network::writeRun (int n) noexcept
{
    // This comes last because readRun counts its positions from where the rings stood before the
    // run.
    for (size_t k = 0; k < lines; ++k)
        rings[k].writeRun (written[k].data(), n);
}
} // namespace qel::fx::shimmer
