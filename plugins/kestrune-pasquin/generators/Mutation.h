#pragma once

#include "GenerateSettings.h"
#include "RandomStream.h"

namespace qel::pasquin
{
/** Changes a few notes of the pattern in the manner of the style: one step at Variation 0, about half the line at
    1. Notes stay notes and rests stay rests; locked and unselected lanes and locked steps are left alone. Writes
    the chosen steps into the first entries of chosenSteps and answers how many there are. */
int mutateSong (GenerateSettings& settings, Pattern& pattern, RandomStream& stream, StepArray<int>& chosenSteps,
                const LaneArray<bool>& laneSelection) noexcept;
} // namespace qel::pasquin
