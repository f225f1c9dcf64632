#pragma once

#include "shared/engines/parameters/SyncedTimeRange.h"

#include <array>

namespace qel::mirrel
{
/** The grain rate's note values: four shorter ones ahead of the tempo divisions, "1/128" to "1/1.". */
inline constexpr std::array<fx::TempoDivision, 19> grainRateDivisions{{
    {"1/128", 0.03125f},    {"1/64T", 1.0f / 24.0f}, {"1/64", 0.0625f}, {"1/32T", 1.0f / 12.0f}, {"1/32", 0.125f},
    {"1/16T", 1.0f / 6.0f}, {"1/16", 0.25f},         {"1/16.", 0.375f}, {"1/8T", 1.0f / 3.0f},   {"1/8", 0.5f},
    {"1/8.", 0.75f},        {"1/4T", 2.0f / 3.0f},   {"1/4", 1.0f},     {"1/4.", 1.5f},          {"1/2T", 4.0f / 3.0f},
    {"1/2", 2.0f},          {"1/2.", 3.0f},          {"1/1", 4.0f},     {"1/1.", 6.0f},
}};

/** The grain offset's note values: none, then every grain rate division. Offset row i + 1 is rate row i. */
inline constexpr std::array<fx::TempoDivision, 20> grainOffsetDivisions = []
{
    std::array<fx::TempoDivision, 20> rows{{{"0 ms", 0.0f}}};
    for (size_t i = 0; i < grainRateDivisions.size(); ++i)
        rows[i + 1] = grainRateDivisions[i];
    return rows;
}();

/** The synced LFO's cycle lengths; a higher "Mod Rate" selects a shorter one. */
inline constexpr std::array<fx::TempoDivision, 6> lfoRateDivisions{{
    {"1/8", 0.5f},
    {"1/4", 1.0f},
    {"1/2", 2.0f},
    {"1/1", 4.0f},
    {"2", 8.0f},
    {"4", 16.0f},
}};

/** One "Stretch Length" choice: a length in beats, or in bars of the host's time signature. */
struct StretchLength
{
    const char* text;
    float length;
    bool inBars;
};

inline constexpr std::array<StretchLength, 6> stretchLengths{{
    {"1/16", 0.25f, false},
    {"1/8", 0.5f, false},
    {"1/4", 1.0f, false},
    {"1/2", 2.0f, false},
    {"1 Bar", 1.0f, true},
    {"2 Bars", 2.0f, true},
}};

/** 30..1000 ms with 120 ms at the middle of the travel, over the tempo divisions (only its range is used). */
[[nodiscard]] fx::SyncedTimeRange grainSizeRange();
/** 1..200 grains a second with 12 at the middle; a rate over the grain rate divisions. */
[[nodiscard]] fx::SyncedTimeRange grainRateRange();
/** 20..2000 ms with 300 ms at the middle; a time over the tempo divisions. */
[[nodiscard]] fx::SyncedTimeRange grainDelayRange();
/** Linear 0..1; a time over the grain offset divisions. */
[[nodiscard]] fx::SyncedTimeRange grainOffsetRange();

/** The "offset" position whose row shows the division that a "density" position selects. */
[[nodiscard]] float offsetForRate (float densityPosition) noexcept;

/** The free LFO period of a "Mod Rate" position: 8000 ms at 0, 1000 ms at the middle, 30 ms at 1. */
[[nodiscard]] float lfoPeriodMs (float position) noexcept;

/** The synced LFO's cycle in beats for a "Mod Rate" position. */
[[nodiscard]] float lfoSyncBeats (float position) noexcept;

/** The row of lfoRateDivisions that a "Mod Rate" position selects. */
[[nodiscard]] int lfoRateRow (float position) noexcept;

/** The stretch length in beats of a "Stretch Length" choice, with bars of beatsPerBar. */
[[nodiscard]] double stretchLengthBeats (float choice, double beatsPerBar) noexcept;

/** The gain of a "dry" or "grains" level: 75 is unity and 100 is +6 dB (10^0.3). */
[[nodiscard]] float mixLevelCurve (float level) noexcept;
} // namespace qel::mirrel
