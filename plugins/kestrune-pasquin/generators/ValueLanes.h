#pragma once

#include "GenerateSettings.h"
#include "RandomStream.h"

namespace qel::pasquin
{
/** The note lane around one step, as the value-lane rules see it. */
struct StepContext
{
    bool on = false;
    bool prevOff = false; // the step before in the note lane's loop is a rest
    bool nextOn = false;
    bool accent = false; // a note with a velocity of at least 0.9
    int degree = 0;
    int pitch = 0; // semitones, with the octave lane
    int nextPitch = 0;
    int notesBefore = 0;
};

[[nodiscard]] StepContext stepContext (const GenerateSettings& settings, const Pattern& pattern, int step) noexcept;

/** The value of lane 1..6 for one step, by the style's rule for that lane (octave and ratchet as whole numbers). */
[[nodiscard]] float valueForStep (GenerateSettings& settings, const Pattern& pattern, int lane, int step,
                                  int laneLength, RandomStream& stream) noexcept;

/** Writes a value into a lane, octave and ratchet rounded to whole numbers (halves away from zero) and every value
    kept within its lane's range. */
void setLaneValue (Pattern& pattern, int lane, int step, float value) noexcept;
[[nodiscard]] float laneValue (const Pattern& pattern, int lane, int step) noexcept;

/** Dices one value lane 1..7 over its length, leaving locked steps (and a locked lane) alone, and repeats it over
    all 64 steps. */
void diceLane (GenerateSettings& settings, Pattern& pattern, int lane, RandomStream& stream) noexcept;
} // namespace qel::pasquin
