#include "shared/engines/reverb/StudioNetwork.h"

#include "shared/engines/dsp/Guards.h"
#include "shared/engines/dsp/Hadamard.h"
#include "shared/engines/dsp/TurnSine.h"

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
    for (auto* state : {&interpolated, &lowerX1, &lowerY1, &upperX1, &upperY1, &outputs})
        state->fill (0.0f);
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

void Network::read (float& leftTap, float& rightTap) noexcept
{
    std::array<int, numLines> whole{};
    Lanes coefficient{};
    for (size_t k = 0; k < lines; ++k)
    {
        const float total = delay[k] + turnSine (phase[k]) * modulationDepth;
        phase[k] = wrapTurns (phase[k] + increment[k]);

        int n = static_cast<int> (total);
        float fraction = total - static_cast<float> (n);
        const bool borrow = fraction < smallestFraction;
        fraction += borrow ? 1.0f : 0.0f;
        n -= borrow ? 1 : 0;
        whole[k] = n;
        coefficient[k] = (1.0f - fraction) / (1.0f + fraction);
    }

    Lanes newer{}, older{};
    for (size_t k = 0; k < lines; ++k)
    {
        newer[k] = rings[k].readWhole (whole[k]);
        older[k] = rings[k].readWhole (whole[k] + 1);
    }

    float left = 0.0f, right = 0.0f;
    for (size_t k = 0; k < lines; ++k)
    {
        const float y = coefficient[k] * (newer[k] - interpolated[k]) + older[k];
        interpolated[k] = y;

        const float lower = lowerB0[k] * y + lowerB1[k] * lowerX1[k] - lowerA1[k] * lowerY1[k];
        lowerX1[k] = y;
        lowerY1[k] = lower;
        const float upper = upperB0[k] * lower + upperB1[k] * upperX1[k] - upperA1[k] * upperY1[k];
        upperX1[k] = lower;
        upperY1[k] = upper;

        const float o = upper * gain[k];
        outputs[k] = o;
        left += leftRow[k] * o;
        right += rightRow[k] * o;
    }
    leftTap = left;
    rightTap = right;
}

void Network::write (float mid, float side) noexcept
{
    hadamardMix (outputs);
    for (size_t k = 0; k < lines; ++k)
        outputs[k] += injectionScale * (midRow[k] * mid + sideRow[k] * side);
    for (size_t k = 0; k < lines; ++k)
    {
        rings[k].write (clampFeedback (outputs[k]));
        rings[k].advance();
    }
}
} // namespace qel::fx::studio
