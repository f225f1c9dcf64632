#include "shared/engines/reverb/StudioNetwork.h"

#include "shared/engines/dsp/Hadamard.h"
#include "shared/engines/dsp/HadamardLanes.h"
#include "shared/engines/dsp/LaneMaths.h"
#include "shared/engines/dsp/SlowSineRuns.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qel::fx::studio
{
namespace
{
    constexpr auto lines = static_cast<size_t> (Network::numLines);
    constexpr auto groups = lines / FloatLanes::size;

    constexpr auto leftRow = hadamardRow<lines> (13), rightRow = hadamardRow<lines> (14);
    constexpr auto midRow = hadamardRow<lines> (7), sideRow = hadamardRow<lines> (11);
    constexpr float injectionScale = 0.25f; // 1 / sqrt 16

    /** Whether, in each group of four lines, the side row has the signs of the mid row (+1) or their opposites (-1);
        0 where it has neither. */
    [[nodiscard]] constexpr std::array<float, Network::numLines / 4> sideAgainstMid() noexcept
    {
        std::array<float, Network::numLines / 4> sign{};
        for (size_t g = 0; g < sign.size(); ++g)
        {
            sign[g] = midRow[4 * g] * sideRow[4 * g];
            for (size_t j = 1; j < 4; ++j)
                if (midRow[4 * g + j] * sideRow[4 * g + j] != sign[g])
                    sign[g] = 0.0f;
        }
        return sign;
    }
    constexpr auto sideSigns = sideAgainstMid();
    static_assert (std::all_of (sideSigns.begin(), sideSigns.end(), [] (float x) { return x != 0.0f; }),
                   "each group's side row is its mid row or its opposite");

    /** Below this fraction the all-pass interpolator's coefficient nears 1 and it rings; such delays borrow a sample.
     */
    constexpr float smallestFraction = 0.1f;
} // namespace

void Network::prepare (const std::array<int, numLines>& ringLengths)
{
    for (size_t k = 0; k < lines; ++k)
    {
        rings[k].resize (ringLengths[k]);
        phase[k] = static_cast<float> (k) / static_cast<float> (numLines);
    }
    reset();
}

void Network::reset() noexcept
{
    for (auto& ring : rings)
        ring.clear();
    for (auto* state : {&interpolated, &lowerX1, &lowerY1, &upperX1, &upperY1})
        state->fill (0.0f);
    for (auto& sample : outputs)
        sample.fill (0.0f);
}

void Network::setLine (int line, float feedbackGain, const DampingPair& damping, float modulationIncrement) noexcept
{
    const auto k = static_cast<size_t> (line);
    gain[k] = feedbackGain;
    increment[k] = modulationIncrement;
    lowerB0[k] = damping.lower.b0;
    lowerB1[k] = damping.lower.b1;
    lowerA1[k] = damping.lower.a1;
    upperB0[k] = damping.upper.b0;
    upperB1[k] = damping.upper.b1;
    upperA1[k] = damping.upper.a1;
}

int Network::runFor (int n) const noexcept
{
    // The modulation reaches modulationDepth nearer, the interpolator one sample more; the ring has not advanced over
    // the run when it is read.
    const float shortest = *std::min_element (delay.begin(), delay.end()) - modulationDepth - 2.0f;
    return std::clamp (static_cast<int> (std::floor (shortest)), 1, std::min (n, maxRun));
}

void Network::readRun (int n, float* leftTaps, float* rightTaps) noexcept
{
    const auto one = FloatLanes::broadcast (1.0f), depth = FloatLanes::broadcast (modulationDepth);
    const auto zero = FloatLanes::broadcast (0.0f);

    // The modulation of every line over the run first, all groups together (their phases are recursions).
    std::array<FloatLanes, groups> turns, steps;
    for (size_t g = 0; g < groups; ++g)
    {
        turns[g] = FloatLanes::load (phase.data() + g * FloatLanes::size);
        steps[g] = FloatLanes::load (increment.data() + g * FloatLanes::size);
    }
    std::array<std::array<FloatLanes, groups>, maxRun> modulation;
    lanesSlowSineRuns (turns, steps, modulation.data(), n);
    for (size_t g = 0; g < groups; ++g)
        turns[g].store (phase.data() + g * FloatLanes::size);

    // Four lines at a time through the whole run, their states held in registers.
    for (size_t g = 0; g < groups; ++g)
    {
        const size_t first = g * FloatLanes::size;
        const auto load = [first] (const Lanes& values) { return FloatLanes::load (values.data() + first); };
        const FloatLanes lineDelay = load (delay), lineGain = load (gain);
        const FloatLanes lb0 = load (lowerB0), lb1 = load (lowerB1), la1 = load (lowerA1);
        const FloatLanes ub0 = load (upperB0), ub1 = load (upperB1), ua1 = load (upperA1);
        FloatLanes state = load (interpolated);
        FloatLanes lx1 = load (lowerX1), ly1 = load (lowerY1), ux1 = load (upperX1), uy1 = load (upperY1);

        std::array<const float*, FloatLanes::size> buffers{};
        std::array<float, FloatLanes::size> writePositions{}, lengths{};
        for (size_t j = 0; j < FloatLanes::size; ++j)
        {
            buffers[j] = rings[first + j].data();
            writePositions[j] = static_cast<float> (rings[first + j].getWritePosition());
            lengths[j] = static_cast<float> (rings[first + j].getLength());
        }
        const FloatLanes ringLength = FloatLanes::load (lengths.data());

        // First where each line reads over the run and its interpolator's coefficient, which hang on nothing but the
        // modulation's phase. The ring has not advanced over the run, so sample i reads i samples further on; every
        // read lies behind the write position (runFor), so a position can only fall below the ring's start, and is
        // kept here as it falls (wrapped where it is read).
        std::array<FloatLanes, maxRun> newerAt, coefficient;
        FloatLanes runPosition = FloatLanes::load (writePositions.data());
        for (int i = 0; i < n; ++i)
        {
            const auto k = static_cast<size_t> (i);
            const FloatLanes total = lineDelay + modulation[k][g] * depth;
            const FloatLanes truncated = IntLanes::truncated (total).toFloat();
            const FloatLanes fraction = total - truncated;
            const FloatLanes borrowed = whereBelow (fraction, FloatLanes::broadcast (smallestFraction), one, zero);
            newerAt[k] = runPosition - (truncated - borrowed);
            runPosition = runPosition + one;
            const FloatLanes used = fraction + borrowed;
            coefficient[k] = (one - used) / (one + used);
        }

        // The recursions of the interpolators and the damping, from the two points each line reads.
        const auto filter = [&] (size_t k, FloatLanes newer, FloatLanes older)
        {
            const FloatLanes y = coefficient[k] * (newer - state) + older;
            state = y;
            const FloatLanes lower = lb0 * y + lb1 * lx1 - la1 * ly1;
            lx1 = y;
            ly1 = lower;
            const FloatLanes upper = ub0 * lower + ub1 * ux1 - ua1 * uy1;
            ux1 = lower;
            uy1 = upper;

            const FloatLanes o = upper * lineGain;
            o.store (outputs[k].data() + first);
        };
        const auto wrapped = [&ringLength, &zero] (FloatLanes p) { return whereBelow (p, zero, p + ringLength, p); };
        const auto gather = [&buffers] (FloatLanes at)
        {
            std::array<std::int32_t, FloatLanes::size> index{};
            IntLanes::truncated (at).store (index.data());
            return FloatLanes::of (buffers[0][index[0]], buffers[1][index[1]], buffers[2][index[2]],
                                   buffers[3][index[3]]);
        };

        // The read points move by far less than a sample a sample, so over four samples a line mostly reads five
        // neighbours, each sample's newer point being the next one's older: four loads of the first four, turned from
        // lines into samples, and the fifth apart, in place of thirty-two single reads. Where a line's delay steps, or
        // its points straddle the ring's start, the samples are read one by one.
        const auto c = [] (float x) { return FloatLanes::broadcast (x); };
        int i = 0;
        for (; i + FloatLanes::size <= n; i += FloatLanes::size)
        {
            const auto k = static_cast<size_t> (i);
            const FloatLanes p0 = newerAt[k], p1 = newerAt[k + 1], p2 = newerAt[k + 2], p3 = newerAt[k + 3];
            const FloatLanes stepped = abs (p1 - p0 - c (1.0f)) + abs (p2 - p0 - c (2.0f)) + abs (p3 - p0 - c (3.0f));
            const FloatLanes straddles = whereBelow (p0 - one, zero, whereBelow (p3, zero, zero, one), zero);
            if ((stepped + straddles).sum() == 0.0f)
            {
                std::array<std::int32_t, FloatLanes::size> start{};
                IntLanes::truncated (whereBelow (p3, zero, p0 + ringLength, p0)).store (start.data());
                const auto from = [&] (size_t j) { return FloatLanes::load (buffers[j] + start[j] - 1); };
                FloatLanes point0 = from (0), point1 = from (1), point2 = from (2), point3 = from (3);
                transpose (point0, point1, point2, point3);
                const FloatLanes point4 = FloatLanes::of (buffers[0][start[0] + 3], buffers[1][start[1] + 3],
                                                          buffers[2][start[2] + 3], buffers[3][start[3] + 3]);
                filter (k, point1, point0);
                filter (k + 1, point2, point1);
                filter (k + 2, point3, point2);
                filter (k + 3, point4, point3);
            }
            else
                for (size_t m = k; m < k + FloatLanes::size; ++m)
                    filter (m, gather (wrapped (newerAt[m])), gather (wrapped (newerAt[m] - one)));
        }
        for (; i < n; ++i)
        {
            const auto k = static_cast<size_t> (i);
            filter (k, gather (wrapped (newerAt[k])), gather (wrapped (newerAt[k] - one)));
        }

        const auto keep = [first] (FloatLanes x, Lanes& values) { x.store (values.data() + first); };
        keep (state, interpolated);
        keep (lx1, lowerX1);
        keep (ly1, lowerY1);
        keep (ux1, upperX1);
        keep (uy1, upperY1);
    }

    // The two taps of each sample: its outputs signed by a row of the matrix, four lines at a time, then the lanes.
    std::array<FloatLanes, groups> leftSigns, rightSigns;
    for (size_t g = 0; g < groups; ++g)
    {
        leftSigns[g] = FloatLanes::load (leftRow.data() + g * FloatLanes::size);
        rightSigns[g] = FloatLanes::load (rightRow.data() + g * FloatLanes::size);
    }
    for (int i = 0; i < n; ++i)
    {
        const auto& sample = outputs[static_cast<size_t> (i)];
        FloatLanes left = zero, right = zero;
        for (size_t g = 0; g < groups; ++g)
        {
            const FloatLanes o = FloatLanes::load (sample.data() + g * FloatLanes::size);
            left = left + leftSigns[g] * o;
            right = right + rightSigns[g] * o;
        }
        leftTaps[i] = left.sum();
        rightTaps[i] = right.sum();
    }
}

void Network::writeRun (int n, const float* mid, const float* side) noexcept
{
    const auto row = [] (const Lanes& signs, size_t g)
    { return FloatLanes::load (signs.data() + g * FloatLanes::size); };

    // What goes back into the lines at sample k: the mix of their outputs and the injected input, four lines a row.
    using Rows = std::array<FloatLanes, groups>;
    const auto lineInputs = [&] (size_t k)
    {
        Rows mixed;
        for (size_t g = 0; g < groups; ++g)
            mixed[g] = FloatLanes::load (outputs[k].data() + g * FloatLanes::size);
        hadamardMix (mixed);

        // A group injects its mid row times mid + side where its side row agrees with it, mid - side where it is
        // the opposite: the same values as the two rows apart, the signs of +-1 being exact.
        const auto withSide = FloatLanes::broadcast (injectionScale * (mid[k] + side[k]));
        const auto againstSide = FloatLanes::broadcast (injectionScale * (mid[k] - side[k]));
        for (size_t g = 0; g < groups; ++g)
        {
            const FloatLanes injected = row (midRow, g) * (sideSigns[g] > 0.0f ? withSide : againstSide);
            mixed[g] = lanesClampFeedback (mixed[g] + injected);
        }
        return mixed;
    };

    // Four samples at a time, turned from samples into lines, so that each line's four take one store.
    int i = 0;
    for (; i + FloatLanes::size <= n; i += FloatLanes::size)
    {
        const auto k = static_cast<size_t> (i);
        std::array<Rows, FloatLanes::size> at{lineInputs (k), lineInputs (k + 1), lineInputs (k + 2),
                                              lineInputs (k + 3)};
        for (size_t g = 0; g < groups; ++g)
        {
            transpose (at[0][g], at[1][g], at[2][g], at[3][g]);
            for (size_t j = 0; j < FloatLanes::size; ++j)
                at[j][g].store (written[g * FloatLanes::size + j].data() + k);
        }
    }
    for (; i < n; ++i)
    {
        const auto k = static_cast<size_t> (i);
        Lanes values;
        const Rows inputs = lineInputs (k);
        for (size_t g = 0; g < groups; ++g)
            inputs[g].store (values.data() + g * FloatLanes::size);
        for (size_t line = 0; line < lines; ++line)
            written[line][k] = values[line];
    }
    for (size_t line = 0; line < lines; ++line)
        rings[line].writeRun (written[line].data(), n);
}
} // namespace qel::fx::studio
