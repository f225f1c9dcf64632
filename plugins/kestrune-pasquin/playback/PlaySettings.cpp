/*
 * Turns plain float parameter values into typed settings, bounding the ones used as indices or
 * MIDI numbers; swing and gate are bounded later, in the engine.
 */
#include "PlaySettings.h"

#include <algorithm>
#include <cmath>

namespace qel::pasquin
{
namespace
{
    /** Rounded to the nearest integer, halves to even, within lower..upper (NaN gives lower). */
    int roundedWithin (float value, int lower, int upper) noexcept
    {
        // The negated test also catches NaN, which must not reach the integer cast.
        if (! (value >= static_cast<float> (lower)))
            return lower;
        if (value >= static_cast<float> (upper))
            return upper;
        return static_cast<int> (std::nearbyint (value));
    }
} // namespace

PlaySettings makePlaySettings (const PlayParameters& p, const Edition& e) noexcept
{
    PlaySettings s;
    s.stepLength = rateTable[static_cast<std::size_t> (choiceIndex (p.rate, static_cast<int> (rateTable.size()) - 1))];
    s.swing = p.swing;
    // Snapping stops a gate of 1.00005 from taking the engine's lengthening branch, so notes keep
    // their written length.
    s.gate = std::abs (p.gate - 1.0f) < 0.0001f ? 1.0f : p.gate;
    s.transpose = roundedWithin (p.transpose, -1000, 1000);
    s.channel = roundedWithin (p.channel, 1, 16);
    s.pattern = e.allPatterns ? choiceIndex (p.pattern, 7) : 0;
    s.run = p.run > 0.5f;
    s.cc1Number = roundedWithin (p.cc1, -1000, 1000);
    s.cc2Number = roundedWithin (p.cc2, -1000, 1000);
    s.baseNote = 36;
    s.direction = choiceIndex (p.direction, 3);
    s.gateClosed = false;
    // A count of 0 makes the engine play the single pattern chosen above.
    s.chainCount = (e.chaining && p.chain > 0.5f) ? roundedWithin (p.chainEnd, 1, 8) : 0;
    return s;
}
} // namespace qel::pasquin
