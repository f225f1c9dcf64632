#pragma once

#include <array>
#include <cstddef>

namespace qel::pasquin
{
/** What one edition of the sequencer offers. The two editions are built from the same sources; the one that a
    build compiles is chosen by the definition KESTRUNE_PASQUIN_FREE, and the generators, the key handling and the
    play settings read it from here rather than asking which edition they are in. */
struct Edition
{
    const char* productName;
    bool allPatterns; // false: only pattern 0 plays and is edited
    bool chaining;    // patterns may play one after the other
    bool keySwitches; // notes 24..31 choose the pattern
    bool mutation;    // from the page and automatically
    bool historyRecall;
    bool lanePalette;
    bool midiExport;
    std::array<int, 6> styles; // rows of the style table on offer, the first numStyles of them
    std::size_t numStyles;

    [[nodiscard]] constexpr bool offersStyle (int styleIndex) const noexcept
    {
        for (std::size_t i = 0; i < numStyles; ++i)
            if (styles[i] == styleIndex)
                return true;
        return false;
    }
};

inline constexpr Edition fullEdition{.productName = "Kestrune Pasquin",
                                     .allPatterns = true,
                                     .chaining = true,
                                     .keySwitches = true,
                                     .mutation = true,
                                     .historyRecall = true,
                                     .lanePalette = true,
                                     .midiExport = true,
                                     .styles = {0, 1, 2, 3, 4, 5},
                                     .numStyles = 6};

/** One pattern without chaining, no key switches, no mutation or recall, no lane palette, no MIDI files, and the
    styles Acid and Arp. */
inline constexpr Edition freeEdition{.productName = "Kestrune Pasquin Free",
                                     .allPatterns = false,
                                     .chaining = false,
                                     .keySwitches = false,
                                     .mutation = false,
                                     .historyRecall = false,
                                     .lanePalette = false,
                                     .midiExport = false,
                                     .styles = {0, 4},
                                     .numStyles = 2};

#if defined(KESTRUNE_PASQUIN_FREE) && KESTRUNE_PASQUIN_FREE
inline constexpr const Edition& edition = freeEdition;
#else
inline constexpr const Edition& edition = fullEdition;
#endif

/** The style row that a generator run uses for the Style parameter's value: the value truncated and clamped to the
    table, or the first style when the edition does not offer that one. */
[[nodiscard]] constexpr int offeredStyleIndex (float styleParameter, const Edition& e = edition) noexcept
{
    int index = styleParameter >= 5.0f ? 5 : (styleParameter > 0.0f ? static_cast<int> (styleParameter) : 0);
    return e.offersStyle (index) ? index : 0;
}
} // namespace qel::pasquin
