/*
 * Keeps the LFO's shape and routes in step with their JSON texts in the parameter tree. The
 * setters parse first and take the tree lock only for usable text, then update the text and the
 * live list together. restoreFromState goes the other way, from the tree to the lists, and writes
 * back what it had to replace.
 */
#include "processor/LfoStore.h"

namespace qel::mirrel
{
LfoStore::LfoStore (juce::AudioProcessorValueTreeState& state, const juce::CriticalSection& treeLock) noexcept
    : parameters (state)
    , propertiesLock (treeLock)
{
}

juce::String LfoStore::breakpointsJson() const
{
    const juce::ScopedLock held (propertiesLock);
    return parameters.state.getProperty (breakpointsProperty).toString();
}

bool LfoStore::setBreakpointsJson (const juce::String& text)
{
    auto points = BreakpointLfo::fromJson (text);
    if (points.empty())
        return false;
    // Held over both writes, so another holder of this lock cannot find a new shape beside an old
    // text.
    const juce::ScopedLock held (propertiesLock);
    lfo.setPoints (std::move (points));
    parameters.state.setProperty (breakpointsProperty, text, nullptr);
    return true;
}

juce::String LfoStore::routingJson() const
{
    const juce::ScopedLock held (propertiesLock);
    return parameters.state.getProperty (routingProperty).toString();
}

bool LfoStore::setRoutingJson (const juce::String& text)
{
    auto parsed = LfoRouting::fromJson (text);
    if (! parsed.has_value())
        return false;
    const juce::ScopedLock held (propertiesLock);
    // Must come before setRoutes, which moves the routes out of parsed.
    parameters.state.setProperty (routingProperty, LfoRouting::toJson (*parsed), nullptr);
    routes.setRoutes (std::move (*parsed));
    return true;
}

void LfoStore::restoreFromState()
{
    const juce::ScopedLock held (propertiesLock);
    auto& tree = parameters.state;

    auto points = BreakpointLfo::fromJson (tree.getProperty (breakpointsProperty).toString());
    if (points.empty())
    {
        points = BreakpointLfo::defaultShape();
        // Written back so that breakpointsJson returns the shape actually in use.
        tree.setProperty (breakpointsProperty, BreakpointLfo::toJson (points), nullptr);
    }
    lfo.setPoints (std::move (points));

    // A state without routes has none; one with unusable routing text loses it.
    std::vector<LfoRoute> restored;
    if (tree.hasProperty (routingProperty))
    {
        restored =
            LfoRouting::fromJson (tree.getProperty (routingProperty).toString()).value_or (std::vector<LfoRoute>{});
        // Replaces unusable text with an empty array and the older depth form with amounts.
        tree.setProperty (routingProperty, LfoRouting::toJson (restored), nullptr);
    }
    routes.setRoutes (std::move (restored));
    // Counted last, once tree and lists both hold the restored values.
    restores.fetch_add (1, std::memory_order_acq_rel);
}
} // namespace qel::mirrel
