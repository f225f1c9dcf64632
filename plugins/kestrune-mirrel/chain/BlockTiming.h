#pragma once

#include "plugins/kestrune-mirrel/grains/GrainTypes.h"
#include "plugins/kestrune-mirrel/lfo/BreakpointLfo.h"

namespace qel::mirrel
{
/** The largest absolute grain and dry samples of a block, after their levels. */
struct BlockPeaks
{
    float grains = 0.0f, dry = 0.0f;
};

/** What one host block knows about its channels, the host's time and the plug-in's state, filled at its start. */
struct BlockTiming
{
    int inputs = 0;
    int outputs = 0;
    double tempo = 120.0; // BPM
    bool hasPosition = false;
    bool playing = false;
    double beat = 0.0;     // quarter notes
    double barStart = 0.0; // quarter notes of the latest bar start
    double beatsPerBar = 4.0;
    GrainTransport grains;
    LfoTransport lfo;
    bool idle = false;
    bool active = true;
    bool post = false;
    bool postEqRuns = false;
    BlockPeaks peaks;

    [[nodiscard]] bool synced() const noexcept { return hasPosition && playing; }
};
} // namespace qel::mirrel
