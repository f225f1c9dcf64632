#pragma once

#include "shared/engines/dsp/FloatLanes.h"

#include <array>

namespace qel::fx
{
/** hadamardMix of 16 channels held as four lanes of four (channel 4 i + j in lane j of rows[i]): the same butterflies
    in the same order, so the same values. The pairs within a row are reached by turning the rows into columns. */
inline void hadamardMix (std::array<FloatLanes, 4>& rows) noexcept
{
    const auto butterfly = [] (FloatLanes& a, FloatLanes& b) noexcept
    {
        const FloatLanes sum = a + b;
        b = a - b;
        a = sum;
    };

    transpose (rows[0], rows[1], rows[2], rows[3]); // rows[j] now holds channels j, j + 4, j + 8, j + 12
    butterfly (rows[0], rows[1]);                   // pairs 1 apart
    butterfly (rows[2], rows[3]);
    butterfly (rows[0], rows[2]); // pairs 2 apart
    butterfly (rows[1], rows[3]);
    transpose (rows[0], rows[1], rows[2], rows[3]);
    butterfly (rows[0], rows[1]); // pairs 4 apart
    butterfly (rows[2], rows[3]);
    butterfly (rows[0], rows[2]); // pairs 8 apart
    butterfly (rows[1], rows[3]);

    const auto scale = FloatLanes::broadcast (0.25f); // 1 / sqrt 16
    for (auto& row : rows)
        row = row * scale;
}
} // namespace qel::fx
