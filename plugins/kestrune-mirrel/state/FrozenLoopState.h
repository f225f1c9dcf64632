#pragma once

#include "plugins/kestrune-mirrel/freeze/FreezeHandover.h"
#include "plugins/kestrune-mirrel/freeze/FreezeLoop.h"

#include <juce_core/juce_core.h>

namespace qel::mirrel
{
class GrainEngine;

/** Carries the frozen loop through the plug-in state. Saving appends it to the state while freeze is on; restoring
    takes it off the state before the rest becomes a tree, and hands it to the audio thread once the parameters are
    in, so that the next block with freeze on plays it. A loop that cannot be read costs only the loop. */
class FrozenLoopState
{
public:
    /** Saving: the held loop as the last child of the root, when freeze is on and the hand-over holds one. */
    static void appendTo (juce::XmlElement& root, FreezeHandover& handover, bool freezeOn);

    /** Restoring, first step: takes the "FreezeLoop" child off the root and decodes it, resampled to the current
        rate when that is known (above 0; before the first prepare the hand-over resamples it there). */
    void takeFrom (juce::XmlElement& root, double currentSampleRate);

    /** Restoring, last step: the decoded loop, or none, becomes the hand-over's, with the pending flag raised under
        its lock. Only reserves room for the engine's sizes, so a loop restored before the first prepare is kept. */
    void handTo (FreezeHandover& handover, const GrainEngine& engine);

private:
    FreezeLoop::Restored taken;
};
} // namespace qel::mirrel
