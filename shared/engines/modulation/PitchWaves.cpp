/*
 * Computes the pitch waves as functions of a phase, each giving a share 0..1 of the way from the
 * low to the high shift. pitchWave wraps the phase, unclamped picks the formula or table for the
 * index, and the result is clamped. Everything is stateless, so equal arguments give equal results
 * and the caller owns the phase.
 */
#include "shared/engines/modulation/PitchWaves.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>

namespace qel::fx::modulation
{
namespace
{
    constexpr double pi = std::numbers::pi;

    // Step tables in semitones of a twelve-semitone span.
    constexpr std::array<int, 8> steps8 = {0, 7, 3, 12, 5, 10, 2, 8};
    constexpr std::array<int, 16> steps16 = {0, 12, 7, 3, 10, 5, 12, 0, 8, 3, 7, 12, 2, 10, 5, 7};
    constexpr std::array<int, 8> octaves = {0, 12, 0, 0, 12, 0, 12, 12};
    // The arpeggios run up and back without repeating the lowest or highest note, so the loop
    // joins evenly.
    constexpr std::array<int, 6> arpMajor = {0, 4, 7, 12, 7, 4};
    constexpr std::array<int, 6> arpMinor = {0, 3, 7, 12, 7, 3};
    constexpr std::array<int, 8> fifths = {0, 7, 0, 12, 7, 12, 0, 7};
    constexpr std::array<int, 8> stairsUp = {0, 2, 3, 5, 7, 8, 10, 12};
    constexpr std::array<int, 8> stairsDown = {12, 10, 8, 7, 5, 3, 2, 0};
    constexpr std::array<int, 16> stutter = {0, 12, 0, 12, 0, 12, 0, 12, 0, 12, 0, 12, 0, 12, 0, 12};

    // Shares of the range, not semitones. The points are fixed, so each cycle repeats the same
    // path.
    constexpr std::array<double, 8> wanderPoints = {0.15, 0.6, 0.35, 0.9, 0.5, 0.75, 0.05, 0.4};

    double smoothstep (double r) noexcept
    {
        r = std::clamp (r, 0.0, 1.0);
        return (3.0 - 2.0 * r) * r * r;
    }

    double stepped (std::span<const int> table, double p) noexcept
    {
        const auto last = static_cast<int> (table.size()) - 1;
        // A phase of 0.3 in an eight-step table gives 2.4, so entry 2. The limit matters because
        // wrapping a tiny negative phase can round to exactly 1, which would index past the end.
        const int i = std::min (static_cast<int> (static_cast<double> (table.size()) * p), last);
        return table[static_cast<size_t> (i)] / 12.0;
    }

    double glideSteps (double p) noexcept
    {
        // Four levels, each gliding into the next over the last 30 % of its quarter; the fourth falls back to 0.
        constexpr double glideStart = 0.7;
        const int i = static_cast<int> (4.0 * p);
        // A phase of exactly 1 gives i = 4; the limit turns it into the end of the fourth quarter,
        // where the glide has reached 0.
        const int m = std::min (i, 3);
        const double level = m / 3.0;
        const double u = 4.0 * p - m;
        if (u < glideStart)
            return level;
        const double next = i < 3 ? (i + 1) / 3.0 : 0.0;
        // At phase 0.2, u is 0.8 and the glide is a third done; smoothstep makes that 0.259, so
        // the result is 0.259 × 1/3 = 0.086.
        return level + smoothstep ((u - glideStart) / (1.0 - glideStart)) * (next - level);
    }

    double wander (double p) noexcept
    {
        const double x = 8.0 * p;
        const int i = static_cast<int> (x) % 8;
        const double f = x - std::floor (x);
        const double from = wanderPoints[static_cast<size_t> (i)];
        // The last point leads back to the first, so the curve has no jump at the wrap. At phase
        // 0.0625 it is midway between 0.15 and 0.6, at 0.375.
        const double to = wanderPoints[static_cast<size_t> ((i + 1) % 8)];
        return from + (0.5 - 0.5 * std::cos (pi * f)) * (to - from);
    }

    double unclamped (int k, double p) noexcept
    {
        switch (k)
        {
        case 0:
            return 0.5 - 0.5 * std::cos (2.0 * pi * p);
        case 1:
            return p < 0.5 ? 2.0 * p : 2.0 - 2.0 * p;
        case 2:
            return p;
        case 3:
            return 1.0 - p;
        case 4:
            return p < 0.5 ? 0.0 : 1.0;
        case 5:
            return p < 0.25 ? 1.0 : 0.0;
        case 6:
            return p < 0.5 ? smoothstep (2.0 * p) : 1.0;
        case 7:
            return p < 0.5 ? 1.0 - smoothstep (2.0 * p) : 0.0;
        case 8:
            // Rises over the first fifth and falls over the rest; both pieces give 1 at 0.2, so
            // they join without a step.
            return p < 0.2 ? smoothstep (p / 0.2) : 1.0 - smoothstep ((p - 0.2) / 0.8);
        case 9:
            return glideSteps (p);
        case 10:
            return std::abs (std::sin (2.0 * pi * p));
        case 11:
            return (1.0 - p) * (1.0 - p) * (1.0 - p);
        case 12:
            return stepped (steps8, p);
        case 13:
            return stepped (steps16, p);
        case 14:
            return stepped (octaves, p);
        case 15:
            return stepped (arpMajor, p);
        case 16:
            return stepped (arpMinor, p);
        case 17:
            return stepped (fifths, p);
        case 18:
            return stepped (stairsUp, p);
        case 19:
            return stepped (stairsDown, p);
        case 20:
            return stepped (stutter, p);
        case 21:
            return wander (p);
        case 22:
            // Six ripples that grow with the ramp. At 0.875 the sum is 0.875 × 1.25 = 1.094, which
            // the clamp in pitchWave cuts to 1.
            return p + 0.25 * p * std::sin (12.0 * pi * p);
        case 23:
            return 4.0 * p - std::floor (4.0 * p);
        default:
            return 0.0;
        }
    }
} // namespace

double pitchWave (int k, double phase) noexcept
{
    // Has to come before the helpers, whose conversions to int are undefined for NaN or infinity.
    if (! std::isfinite (phase))
        return 0.0;
    const double p = phase - std::floor (phase);
    return std::clamp (unclamped (k, p), 0.0, 1.0);
}
} // namespace qel::fx::modulation
