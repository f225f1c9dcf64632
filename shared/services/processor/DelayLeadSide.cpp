/*
 * Records the side touched last in an atomic and copies it to the tree at once when the thread and
 * the lock allow it, otherwise at the next flush. Repeated touches of one side cost a single
 * exchange.
 */
#include "shared/services/processor/DelayLeadSide.h"

#include <juce_events/juce_events.h>

namespace qel::plugin
{
namespace
{
    const juce::Identifier delayLeadProperty{"delayLead"};
    constexpr const char* rightLeads = "right";
} // namespace

void DelayLeadSide::touch (Side touched, juce::ValueTree& tree, const juce::CriticalSection& treeLock)
{
    if (lastTouched.exchange (touched) == touched)
        return;
    if (juce::MessageManager::existsAndIsCurrentThread())
        if (const juce::ScopedTryLock lock (treeLock); lock.isLocked())
        {
            // write takes the lock again, which works because a CriticalSection is re-entrant.
            write (tree, treeLock);
            return;
        }
    stale.store (true);
}

void DelayLeadSide::flush (juce::ValueTree& tree, const juce::CriticalSection& treeLock)
{
    // The flag is cleared before writing, so a touch arriving during the write raises it again and
    // is not lost.
    if (stale.exchange (false))
        write (tree, treeLock);
}

void DelayLeadSide::write (juce::ValueTree& tree, const juce::CriticalSection& treeLock) const
{
    const juce::ScopedLock lock (treeLock);
    if (side() == right)
        tree.setProperty (delayLeadProperty, rightLeads, nullptr);
    else
        tree.removeProperty (delayLeadProperty, nullptr);
}

void DelayLeadSide::writeTo (juce::XmlElement& root) const
{
    if (side() == right)
        root.setAttribute (delayLeadProperty, rightLeads);
    else
        root.removeAttribute (delayLeadProperty);
}

void DelayLeadSide::takeFrom (const juce::ValueTree& tree)
{
    lastTouched.store (tree.getProperty (delayLeadProperty).toString() == rightLeads ? right : left);
    // Side and tree now agree, so a touch still waiting from before the restore is dropped.
    stale.store (false);
}
} // namespace qel::plugin
