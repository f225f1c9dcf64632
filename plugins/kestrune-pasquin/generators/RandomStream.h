#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace qel::pasquin
{
/** Mulberry32: the one random stream of a generator run, seeded per action and passed through every step of it. */
struct RandomStream
{
    std::uint32_t state = 0;

    constexpr explicit RandomStream (std::uint32_t seed) noexcept
        : state (seed)
    {
    }

    /** Uniform in [0, 1). */
    constexpr float draw() noexcept
    {
        state += 0x6D2B79F5u;
        std::uint32_t t = (state ^ (state >> 15)) * (state | 1u);
        t ^= t + (t ^ (t >> 7)) * (t | 61u);
        const double unit = static_cast<double> (t ^ (t >> 14)) / 4294967296.0;
        // The largest values round up to 1 in single precision; keep the draw below 1 so that "a draw below 1"
        // always holds.
        constexpr float belowOne = 0.99999994f;
        return std::min (static_cast<float> (unit), belowOne);
    }

    /** floor(draw × k) within 0..k - 1; 0 without a draw when k < 2. */
    constexpr int randomIndex (int k) noexcept
    {
        if (k < 2)
            return 0;
        return std::clamp (static_cast<int> (draw() * static_cast<float> (k)), 0, k - 1);
    }

    /** 0..count - 1 permuted by Fisher-Yates from the top. */
    template <std::size_t N>
    constexpr std::array<int, N> shuffleIndices (int count) noexcept
    {
        std::array<int, N> order{};
        count = std::clamp (count, 0, static_cast<int> (N));
        for (int i = 0; i < count; ++i)
            order[static_cast<std::size_t> (i)] = i;
        for (int i = count - 1; i >= 1; --i)
        {
            const int j = std::clamp (static_cast<int> (draw() * static_cast<float> (i + 1)), 0, i);
            std::swap (order[static_cast<std::size_t> (i)], order[static_cast<std::size_t> (j)]);
        }
        return order;
    }
};
} // namespace qel::pasquin
