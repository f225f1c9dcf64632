#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace qel::talvik
{
/** The four units of the chain, as the order index counts them. */
enum ChainUnit : int
{
    glitchenUnit = 0,
    modulationUnit = 1,
    delayUnit = 2,
    reverbUnit = 3
};

inline constexpr int chainUnitCount = 4;
inline constexpr int chainOrderCount = 24;

using ChainOrder = std::array<int, chainUnitCount>;

/** The units of an order index, first unit first. The index is a mixed-radix number with place values 6, 2, 1, 1
    whose digits pick, one after another, from the units not yet placed. Out-of-range indices are clamped. */
[[nodiscard]] ChainOrder decodeChainOrder (int index) noexcept;

/** The index of an order of the four units (the page's inverse of decodeChainOrder); -1 when it is not an order. */
[[nodiscard]] int encodeChainOrder (const ChainOrder& order) noexcept;

/** The 24 texts of the order choice, "Gln-Mod-Dly-Rev" to "Rev-Dly-Mod-Gln", each naming its order. */
[[nodiscard]] juce::StringArray chainOrderChoices();
} // namespace qel::talvik
