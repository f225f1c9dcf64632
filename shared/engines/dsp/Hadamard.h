#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>

namespace qel::fx
{
/** In-place orthonormal Hadamard mix of a power-of-two number of channels (fast Walsh-Hadamard, scaled by 1/sqrt(N)).
 */
template <std::size_t N>
void hadamardMix (std::array<float, N>& x) noexcept
{
    static_assert (N > 0 && (N & (N - 1)) == 0, "Hadamard size must be a power of two");
    for (std::size_t h = 1; h < N; h *= 2)
        for (std::size_t i = 0; i < N; i += 2 * h)
            for (std::size_t j = i; j < i + h; ++j)
            {
                const float a = x[j], b = x[j + h];
                x[j] = a + b;
                x[j + h] = a - b;
            }
    const float scale = 1.0f / std::sqrt (static_cast<float> (N));
    for (auto& v : x)
        v *= scale;
}

/** Row number mask of the N-point Hadamard matrix that hadamardMix applies, before its scaling: +1 where index AND
    mask has an even number of bits set, -1 where odd. A network takes its fixed mixes of its lines by such rows. */
template <std::size_t N>
[[nodiscard]] constexpr std::array<float, N> hadamardRow (unsigned mask) noexcept
{
    std::array<float, N> row{};
    for (unsigned k = 0; k < N; ++k)
        row[k] = (std::popcount (k & mask) & 1) == 0 ? 1.0f : -1.0f;
    return row;
}

/** Householder reflection mix: x - (2/N) sum(x), orthonormal and cheap. */
template <std::size_t N>
void householderMix (std::array<float, N>& x) noexcept
{
    float sum = 0.0f;
    for (auto v : x)
        sum += v;
    const float d = sum * (2.0f / static_cast<float> (N));
    for (auto& v : x)
        v -= d;
}
} // namespace qel::fx
