#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace qel::fx
{
/** One note value of the tempo-synced times and rates. */
struct TempoDivision
{
    const char* text;
    float beats; // quarter notes
};

/** Ordered by note value and, within one note value, triplet, straight, dotted; so the lengths are not monotone
    ("1/16." is longer than "1/8T"). A triplet is 2/3 of its straight value, a dotted value 3/2 of it. */
inline constexpr std::array<TempoDivision, 15> tempoDivisions{{
    {"1/32", 0.125f},
    {"1/16T", 1.0f / 6.0f},
    {"1/16", 0.25f},
    {"1/16.", 0.375f},
    {"1/8T", 1.0f / 3.0f},
    {"1/8", 0.5f},
    {"1/8.", 0.75f},
    {"1/4T", 2.0f / 3.0f},
    {"1/4", 1.0f},
    {"1/4.", 1.5f},
    {"1/2T", 4.0f / 3.0f},
    {"1/2", 2.0f},
    {"1/2.", 3.0f},
    {"1/1", 4.0f},
    {"1/1.", 6.0f},
}};

inline constexpr int lastTempoDivision = int (tempoDivisions.size()) - 1;

/** Row of a scaled position (position x last row): the nearest row, halves to even, within the table. A position
    that is not a number selects row 0. */
[[nodiscard]] int nearestRow (float scaledPosition, int lastRow) noexcept;

/** Division row of a rate control: the higher the position, the shorter the division (1 is "1/32", 0 is "1/1."). */
[[nodiscard]] int divisionRowFalling (float position) noexcept;

/** Division row of a time control: the higher the position, the longer the division (0 is "1/32", 1 is "1/1."). */
[[nodiscard]] int divisionRowRising (float position) noexcept;

/** Beats of the division that a 0..1 rate control selects (see divisionRowFalling). */
[[nodiscard]] float divisionBeats (float position) noexcept;

/** A free modulation period in milliseconds, skewed so that the middle of the travel gives the centre. */
struct PeriodRange
{
    float minimum;
    float maximum;
    float centre;
};

inline constexpr PeriodRange tremoloRateRange{10.0f, 2000.0f, 300.0f};
inline constexpr PeriodRange filterTimeRange{30.0f, 3000.0f, 450.0f};

/** The period of a 0..1 rate control in milliseconds: 1 gives the minimum (fastest), 0 the maximum. A position that
    is not a number reads as 1, the end at which divisionBeats finds its row 0. */
[[nodiscard]] float periodFromNormalised (PeriodRange range, float position) noexcept;

/** The text of a rate control as the page shows it: the division name when synced, else the free period
    ("300 ms", "12.5 ms"). */
[[nodiscard]] juce::String periodText (PeriodRange range, float position, bool synced);
} // namespace qel::fx
