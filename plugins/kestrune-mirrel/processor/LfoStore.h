#pragma once

#include "plugins/kestrune-mirrel/lfo/BreakpointLfo.h"
#include "plugins/kestrune-mirrel/lfo/LfoRouting.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

namespace qel::mirrel
{
/** The breakpoint LFO, its routes, and their two JSON texts in the parameter tree ("lfoBreakpoints" and
    "lfoRouting"), which travel with the state and the presets.

    The page's natives (message thread) and a state being applied (the host's thread, or the message thread for a
    preset) write the texts; they take turns under the lock that guards the whole tree while a state is installed,
    which the audio thread never takes. The audio thread only
    advances the LFO and looks up routes, whose own locks it only tries. */
class LfoStore
{
public:
    static inline const juce::Identifier breakpointsProperty{"lfoBreakpoints"};
    static inline const juce::Identifier routingProperty{"lfoRouting"};

    LfoStore (juce::AudioProcessorValueTreeState& state, const juce::CriticalSection& treeLock) noexcept;

    BreakpointLfo lfo;
    LfoRouteList routes;

    [[nodiscard]] juce::String breakpointsJson() const;
    /** Unusable text changes nothing and answers false; usable text is stored as received. */
    bool setBreakpointsJson (const juce::String& text);

    [[nodiscard]] juce::String routingJson() const;
    /** Stores the canonical text of the parsed routes (an empty text clears them); unusable text changes nothing
        and answers false. */
    bool setRoutingJson (const juce::String& text);

    /** After a state or preset is applied, and once at construction: the shape (the default one when the tree has
        none), the routes, and the revision counted up so that the editor sends both texts again. */
    void restoreFromState();

    /** Counts the restores; it wraps. */
    [[nodiscard]] std::uint32_t revision() const noexcept { return restores.load (std::memory_order_acquire); }

private:
    juce::AudioProcessorValueTreeState& parameters;
    const juce::CriticalSection& propertiesLock;
    std::atomic<std::uint32_t> restores{0};
};
} // namespace qel::mirrel
