#pragma once

namespace qel::fx
{
/** The rate that an engine sizes itself from: a rate that is not positive (or not a number) is taken as the fallback.
 */
[[nodiscard]] constexpr double usableSampleRate (double sampleRate, double fallback = 44100.0) noexcept
{
    return sampleRate > 0.0 ? sampleRate : fallback;
}
} // namespace qel::fx
