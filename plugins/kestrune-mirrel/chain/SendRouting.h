#pragma once

#include "chain/BlockTiming.h"
#include "chain/MixerSmoothers.h"
#include "chain/SubBlock.h"

namespace qel::mirrel
{
/** The mixer's stages of one sub-block, in the order the chain runs them. Each effect that a signal is routed into
    crossfades it by that effect's dry factor; a signal not routed into it passes at unity. */
namespace sends
{
    /** Levels the grains and the dry signal, and splits them into the delay's input and the reverb send. */
    void routeSends (SubBlock& s, MixerSmoothers& mixer, BlockPeaks& peaks) noexcept;

    /** After the delay: the delay's mix of the grains, and the reverb's input written over the grain send. */
    void mixDelay (SubBlock& s, MixerSmoothers& mixer) noexcept;

    /** After the reverb: the wet sum into the wet buffers (not finite → 0), with the dry signal routed into it. */
    void mixWet (SubBlock& s, MixerSmoothers& mixer) noexcept;

    /** Output = dry + wet, each sample made finite; a mono output takes the average of both sides. */
    void writeOutput (const SubBlock& s) noexcept;
} // namespace sends
} // namespace qel::mirrel
