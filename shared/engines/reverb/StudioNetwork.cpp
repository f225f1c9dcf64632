#include "shared/engines/reverb/StudioNetwork.h"

#include "shared/engines/dsp/HadamardLanes.h"
#include "shared/engines/dsp/LaneMaths.h"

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
    outputs.fill (0.0f);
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

// Each loop over the lines works four of them at a time; only the ring reads and writes go line by line.
void Network::read (float& leftTap, float& rightTap) noexcept
{
    const auto at = [] (Lanes& values, size_t group) { return values.data() + group * FloatLanes::size; };
    const auto load = [&at] (Lanes& values, size_t group) { return FloatLanes::load (at (values, group)); };
    const auto one = FloatLanes::broadcast (1.0f);

    std::array<std::int32_t, numLines> whole{};
    Lanes coefficient{};
    for (size_t g = 0; g < groups; ++g)
    {
        const FloatLanes total =
            load (delay, g) + lanesTurnSine (load (phase, g)) * FloatLanes::broadcast (modulationDepth);
        lanesWrapTurns (load (phase, g) + load (increment, g)).store (at (phase, g));

        const FloatLanes truncated = IntLanes::truncated (total).toFloat();
        const FloatLanes fraction = total - truncated;
        const auto borrowing = [&] (FloatLanes ifBorrowed, FloatLanes otherwise)
        { return whereBelow (fraction, FloatLanes::broadcast (smallestFraction), ifBorrowed, otherwise); };
        IntLanes::truncated (borrowing (truncated - one, truncated)).store (whole.data() + g * FloatLanes::size);
        const FloatLanes used = borrowing (fraction + one, fraction);
        ((one - used) / (one + used)).store (at (coefficient, g));
    }

    Lanes newer{}, older{};
    for (size_t k = 0; k < lines; ++k)
    {
        newer[k] = rings[k].readWhole (whole[k]);
        older[k] = rings[k].readWhole (whole[k] + 1);
    }

    auto left = FloatLanes::broadcast (0.0f), right = left;
    for (size_t g = 0; g < groups; ++g)
    {
        const FloatLanes y = load (coefficient, g) * (load (newer, g) - load (interpolated, g)) + load (older, g);
        y.store (at (interpolated, g));

        const FloatLanes lower =
            load (lowerB0, g) * y + load (lowerB1, g) * load (lowerX1, g) - load (lowerA1, g) * load (lowerY1, g);
        y.store (at (lowerX1, g));
        lower.store (at (lowerY1, g));
        const FloatLanes upper =
            load (upperB0, g) * lower + load (upperB1, g) * load (upperX1, g) - load (upperA1, g) * load (upperY1, g);
        lower.store (at (upperX1, g));
        upper.store (at (upperY1, g));

        const FloatLanes o = upper * load (gain, g);
        o.store (at (outputs, g));
        left = left + FloatLanes::load (leftRow.data() + g * FloatLanes::size) * o;
        right = right + FloatLanes::load (rightRow.data() + g * FloatLanes::size) * o;
    }
    leftTap = left.sum();
    rightTap = right.sum();
}

void Network::write (float mid, float side) noexcept
{
    std::array<FloatLanes, groups> mixed;
    for (size_t g = 0; g < groups; ++g)
        mixed[g] = FloatLanes::load (outputs.data() + g * FloatLanes::size);
    hadamardMix (mixed);

    Lanes written;
    for (size_t g = 0; g < groups; ++g)
    {
        const auto row = [g] (const Lanes& signs) { return FloatLanes::load (signs.data() + g * FloatLanes::size); };
        const FloatLanes injected =
            FloatLanes::broadcast (injectionScale) *
            (row (midRow) * FloatLanes::broadcast (mid) + row (sideRow) * FloatLanes::broadcast (side));
        lanesClampFeedback (mixed[g] + injected).store (written.data() + g * FloatLanes::size);
    }
    for (size_t k = 0; k < lines; ++k)
    {
        rings[k].write (written[k]);
        rings[k].advance();
    }
}
} // namespace qel::fx::studio
