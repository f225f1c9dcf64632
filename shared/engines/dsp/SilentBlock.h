#pragma once

#include <bit>
#include <cstdint>

namespace qel::fx
{
/** Whether every one of the n samples is +0.0f, its sign included: the silence on which a stage whose state is zero
    gives +0.0f out and keeps its state at zero, so that it can leave the block alone. A -0.0f does not count: a
    filter may turn it into +0.0f, and skipping would then keep a sign that running would not. A null pointer (an
    absent channel) is silent. */
[[nodiscard]] inline bool isSilentBlock (const float* samples, int n) noexcept
{
    if (samples == nullptr)
        return true;
    std::uint32_t bits = 0; // no early exit: the loop stays a plain vector OR
    for (int i = 0; i < n; ++i)
        bits |= std::bit_cast<std::uint32_t> (samples[i]);
    return bits == 0;
}

/** Whether two floats are the same to the bit, a zero's sign included: the test that a step of silence has left a
    state where it was, so that every further step would too. */
[[nodiscard]] inline bool sameBits (float a, float b) noexcept
{
    return std::bit_cast<std::uint32_t> (a) == std::bit_cast<std::uint32_t> (b);
}
} // namespace qel::fx
