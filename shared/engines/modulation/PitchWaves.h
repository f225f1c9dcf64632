#pragma once

#include <array>
#include <cstddef>

namespace qel::fx::modulation
{
inline constexpr int pitchWaveCount = 24;

/** The pitch waves in index order; the editor groups them six to a category. */
inline constexpr std::array<const char*, pitchWaveCount> pitchWaveNames = {
    "Sine",      "Triangle",    "Ramp Up",   "Ramp Down",   "Square",  "Pulse",    "Rise & Hold", "Fall & Hold",
    "Swoop",     "Glide Steps", "Bounce",    "Dive",        "Steps 8", "Steps 16", "Octaves",     "Arp Major",
    "Arp Minor", "Fifths",      "Stairs Up", "Stairs Down", "Stutter", "Wander",   "Spiral",      "Saw Burst",
};

inline constexpr int pitchWavesPerCategory = 6;
inline constexpr std::array<const char*, 4> pitchWaveCategoryNames = {"Basic", "Glide", "Random", "Experimental"};

/** The category of wave k, or the empty text for an index outside the table. */
[[nodiscard]] constexpr const char* pitchWaveCategory (int k) noexcept
{
    return k >= 0 && k < pitchWaveCount ? pitchWaveCategoryNames[static_cast<std::size_t> (k / pitchWavesPerCategory)]
                                        : "";
}

/** The waves that step through whole semitones (Square, Pulse and the step tables), which the engine keeps on
    whole semitones from its low value. */
[[nodiscard]] constexpr bool isSteppedPitchWave (int k) noexcept
{
    return k == 4 || k == 5 || (k >= 12 && k <= 20);
}

/** Wave k at a phase (reduced to 0..1), as a share 0..1 of the way from the low to the high shift. Any k outside
    the table gives 0. */
[[nodiscard]] double pitchWave (int k, double phase) noexcept;
} // namespace qel::fx::modulation
