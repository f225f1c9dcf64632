#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>

namespace qel::plugin::webface
{
/** The readings a page last heard, by event: the web view spends about a millisecond on every event, so a reading
    that stands still goes out once. forget() makes every reading go out afresh (for a page that was hidden). */
class ChangedReadings
{
public:
    using Emit = std::function<void (const juce::Identifier&, const juce::var&)>;

    /** Sends the payload unless the page last heard exactly this for the event. */
    void emit (const Emit& send, const juce::Identifier& event, const juce::var& payload)
    {
        auto text = juce::JSON::toString (payload, true);
        auto& last = lastSent[event.toString()];
        if (text == last)
            return;
        last = std::move (text);
        send (event, payload);
    }

    [[nodiscard]] bool heard (const juce::Identifier& event) const { return lastSent.contains (event.toString()); }

    void forget() { lastSent.clear(); }

private:
    std::map<juce::String, juce::String> lastSent; // each event's last payload, as JSON
};
} // namespace qel::plugin::webface
