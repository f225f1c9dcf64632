#pragma once

#include "plugins/kestrune-pasquin/Edition.h"

#include <array>
#include <cstdint>

namespace qel::pasquin
{
/** The per-block values that the engine plays with. */
struct PlaySettings
{
    double stepLength = 0.25; // quarter notes
    float swing = 0;
    float gate = 1.0f;
    std::int32_t transpose = 0; // semitones
    std::int32_t channel = 1;   // 1..16
    std::int32_t pattern = 0;
    bool run = true;
    std::int32_t cc1Number = 74, cc2Number = 71;
    std::int32_t baseNote = 36; // degree 0, octave 0, root C
    std::int32_t direction = 0;
    bool gateClosed = false;     // keys mode Gate with no key held
    std::int32_t chainCount = 0; // patterns 0..chainCount - 1 play in turn; 0 when not chaining
};

/** Step lengths in quarter notes by the Rate parameter's index: 1/4, 1/8., 1/4T, 1/8, 1/16., 1/8T, 1/16, 1/32.,
    1/16T, 1/32. */
inline constexpr std::array<double, 10> rateTable{1.0,       0.75, 2.0 / 3.0, 0.5,       0.375,
                                                  1.0 / 3.0, 0.25, 0.1875,    1.0 / 6.0, 0.125};

/** The index of a choice parameter's plain value: truncated toward zero, within 0..last (NaN gives 0). */
[[nodiscard]] constexpr int choiceIndex (float value, int last) noexcept
{
    return value >= static_cast<float> (last) ? last : (value > 0.0f ? static_cast<int> (value) : 0);
}

/** The plain values of the parameters that playing reads. */
struct PlayParameters
{
    float run = 1, rate = 6, swing = 0, gate = 1, transpose = 0, pattern = 0, channel = 1, cc1 = 74, cc2 = 71,
          direction = 0, chain = 0, chainEnd = 1;
};

/** The play settings of the parameters: choices truncated, numbers rounded (halves to even) and clamped. An
    edition that plays one pattern plays pattern 0 without chaining. */
[[nodiscard]] PlaySettings makePlaySettings (const PlayParameters& parameters, const Edition& e = edition) noexcept;
} // namespace qel::pasquin
