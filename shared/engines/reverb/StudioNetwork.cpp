#include "shared/engines/reverb/StudioNetwork.h"

#include "shared/engines/dsp/HadamardLanes.h"
#include "shared/engines/dsp/LaneMaths.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace qel::fx::studio
{
namespace
{
    [[nodiscard]] constexpr float parity (unsigned bits) noexcept
    {
        int count = 0;
        for (; bits != 0; bits &= bits - 1)
            ++count;
        return (count & 1) == 0 ? 1.0f : -1.0f;
    }

    /** The signs of a row of the 16-point Hadamard matrix: +1 where index AND mask has even parity. */
    [[nodiscard]] constexpr std::array<float, Network::numLines> hadamardRow (unsigned mask) noexcept
    {
        std::array<float, Network::numLines> row{};
        for (unsigned k = 0; k < row.size(); ++k)
            row[k] = parity (k & mask);
        return row;
    }

    constexpr auto leftRow = hadamardRow (13), rightRow = hadamardRow (14);
    constexpr auto midRow = hadamardRow (7), sideRow = hadamardRow (11);
    constexpr float injectionScale = 0.25f; // 1 / sqrt 16

    /** Below this fraction the all-pass interpolator's coefficient nears 1 and it rings; such delays borrow a sample.
     */
    constexpr float smallestFraction = 0.1f;

    constexpr auto lines = static_cast<size_t> (Network::numLines);
    constexpr auto groups = lines / FloatLanes::size;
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
    std::array<FloatLanes, maxRun> left, right;
    std::fill (left.begin(), left.begin() + n, zero);
    std::fill (right.begin(), right.begin() + n, zero);

    // Four lines at a time through the whole run, their states held in registers.
    for (size_t g = 0; g < groups; ++g)
    {
        const size_t first = g * FloatLanes::size;
        const auto load = [first] (const Lanes& values) { return FloatLanes::load (values.data() + first); };
        const FloatLanes lineDelay = load (delay), step = load (increment), lineGain = load (gain);
        const FloatLanes lb0 = load (lowerB0), lb1 = load (lowerB1), la1 = load (lowerA1);
        const FloatLanes ub0 = load (upperB0), ub1 = load (upperB1), ua1 = load (upperA1);
        const FloatLanes leftSigns = load (leftRow), rightSigns = load (rightRow);
        FloatLanes turns = load (phase), state = load (interpolated);
        FloatLanes lx1 = load (lowerX1), ly1 = load (lowerY1), ux1 = load (upperX1), uy1 = load (upperY1);

        // First where each line reads over the run and its interpolator's coefficient, which hang on nothing but the
        // modulation's phase; then the reads and the recursions of the interpolators and the damping. The ring has
        // not advanced over the run, so sample i reads i samples further on; every read lies behind the write
        // position (runFor), so a position wraps only below the ring's start.
        std::array<std::array<std::int32_t, FloatLanes::size>, maxRun> newerAt, olderAt;
        std::array<FloatLanes, maxRun> coefficient;
        std::array<const float*, FloatLanes::size> buffers{};
        std::array<float, FloatLanes::size> writePositions{}, lengths{};
        for (size_t j = 0; j < FloatLanes::size; ++j)
        {
            buffers[j] = rings[first + j].data();
            writePositions[j] = static_cast<float> (rings[first + j].getWritePosition());
            lengths[j] = static_cast<float> (rings[first + j].getLength());
        }
        const FloatLanes ringLength = FloatLanes::load (lengths.data());
        const auto wrapped = [&ringLength, &zero] (FloatLanes p) { return whereBelow (p, zero, p + ringLength, p); };
        FloatLanes runPosition = FloatLanes::load (writePositions.data());

        std::array<FloatLanes, maxRun> modulation;
        lanesSlowSineRun (turns, step, modulation.data(), n);
        const auto place = [&] (auto mayWrap)
        {
            for (int i = 0; i < n; ++i)
            {
                const auto k = static_cast<size_t> (i);
                const FloatLanes total = lineDelay + modulation[k] * depth;

                const FloatLanes truncated = IntLanes::truncated (total).toFloat();
                const FloatLanes fraction = total - truncated;
                const auto borrowing = [&] (FloatLanes ifBorrowed, FloatLanes otherwise)
                { return whereBelow (fraction, FloatLanes::broadcast (smallestFraction), ifBorrowed, otherwise); };
                FloatLanes newer = runPosition - borrowing (truncated - one, truncated), older = newer - one;
                if constexpr (mayWrap)
                {
                    newer = wrapped (newer);
                    older = wrapped (newer - one);
                }
                IntLanes::truncated (newer).store (newerAt[k].data());
                IntLanes::truncated (older).store (olderAt[k].data());
                runPosition = runPosition + one;
                const FloatLanes used = borrowing (fraction + one, fraction);
                coefficient[k] = (one - used) / (one + used);
            }
        };
        // Far enough from the ring's start, no read of the run wraps (the sine stays within +-1, the borrowed
        // sample and the older point reach two further).
        std::array<float, FloatLanes::size> nearest{};
        (runPosition - lineDelay - depth - FloatLanes::broadcast (3.0f)).store (nearest.data());
        if (std::all_of (nearest.begin(), nearest.end(), [] (float p) { return p >= 0.0f; }))
            place (std::false_type{});
        else
            place (std::true_type{});

        for (int i = 0; i < n; ++i)
        {
            const auto k = static_cast<size_t> (i);
            const auto gather = [&buffers] (const std::array<std::int32_t, FloatLanes::size>& at)
            { return FloatLanes::of (buffers[0][at[0]], buffers[1][at[1]], buffers[2][at[2]], buffers[3][at[3]]); };
            const FloatLanes newer = gather (newerAt[k]), older = gather (olderAt[k]);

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
            left[k] = left[k] + leftSigns * o;
            right[k] = right[k] + rightSigns * o;
        }

        const auto keep = [first] (FloatLanes x, Lanes& values) { x.store (values.data() + first); };
        keep (turns, phase);
        keep (state, interpolated);
        keep (lx1, lowerX1);
        keep (ly1, lowerY1);
        keep (ux1, upperX1);
        keep (uy1, upperY1);
    }

    for (int i = 0; i < n; ++i)
    {
        leftTaps[i] = left[static_cast<size_t> (i)].sum();
        rightTaps[i] = right[static_cast<size_t> (i)].sum();
    }
}

void Network::writeRun (int n, const float* mid, const float* side) noexcept
{
    const auto row = [] (const Lanes& signs, size_t g)
    { return FloatLanes::load (signs.data() + g * FloatLanes::size); };
    for (int i = 0; i < n; ++i)
    {
        const auto k = static_cast<size_t> (i);
        std::array<FloatLanes, groups> mixed;
        for (size_t g = 0; g < groups; ++g)
            mixed[g] = FloatLanes::load (outputs[k].data() + g * FloatLanes::size);
        hadamardMix (mixed);

        Lanes lineInputs;
        for (size_t g = 0; g < groups; ++g)
        {
            const FloatLanes injected =
                FloatLanes::broadcast (injectionScale) *
                (row (midRow, g) * FloatLanes::broadcast (mid[i]) + row (sideRow, g) * FloatLanes::broadcast (side[i]));
            lanesClampFeedback (mixed[g] + injected).store (lineInputs.data() + g * FloatLanes::size);
        }
        for (size_t line = 0; line < lines; ++line)
            written[line][k] = lineInputs[line];
    }
    for (size_t line = 0; line < lines; ++line)
        rings[line].writeRun (written[line].data(), n);
}
} // namespace qel::fx::studio
