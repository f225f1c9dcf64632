#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

namespace qel::plugin
{
/** Which side of a stereo delay leads while its two times are linked: the side whose time was touched last. The
    state and the presets keep it as the optional root property "delayLead" ("right"; absent means left), or a
    project saved with the right time leading would come back with the other time.

    The audio thread reads the side; the tree is written on the message thread only, and only under the tree's
    lock. A touch reported from another thread, or while a host thread saves or restores, leaves the writing to
    flush(), which the owner calls from its timer. */
class DelayLeadSide
{
public:
    enum Side : int
    {
        left = 0,
        right = 1
    };

    [[nodiscard]] Side side() const noexcept { return Side (lastTouched.load (std::memory_order_relaxed)); }

    /** One side's time was touched (or the link switched on, which the left side leads). This only tries the tree's
        lock: the parameter that reports the touch holds its listeners' lock, which a restore on another thread needs
        while it holds the tree's. */
    void touch (Side touched, juce::ValueTree& tree, const juce::CriticalSection& treeLock);

    /** Writes a touch that could not be written at once; from the owner's timer. */
    void flush (juce::ValueTree& tree, const juce::CriticalSection& treeLock);

    /** Into a state being saved, taken from the side itself in case the tree has not been brought up to date. */
    void writeTo (juce::XmlElement& root) const;

    /** From a tree that replaced the state: what a restore reports is not a touch, the tree says which side leads. */
    void takeFrom (const juce::ValueTree& tree);

private:
    void write (juce::ValueTree& tree, const juce::CriticalSection& treeLock) const;

    std::atomic<int> lastTouched{left};
    std::atomic<bool> stale{false}; // a touch waits for flush()
};
} // namespace qel::plugin
