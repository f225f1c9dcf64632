#pragma once

#include "plugins/kestrune-mirrel/grains/GrainTypes.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace qel::mirrel
{
/** The editor's read position in the grain engine's display ring, and the page's form of one record.

    The audio thread writes the ring and counts its records with an unsigned counter that wraps; the editor compares
    that counter with its own read position. A backlog of more than one ring is cut to its newest ring, so that a
    record is never read after it was overwritten, and at most a few dozen records go out per tick, so that a burst
    spreads over the following ticks. */
class GrainDisplayCursor
{
public:
    static constexpr std::uint32_t mostBehind = 256; // the ring's length
    static constexpr int mostPerTick = 48;

    /** The records written since the last take, oldest first: each as [octaves, pan, gain, seconds, reversed 0 or
        1, scatter]. Ring is the engine or a stand-in with displayCounter() and displayRecord (counter). */
    template <typename Ring>
    [[nodiscard]] juce::Array<juce::var> take (const Ring& ring)
    {
        const std::uint32_t written = ring.displayCounter();
        if (written - next > mostBehind)
            next = written - mostBehind;
        juce::Array<juce::var> grains;
        while (next != written && grains.size() < mostPerTick)
            grains.add (recordToVar (ring.displayRecord (next++)));
        return grains;
    }

    /** Passes over everything written so far, as while the editor is not on screen. */
    template <typename Ring>
    void skip (const Ring& ring) noexcept
    {
        next = ring.displayCounter();
    }

    /** The next record to send. */
    [[nodiscard]] std::uint32_t position() const noexcept { return next; }

    [[nodiscard]] static juce::var recordToVar (const GrainDisplayRecord& record);

private:
    std::uint32_t next = 0;
};
} // namespace qel::mirrel
