#pragma once

#include <cstdint>

namespace qel::fx
{
/** The engines' noise source: a 32-bit xorshift generator (shifts 13, 17, 5) from a fixed seed. */
struct Xorshift32
{
    std::uint32_t state = 0x2545f491u;

    constexpr Xorshift32() = default;
    constexpr explicit Xorshift32 (std::uint32_t seed) noexcept
        : state (seed)
    {
    }

    constexpr std::uint32_t nextBits() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    /** The state read as a signed 32-bit integer times 2^-31: uniform in -1..1. */
    constexpr float nextBipolar() noexcept
    {
        return static_cast<float> (static_cast<std::int32_t> (nextBits())) * (1.0f / 2147483648.0f);
    }

    /** Uniform in 0..1. */
    constexpr float nextUnipolar() noexcept { return static_cast<float> (nextBits()) * (1.0f / 4294967296.0f); }
};

/** One linear-congruential step, used to give a second channel's generator a seed of its own. */
[[nodiscard]] constexpr std::uint32_t decorrelatedSeed (std::uint32_t seed) noexcept
{
    return seed * 1664525u + 1013904223u;
}
} // namespace qel::fx
