/*
 * Converts between an order index and the sequence of units it stands for, and builds the choice
 * texts from the same decoding so that they match the indices. Both directions keep a shrinking
 * list of unplaced units, and a digit is a position in that list.
 */
#include "chain/ChainOrder.h"

#include <algorithm>

namespace qel::talvik
{
namespace
{
    constexpr std::array<int, chainUnitCount> placeValues{6, 2, 1, 1};
    // Indexed by unit number, so the names must keep the order of ChainUnit.
    constexpr std::array<const char*, chainUnitCount> shortNames{"Gln", "Mod", "Dly", "Rev"};
} // namespace

ChainOrder decodeChainOrder (int index) noexcept
{
    int rest = std::clamp (index, 0, chainOrderCount - 1);
    std::array<int, chainUnitCount> remaining{glitchenUnit, modulationUnit, delayUnit, reverbUnit};
    int remainingCount = chainUnitCount;
    ChainOrder order{};
    for (size_t position = 0; position < order.size(); ++position)
    {
        // Index 9 gives digits 1, 1, 1, 0: modulation, then delay, reverb and Glitchen from what
        // is left.
        const int digit = rest / placeValues[position];
        rest %= placeValues[position];
        order[position] = remaining[size_t (digit)];
        // Closing the gap keeps the rest in ascending order, which encodeChainOrder relies on too.
        std::copy (remaining.begin() + digit + 1, remaining.begin() + remainingCount, remaining.begin() + digit);
        --remainingCount;
    }
    return order;
}

int encodeChainOrder (const ChainOrder& order) noexcept
{
    std::array<int, chainUnitCount> remaining{glitchenUnit, modulationUnit, delayUnit, reverbUnit};
    int remainingCount = chainUnitCount;
    int index = 0;
    for (size_t position = 0; position < order.size(); ++position)
    {
        const auto end = remaining.begin() + remainingCount;
        const auto found = std::find (remaining.begin(), end, order[position]);
        // A repeated or unknown unit is no longer in the list.
        if (found == end)
            return -1;
        index += int (found - remaining.begin()) * placeValues[position];
        std::copy (found + 1, end, found);
        --remainingCount;
    }
    return index;
}

juce::StringArray chainOrderChoices()
{
    juce::StringArray texts;
    for (int index = 0; index < chainOrderCount; ++index)
    {
        juce::StringArray names;
        for (const int unit : decodeChainOrder (index))
            names.add (shortNames[size_t (unit)]);
        texts.add (names.joinIntoString ("-"));
    }
    return texts;
}
} // namespace qel::talvik
